#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include "shell/ShellOpeners.h"

class TBaseForm;
class TfmChild;
class TfmDBDepend;
class TMyDatabase;

// The list of open child windows in the order they were first activated, and the active one.
// The main window makes the one global instance at start-up. Windows enter the list when they
// are activated and leave it when they close.
class TqdWindowsManager : public QObject
{
    Q_OBJECT
public:
    explicit TqdWindowsManager(QObject *Owner = nullptr);
    ~TqdWindowsManager() override;

    // Appends Window when it is not in the list, then makes it the active window. A window that
    // is going away (closed to be freed) is neither listed nor activated.
    void AddWindow(TfmChild *Window);
    // Removes Window; when it was the active window there is none after.
    void RemoveWindow(TfmChild *Window);
    // Stores the active window; a window is focused and brought to the front. A window going away
    // is not made active.
    void SetActiveWindow(TfmChild *Window);
    TfmChild *ActiveWindow() const { return m_active; }

    int Count() const;
    TfmChild *Items(int Index) const;
    int IndexOf(const TfmChild *Window) const;

    // The neighbour of the active window becomes active and comes to the front: the previous one
    // (the last from the first or without an active window), the next one (the first from the
    // last or without an active window). Nothing with an empty list.
    void PreviousWindow();
    void NextWindow();

    // The arrangements, below the main window on the screen's work area (in the MDI style: in the
    // main window's client area). Cascade: each window one title-bar height further right and
    // down, all of one size that keeps the last one on the area. The tilings: rows (horizontal)
    // or columns (vertical) of the area, each window wholly inside it and clear of the others
    // (TileBounds); nothing without windows.
    void Cascade();
    void MinimizeAll();
    void TileHorizontal();
    void TileVertical();

    // Activates the next window of WindowClass for Database after the active one; when there is
    // none after it, the first such window before it. Nothing without an active window.
    void ShowNextObjectWindow(TMyDatabase *Database, const TWindowClass &WindowClass);

    // The close loops. Every window the loop would close is asked first (TCloseQuestion): when
    // one refuses (its user went back to an edit), nothing closes and the loop answers False.
    // Then each window leaves the list, closes, and pending events run before the next one. A
    // window that still refuses stays open in its place in the list (False), the others close.
    bool CloseAll();
    // The windows of Database; database-bound ones are told whether to reopen when it connects
    // again. True without a database.
    bool CloseDatabaseWindows(TMyDatabase *Database, bool Reopen);
    // The windows of WindowClass, of Database only when one is given.
    bool CloseWindowsOfClass(TMyDatabase *Database, const TWindowClass &WindowClass);
    bool CloseNonDatabaseWindows();

    // The windows of Database, in the list's order (what CloseDatabaseWindows closes); of every
    // database that Which picks.
    QList<TfmChild *> DatabaseWindows(TMyDatabase *Database) const;
    QList<TfmChild *> DatabaseWindows(const std::function<bool(const TMyDatabase *)> &Which) const;
    // Every listed window, the shown tool forms after them (what CloseAll closes).
    QList<TBaseForm *> AllWindows() const;

    // Every window takes its default bounds.
    void SetDefaults();

    // The shell's windows of no child window class (the to-do list, the news window): they are
    // listed beside the child windows and closed by CloseAll, nothing more; a form leaves when it
    // is freed. ToolForms: the shown ones, in the order they came.
    void AddToolForm(TBaseForm *Form);
    QList<TBaseForm *> ToolForms() const;

    // Reopens the windows a database's desktop records as active: table editors, function editors,
    // SQL Editor, query builder, designer, in this order. An entry that fails is passed over.
    void RestoreDatabaseDesktop(TMyDatabase *Database);

signals:
    // The list or the active window changed.
    void Changed();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void toolFormsChanged();
    void tile(bool Columns);

    void purge() const;
    void activate(TfmChild *Window);
    // False when the window refused to close.
    bool closeAndProcess(TfmChild *Window);
    // Asks the listed windows that Closes picks, then closes them; False when one refused.
    bool closeListed(const std::function<bool(TfmChild *)> &Closes);

