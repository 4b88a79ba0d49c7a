#pragma once

#include <QLineEdit>
#include <QRect>
#include <functional>

class QLabel;
class QSpinBox;

// Controls that the registration dialog, the Register Host wizard and the export wizard share.

// An edit with a browse button at its right end: a folder picker, or a file picker for opening
// or saving (the default extension is added to a name chosen without one; saving over an
// existing file asks first).
class TBrowseEdit : public QLineEdit
{
    Q_OBJECT
public:
    enum class TKind { Folder, FileSave, FileOpen };
    TBrowseEdit(TKind Kind, QWidget *Parent = nullptr);

    TKind Kind() const { return m_kind; }
    void SetKind(TKind Kind) { m_kind = Kind; }
    QString DialogTitle;
    // "sql"; a filter in the class library's form "Script files (*.sql)|*.sql|...".
    QString DefaultExt;
    QString Filter;
    // Where the picker starts when the text names no folder.
    QString InitialDir;

    // Opens the picker; the edit takes what was chosen.
    void Browse();
    // Whether the text is what the picker returned (any later change clears it), so a caller knows the
    // user has already agreed to replace that file.
    bool ChosenInDialog() const { return m_chosenInDialog; }

    // The picker itself: given the edit, returns the chosen path or an empty text for Cancel.
    // A file dialog by default; tests put their own choice here.
    std::function<QString(TBrowseEdit &Edit)> ChooseFile;

private:
    QString RunFileDialog();
    TKind m_kind;
    bool m_chosenInDialog = false;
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
