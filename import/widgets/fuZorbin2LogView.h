#pragma once

#include <QDialog>

class QPushButton;
class TMemoFrame;

// The import's error log in a window of the program's own: the log's text, read-only, with Find
// and Search Again, and a Close button. Modeless; it frees itself when closed.
class TfmZorbin2LogView : public QDialog
{
    Q_OBJECT
public:
    explicit TfmZorbin2LogView(QWidget *Owner = nullptr);

    TMemoFrame *MemoFrame = nullptr;
    QPushButton *bClose = nullptr;

    // Reads the file (UTF-8) into the window and names it in the caption; a file that cannot be
    // read shows why instead.
    void LoadFromFile(const QString &FileName);
};

// Shows the log file in a new log window over the window that is modal now (else the active one);
// what the import components call to show the error log after a run (SetZorbinFileOpener).
TfmZorbin2LogView *ShowZorbinLog(const QString &FileName);
