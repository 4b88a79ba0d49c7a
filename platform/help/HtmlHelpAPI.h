#pragma once

#include <QPointer>
#include <QString>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

// The program's help viewer and its bound entry.
//
// A help address names a help folder and a page in it: "<folder>::/<page>", for example
// "/usr/share/tidewell/help::/hs440.htm". The page may carry an anchor ("page.htm#part"). A
// relative folder is taken from the program's folder. Callers reach the viewer only through the
// entry HtmlHelpA, which is empty until BindHtmlHelp runs at start-up: while it is empty, help
// requests do nothing.

// The command that shows the page of an address.
inline constexpr int HH_DISPLAY_TOPIC = 0;

// Caller window (may be nullptr), address, command, data; answers the viewer window (nullptr when
// the command is not one the viewer knows).
using THtmlHelpFunc = std::function<QWidget *(QWidget *Caller, const QString &File, int Command, quintptr Data)>;

// The bound entry; empty while unbound.
extern THtmlHelpFunc HtmlHelpA;

// Binds HtmlHelpA to the viewer (once, before the forms are made). Failures leave it unbound.
void BindHtmlHelp();
// Unbinds the entry and closes the viewer window (once, at exit).
void ReleaseHtmlHelp();

// The application's help file: the installed help folder. Empty until the shell sets it.
QString ApplicationHelpFile();
void SetApplicationHelpFile(const QString &Value);

// The one help window: a non-modal window with a text browser, Back and Forward. It opens
// beside the window that asked for it, never over that window's buttons, menu bar or toolbars,
// and stays usable beside a modal dialog, which stays usable too. Links between
// pages of the folder open in it; http and https links go to the desktop browser. A page the
// folder does not hold opens the folder's contents page (HELP_CONTENTS_TOPIC) under a notice
// naming the topic; without a contents page, a missing folder or link target shows the "topic
// not found" page naming the topic or page.
class THelpViewer : public QWidget
{
    Q_OBJECT
public:
    explicit THelpViewer(QWidget *Parent = nullptr);

    // Shows the page of Address; False when the page could not be found (the contents or the
    // not-found page is shown then).
    bool ShowAddress(const QString &Address);

    // Shows the viewer beside Opener (nullptr: where it is) and brings it to the front.
    void ShowBeside(QWidget *Opener);
    // While a modal dialog runs, the viewer takes input as the dialog's own window does, and
    // blocks nothing itself.
    void FollowModal();

    // The address last asked for, and whether the not-found page shows it.
    QString Address() const { return m_address; }
    bool NotFound() const { return m_notFound; }
    // The notice shown above the contents when they stand in for a missing page; empty otherwise.
    QString Notice() const;
    QTextBrowser *Browser() const { return m_browser; }

    // The page file of Address when the folder and the page exist; empty otherwise. The page
    // must lie inside the folder.
    static QString PageFileOf(const QString &Address);

protected:
    bool event(QEvent *Event) override;

private:
    void linkClicked(const QUrl &Link);
    void showNotFound(const QString &Message);

    QTextBrowser *m_browser = nullptr;
    QLabel *m_notice = nullptr;
    // The size to open at, and the size placement last gave the window.
    QSize m_wanted{640, 520};
    QSize m_placedSize;
    // The notice goes with the next page the browser shows.
    bool m_noticePending = false;
    QToolButton *m_back = nullptr;
    QToolButton *m_forward = nullptr;
    QString m_address;
    QString m_folder;
    bool m_notFound = false;
};

// The viewer window while it exists (made by the first request through the bound entry).
THelpViewer *HelpViewer();