    mutable QList<QPointer<TfmChild>> m_windows;
    QPointer<TfmChild> m_active;
    // Held as objects: a form's destroyed signal comes when it is no form any more, and a pointer
    // of the form's type would be cast to it.
    QList<QPointer<QObject>> m_toolForms;
    QList<QPointer<QWidget>> m_toolFrames;
};

// The closing protocol of a command that closes windows, asked before the command changes
// anything: each window is asked whether it may close (TBaseForm::QueryClose: it asks its user
// about what it would lose, and acts on the answer), in order, until one refuses. Agreed() says
// whether all said yes; only then may the command go on, and the windows close later without
// asking again. The windows that said yes to it and are still open when the question goes (the
// command was abandoned) forget their answer, so that a later close asks them again; a window
// that answered a question around this one is not asked again and keeps that answer.
class TCloseQuestion
{
public:
    explicit TCloseQuestion(const QList<TBaseForm *> &Windows);
    explicit TCloseQuestion(const QList<TfmChild *> &Windows);
    ~TCloseQuestion();
    TCloseQuestion(const TCloseQuestion &) = delete;
    TCloseQuestion &operator=(const TCloseQuestion &) = delete;

    bool Agreed() const { return m_agreed; }

private:
    QList<QPointer<TBaseForm>> m_asked;
    bool m_agreed = true;
};

// How far each window of a cascade stands right of and below the one before: a caption's height.
int CascadeStep();

// The frames of Count windows cascaded in Area, each Step right of and below the one before, all
// of one size: the area less the offsets, so the last window ends at its right and bottom edges.
// The size stays at least half the area and at least Least (as far as the area holds it); where
// that leaves no room for every step, the cascade starts again at the top left.
QList<QRect> CascadeBounds(const QRect &Area, int Count, int Step, const QSize &Least = QSize());

// The space the tilings leave between neighbouring windows.
inline constexpr int kTileGap = 2;

// The frames of windows of the given least sizes (frames included) tiled in Area: side by side in
// columns (Columns) or one below another in rows, each a Gap from the next; the room is shared
// equally as far as the least sizes allow. Where the windows' least sizes do not fit one row of
// columns (one column of rows), the columns are laid out in as few rows as fit (the rows in as few
// columns), in the list's order, else packed tallest (widest) first, else in the other grid;
// windows that no grid can hold, the last of the list first, are cascaded over the grid
// (CascadeBounds, Step apart); a window larger than the area is always among those, and the grid
// holds the others. RaiseOrder, when given, gets the windows' indices in the order they are to be
// brought to the front: the grid's, then those cascaded over it.
QList<QRect> TileBounds(const QRect &Area, const QList<QSize> &Least, bool Columns, int Gap, int Step,
                        QList<int> *RaiseOrder = nullptr);

// The program's window manager; nullptr before the main window makes it.
extern TqdWindowsManager *WindowsManager;

// The first window of the window manager's list that is database-bound, of type TypeCode, named
// Name (letter case counting) and of Database; a minimised one is restored. nullptr when none.
TfmDBDepend *FindObjectWindow(const QString &Name, int TypeCode, TMyDatabase *Database);

// With the EditorsRestricted option on and more windows open than EditorsCount: the first window
// of the list is asked to close once for each window over the limit (a window that refuses stays
// first and is asked again).
void LimitOpenEditors();

// The editor of object Name of TypeCode in Database: the open one brought to the front, else one
// made by Create that opens the object (the oldest editors then closed beyond the limit).
TfmDBDepend *OpenObjectEditor(const QString &Name, int TypeCode, TMyDatabase *Database,
                              const std::function<TfmDBDepend *()> &Create);

// The registry key of a database's desktop: below it "Tables" and "UDFs" hold one subkey per
// object, "DBTools\SQLEditor", "DBTools\SQLBuilder" and "DBTools\VisualDD" the tool windows,
// each with the value IsActive.
QString DatabaseDesktopKey(const TMyDatabase *Database);
