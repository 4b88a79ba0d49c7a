#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QString>
#include <QWidget>

// Builders of the controls of dialogs made in code. Every control gets its component name, which
// the form localizer and the tests find it by.
namespace formcontrols {

template <class W>
W *named(W *Widget, const char *Name)
{
    Widget->setObjectName(QLatin1String(Name));
    return Widget;
}

inline QCheckBox *check(QWidget *Parent, const char *Name, const QString &Caption)
{
    return named(new QCheckBox(Caption, Parent), Name);
}

inline QSpinBox *spin(QWidget *Parent, const char *Name, int Min, int Max)
{
    auto *edit = named(new QSpinBox(Parent), Name);
    edit->setRange(Min, Max);
    return edit;
}

inline QLabel *label(QWidget *Parent, const char *Name, const QString &Caption, QWidget *Buddy = nullptr)
{
    auto *l = named(new QLabel(Caption, Parent), Name);
    if (Buddy)
        l->setBuddy(Buddy);
    return l;
}

// A panel's caption: bold light text on a dark band across its top.
inline QLabel *captionBar(QWidget *Parent, const char *Name, const QString &Caption)
{
    auto *bar = named(new QLabel(Caption, Parent), Name);
    bar->setAutoFillBackground(true);
    bar->setBackgroundRole(QPalette::Mid);
    bar->setForegroundRole(QPalette::BrightText);
    QFont bold = bar->font();
    bold.setBold(true);
    bar->setFont(bold);
    bar->setContentsMargins(2, 2, 2, 2);
    return bar;
}

} // namespace formcontrols
