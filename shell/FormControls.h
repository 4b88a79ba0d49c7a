#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QString>
#include <QTabWidget>
#include <QVBoxLayout>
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

// A page of a tab control named Name, with an empty layout without margins for its contents.
inline QWidget *tabPage(QTabWidget *Pages, const QString &Name, const QString &Caption)
{
    auto *w = new QWidget;
    w->setObjectName(Name);
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Pages->addTab(w, Caption);
    return w;
}

// Grows a control placed at a fixed height (a group box) to the height its contents ask for, and
// moves the controls below it in the same parent down by as much. Nothing when it is tall enough.
inline void growToContents(QWidget *Control)
{
    const int grow = Control->sizeHint().height() - Control->height();
    if (grow <= 0)
        return;
    const int bottom = Control->geometry().bottom();
    for (QWidget *w : Control->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w != Control && w->y() > bottom)
            w->move(w->x(), w->y() + grow);
    Control->resize(Control->width(), Control->height() + grow);
}

} // namespace formcontrols
