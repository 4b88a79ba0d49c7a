#pragma once

#include <QLineEdit>
#include <QRect>

class QLabel;
class QSpinBox;

// Controls that the registration dialog and the Register Host wizard share.

// An edit with a browse button at its right end: a folder picker, or a file picker for saving
// (the default extension is added to a name chosen without one).
class TBrowseEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class TKind { Folder, FileSave };
    TBrowseEdit(TKind Kind, QWidget *Parent = nullptr);

    TKind Kind() const { return m_kind; }
    QString DialogTitle;
    // FileSave: "sql"; a filter in the class library's form "Script files (*.sql)|*.sql|...".
    QString DefaultExt;
    QString Filter;

    // Opens the picker; the edit takes what was chosen.
    void Browse();

private:
    TKind m_kind;
};

namespace regcontrols {

// Names a control (its component name) and places it.
template <class T>
T *Named(T *Widget, const char *Name, const QRect &Bounds)
{
    Widget->setObjectName(QLatin1String(Name));
    Widget->setGeometry(Bounds);
    return Widget;
}
// A caption above Buddy.
QLabel *Label(QWidget *Parent, const char *Name, const QString &Caption, QWidget *Buddy, int Left, int Top,
              int Width = 180);
// A port: 0 to 2147483647, 3306 at first.
QSpinBox *PortEdit(QWidget *Parent, const char *Name, const QRect &Bounds);
// A log file to save: "sql" files, disabled until its log is switched on.
TBrowseEdit *LogEdit(QWidget *Parent, const char *Name, const QRect &Bounds);

} // namespace regcontrols
