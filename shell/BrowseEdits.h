#pragma once

#include <QLineEdit>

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
