#pragma once

#include <QFrame>
#include <QTreeWidgetItem>
#include <memory>

class QLabel;
class QTreeWidget;
class TAction;
class TActionList;
class TsohoSpeedButton;

// What a row of a single list carries; the row owns it.
struct TListItemData {
    virtual ~TListItemData() = default;
};

// A row: caption, image and selected image (indexes of the list's images, -1 none), data.
class TSingleListItem : public QTreeWidgetItem
{
public:
    explicit TSingleListItem(const QString &Caption, int ImageIndex = -1, std::unique_ptr<TListItemData> Data = {});

    int ImageIndex() const { return m_imageIndex; }
    int SelectedIndex() const { return m_selectedIndex; }
    // Both indexes; the row shows the image of the list's image list.
    void SetImages(int ImageIndex, int SelectedIndex);
    TListItemData *Data() const { return m_data.get(); }
    void SetData(std::unique_ptr<TListItemData> Data) { m_data = std::move(Data); }
    // Shows the images again (after the image list changed).
    void RefreshIcon();

private:
    int m_imageIndex = -1;
    int m_selectedIndex = -1;
    std::unique_ptr<TListItemData> m_data;
};

// A one-column list whose rows the user reorders by dragging a row onto another or with
// Ctrl+Shift+Up/Down; a click on the column header sorts it. Rows show the tool image list.
class TSingleListFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TSingleListFrame(QWidget *Parent = nullptr);

    QTreeWidget *tlItems = nullptr;
    QFrame *paButtons = nullptr;
    TsohoSpeedButton *buUp = nullptr;
    TsohoSpeedButton *buDown = nullptr;
    QLabel *laInfo = nullptr;
    TActionList *alList = nullptr;
    TAction *aMoveItemUp = nullptr;
    TAction *aMoveItemDown = nullptr;

    // Whether a moved row takes its images with it.
    bool MoveImages = false;

    int Count() const;
    TSingleListItem *Item(int Index) const;
    TSingleListItem *FocusedItem() const;
    int FocusedIndex() const;
    TSingleListItem *AddItem(const QString &Caption, int ImageIndex, std::unique_ptr<TListItemData> Data);

    // The row at FromIndex goes to ToIndex, the rows between shift towards FromIndex; the moved
    // row is focused. Nothing for a FromIndex past the rows.
    void MoveItem(int FromIndex, int ToIndex, bool MoveImages);
    // Enables the move commands for the focused row.
    void UpdateActions();

private:
    void linkButton(TsohoSpeedButton *Button, TAction *Action);
};
