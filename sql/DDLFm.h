#pragma once

#include <QFrame>

class TEditFrame;
class TMyDatabase;

// The DDL page of the object editors: a read-only SQL editor frame showing the statement that
// creates a table or a user-defined function, read from the server each time it is shown. The
// text can be selected, copied, searched, saved and printed, not edited.
class TDDLFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TDDLFrame(QWidget *Owner = nullptr);

    TEditFrame *frmEdit = nullptr;

    // Shows the CREATE text of ObjectName of Kind (otTable, otUDF) in Database: a table's is read
    // from the server every time. A name that is not found leaves the page empty; a server error
    // goes to the caller, with the cursor and the editor restored first. Nothing without Database.
    void ShowObjectDDL(const QString &ObjectName, int Kind, TMyDatabase *Database);
};

// Makes the frame in Parent, owned by Owner, when Frame is nullptr; a held frame is kept.
void CreateDDLFrame(TDDLFrame *&Frame, QWidget *Owner, QWidget *Parent);
// Frees a held frame and sets Frame to nullptr.
void FreeDDLFrame(TDDLFrame *&Frame);

// Installs the frame in the shell's openers (the explorer shows functions in it).
void InstallDDLFrameOpeners();
