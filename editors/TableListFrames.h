#pragma once

#include "shell/LocalizedFrame.h"

#include <QString>
#include <QTreeWidget>

class QAction;
class QMenu;
class TMetaCollection;
class TMyDatabase;
class TMyFields;
class TMyForeignKeys;

// The lists of a table's columns, indices and foreign keys on the table editor's pages. They
// change nothing themselves but drops (the item deleted in the schema model and the database
// committed); adding and editing go through the dialogs of TableEditorOpeners. After a change
// they tell the explorer, whose notice makes the editor rebuild its page.

// The state images of a row (the shared object image list).
inline constexpr int STATE_PRIMARY_KEY = 6;
inline constexpr int STATE_PLAIN = 21;
inline constexpr int STATE_UNIQUE = 22;
// Where a row keeps its image and state image.
inline constexpr int ROW_IMAGE_ROLE = Qt::UserRole + 1;
inline constexpr int ROW_STATE_IMAGE_ROLE = Qt::UserRole + 2;

// A flat list with grid lines whose header sorts by CompareTreeListNodes (number columns as
// numbers).
class TTableList : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TTableList(QWidget *Parent = nullptr);
    // Marks a column as holding numbers.
    void SetNumberColumn(int Column);
    bool IsNumberColumn(int Column) const;
    // A row with its texts, image and state image (-1 none).
    QTreeWidgetItem *AddRow(const QStringList &Texts, int Image, int StateImage);
    // The position of the focused row among the rows as shown; -1 none.
    int FocusedRow() const;
    // The rows' texts of a column in the order shown.
    QStringList ColumnTexts(int Column) const;

private:
    QList<int> m_numberColumns;
};

class TTableListFrame : public TLocalizedFrame
{
    Q_OBJECT
public:
    explicit TTableListFrame(QWidget *Owner = nullptr);

    TTableList *List() const { return m_list; }
    QMenu *PopupMenu() const { return m_popup; }
    TMyDatabase *Database() const { return m_database; }
    const QString &TableName() const { return m_tableName; }
    // The row focused when the frame is made.
    int FirstFocus = 0;

    // Stores the database and applies the environment fonts with it.
    virtual void SetDatabase(TMyDatabase *Database);
    // The database and the table, then the list reloaded.
    void ShowTable(const QString &TableName, TMyDatabase *Database);
    // Reloads the list from the server, keeping the focused position when it still exists.
    void Reload();
    // Focuses row Position of the list as shown (nothing when out of range or focused already).
    void FocusRow(int Position);
    // The name (first column) of the focused row; empty none.
    QString FocusedName() const;
    // Sets the pop-up items' states and captions, as opening the menu does.
    virtual void UpdatePopup() = 0;
    // The commands bound to Enter, Ins and Del.
    virtual void New() = 0;
    virtual void Edit() = 0;
    virtual void Drop() = 0;
    // The export wizard on the list's rows.
    void Export();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    // Fills the list; False when there is no collection to show.
    virtual bool FillList() = 0;
    // Whether the list takes the focus when a row is focused.
    virtual bool FocusListOnRow() const { return true; }
    // Extra keys of the list (after Enter, Ins, Del); True when handled.
    virtual bool ListKey(int Key, Qt::KeyboardModifiers Modifiers);
    // Enter, Ins and Del: the commands by default.
    virtual void KeyCommand(int Key);
    QAction *AddItem(const QString &Name, const QString &Caption, const QKeySequence &Key,
                     std::function<void()> Run, bool Separator = false);
    // Confirms (when drops are confirmed) and drops the item Name of Collection, commits the
    // database and tells the explorer of ChangeKind. Nothing when the name is gone.
    void DropItem(TMetaCollection *Collection, const QString &Name, const QString &WordKey, const char *WordDefault,
                  int ChangeKind);
    void Notify(int ChangeKind) const;
    // The export's base name suffix and its caption.
    virtual QString ExportSuffix() const = 0;
    virtual QString ExportCaption() const = 0;

    TTableList *m_list = nullptr;
    QMenu *m_popup = nullptr;
    TMyDatabase *m_database = nullptr;
    QString m_tableName;
};

class TFieldsFrame : public TTableListFrame
{
    Q_OBJECT
public:
    explicit TFieldsFrame(QWidget *Owner = nullptr);

    QAction *miNew, *miInsert, *miEdit, *miDrop, *miDuplicate, *miReorder, *miCopyFieldsToClipboard,
        *miExportMetadata;
    TMyFields *Fields() const { return m_fields; }

    void UpdatePopup() override;
    void New() override;
    void Insert();
    void Edit() override;
    void Drop() override;
    void Duplicate();
    void Reorder();
    // The quoted names in the list's order, each followed by CR LF, on the clipboard.
    void CopyNames();

protected:
    bool FillList() override;
    bool FocusListOnRow() const override;
    bool ListKey(int Key, Qt::KeyboardModifiers Modifiers) override;
    QString ExportSuffix() const override { return QStringLiteral("_fields"); }
    QString ExportCaption() const override;

private:
    TMyFields *m_fields = nullptr;
};

class TIndicesFrame : public TTableListFrame
{
    Q_OBJECT
public:
    explicit TIndicesFrame(QWidget *Owner = nullptr);

    QAction *miNew, *miEdit, *miDrop, *miExportMetadata;

    void UpdatePopup() override;
    void New() override;
    void Edit() override;
    void Drop() override;

protected:
    bool FillList() override;
    QString ExportSuffix() const override { return QStringLiteral("_indices"); }
    QString ExportCaption() const override;
};

class TForeignFrame : public TTableListFrame
{
    Q_OBJECT
public:
    explicit TForeignFrame(QWidget *Owner = nullptr);

    QAction *miNew, *miEdit, *miDrop, *miExportMetadata;
    TMyForeignKeys *ForeignKeys() const { return m_keys; }

    // Also shows the Key Name column and the Edit and Drop items where the server names and
    // drops foreign keys.
    void SetDatabase(TMyDatabase *Database) override;
    void UpdatePopup() override;
    void New() override;
    void Edit() override;
    void Drop() override;

protected:
    bool FillList() override;
    bool FocusListOnRow() const override;
    // Through the menu items, so that a disabled or hidden one does nothing.
    void KeyCommand(int Key) override;
    QString ExportSuffix() const override { return QStringLiteral("_foreignkeys"); }
    QString ExportCaption() const override;

private:
    TMyForeignKeys *m_keys = nullptr;
};

// Make the frame in Parent, owned by Owner, when Frame is none; show TableName when given; focus
// the first row.
void CreateFieldsFrame(TFieldsFrame *&Frame, QWidget *Owner, QWidget *Parent, const QString &TableName,
                       TMyDatabase *Database);
void CreateIndicesFrame(TIndicesFrame *&Frame, QWidget *Owner, QWidget *Parent, const QString &TableName,
                        TMyDatabase *Database);
void CreateForeignFrame(TForeignFrame *&Frame, QWidget *Owner, QWidget *Parent, const QString &TableName,
                        TMyDatabase *Database);
// Free a held frame and set Frame to none.
template <class Frame>
void FreeListFrame(Frame *&F)
{
    delete F;
    F = nullptr;
}
inline void FreeFieldsFrame(TFieldsFrame *&Frame) { FreeListFrame(Frame); }
inline void FreeIndicesFrame(TIndicesFrame *&Frame) { FreeListFrame(Frame); }
inline void FreeForeignFrame(TForeignFrame *&Frame) { FreeListFrame(Frame); }
