#pragma once

#include "shell/CommonFuncs.h"

#include <QListWidget>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QAction;
class QMenu;
class TMySQLMemo;

// The code-completion list: one frameless window for the whole program that never takes the
// keyboard (a tool window shown without activation), so typing goes on in the editor it was
// opened for. Its entries are names with a kind; each row shows the kind's label (in the kind's
// colour when ColorScopes is on), the name in bold and an optional hint. Several entries may be
// selected at once. Its menu sorts the entries by scope (label, then name) or by name, and the
// choice is kept in the ListSort option when the window hides.

// A list entry's record.
struct TInsightItem {
    int Kind = 0;
    QString Hint;
};

class TInsightListF : public QWidget, public IInsightPopup
{
    Q_OBJECT
public:
    explicit TInsightListF(QWidget *Owner = nullptr);
    ~TInsightListF() override;

    QListWidget *ListBox = nullptr;
    QMenu *pmList = nullptr;
    QAction *miSortByScope = nullptr;
    QAction *miSortByName = nullptr;
    // The editor the list was last opened for; not owned.
    QPointer<TMySQLMemo> EditorMemo;

    // Adds an entry when Text's first Filter.size() characters, upper-cased, equal Filter.
    void AddItem(const QString &Text, int Kind, const QString &Hint, const QString &Filter);
    void ClearItems() override;
    int GetItemKind(int Index) const;
    QString GetItemHint(int Index) const;
    // The first entry of that text (letter case counting) and kind; -1 when none.
    int FindItem(const QString &Text, int Kind) const;
    // Orders the entries by the checked sort item (2 entries or more).
    void SortItems();
    // The checked sort item's handler: check it, sort, keep the focused entry focused.
    void miSortClick(QAction *Item);
    // Moves the visible window by (DX, DY).
    void MoveInsightList(int DX, int DY);

    QWidget *PopupWindow() override { return this; }

protected:
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void GiveFocusBack();
};

// The program's completion list, made on first use (and registered as the shell's popup).
TInsightListF *InsightListF();
// The list when it exists, without making it.
TInsightListF *ExistingInsightList();

// The label and colour of an entry kind ("Table", "UDF", "Index", "SQL", "Field", "Function";
// empty and black for any other kind).
QString InsightKindLabel(int Kind);
QColor InsightKindColor(int Kind);

// Where the list goes for a caret at CaretScreen (the caret's left and the bottom of its line, in
// screen coordinates): right of and below it, unless that leaves Screen; then left of it, or above
// the line; never left of or above the screen's origin.
QPoint InsightListPosition(const QPoint &CaretScreen, int LineHeight, const QSize &Size, const QRect &Screen);

// The word a completion request completes on a line whose caret is at Column (1-based): from the
// caret leftwards up to a delimiter outside backquotes. Empty when the caret is past the line's end.
QString ScanCompletionWord(const QString &LineText, int Column);
// Whether C ends a completion word (blank ( ) , : ; ^ [ ] * + - = > < CR LF tab).
bool IsCompletionDelimiter(QChar C);
// A name as typed, backquotes removed: `a``b` gives a`b, a stays a.
QString UnquoteTypedName(const QString &Name);
// The case rule for keywords and functions: a text in backquotes stays; else by CodeCase.
QString ApplyCodeCase(const QString &Text);
