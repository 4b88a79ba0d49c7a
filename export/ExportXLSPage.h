#pragma once

// The export wizard's Excel options page: an editor of the cell formats of the exported fields,
// of the parts of the sheet (header, captions, aggregates, footer) and of the strip styles, with
// a sample cell, and the loading and saving of strip styles as Excel style files (".xst").
// The wizard builds the items, adds its "Advanced" tab beside "Data Format" and takes the
// formats at the start of an export.

#include "export/ZorbexCommon.h"

#include <QComboBox>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class TCustomImageList;
class TRadioGroup;
class TsohoSpeedButton;

// A box whose picture a handler paints (colour bars, the sample cell).
class TZorbexPaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit TZorbexPaintBox(QWidget *Parent = nullptr) : QWidget(Parent) {}
    std::function<void(QPainter &Canvas, const QRect &Rect)> OnPaint;

protected:
    void paintEvent(QPaintEvent *Event) override;
};

// A list box whose items (and the shown one) a handler draws.
class TZorbexDrawCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TZorbexDrawCombo(QWidget *Parent = nullptr);
    // Index is the item's; Selected when it is highlighted in the open list.
    std::function<void(QPainter &Canvas, const QRect &Rect, int Index, bool Selected)> OnDrawItem;

protected:
    void paintEvent(QPaintEvent *Event) override;
};

class TExportXLSPage : public QWidget
{
    Q_OBJECT
public:
    explicit TExportXLSPage(QWidget *Parent = nullptr);
    ~TExportXLSPage() override;

    // Item images.
    enum { imgOption = 0, imgNotExported = 1, imgExported = 2, imgStyle = 3 };

    // The page's inner tabs; "&Data Format" first, the wizard adds "&Advanced".
    QTabWidget *pcXLSOptions = nullptr;
    QWidget *tsXLSDataFormat = nullptr;

    QTabWidget *pcXLSFormats = nullptr;
    QWidget *tshXLSFields = nullptr;
    QWidget *tshXLSOptions = nullptr;
    QWidget *tshXLSStyles = nullptr;
    QTreeWidget *lstXLSFields = nullptr;
    QTreeWidget *lstXLSOptions = nullptr;
    QTreeWidget *lstXLSStyles = nullptr;
    QToolBar *tbrXLSStyles = nullptr;
    QAction *tbtAddXLSStyle = nullptr;
    QAction *tbtDelXLSStyle = nullptr;
    QAction *tbtUpXLSStyle = nullptr;
    QAction *tbtDownXLSStyle = nullptr;
    QAction *tbtLoadXLSStyle = nullptr;
    QAction *tbtSaveXLSStyle = nullptr;
    TRadioGroup *rgXLSStripStyle = nullptr;

    QTabWidget *pcXLSDataFormat = nullptr;
    QWidget *tsXLSFont = nullptr;
    QWidget *tsXLSBorders = nullptr;
    QWidget *tsXLSFill = nullptr;
    QWidget *tsXLSAggregate = nullptr;
    QComboBox *cbXLSFont = nullptr;
    QComboBox *cbXLSFontSize = nullptr;
    TsohoSpeedButton *sbuFontColor = nullptr;
    TZorbexPaintBox *pbFontColor = nullptr;
    TsohoSpeedButton *sbuFontBold = nullptr;
    TsohoSpeedButton *sbuFontItalic = nullptr;
    TsohoSpeedButton *sbuFontStrikeOut = nullptr;
    TsohoSpeedButton *sbuUnderlineSingle = nullptr;
    TsohoSpeedButton *sbuUnderlineSingleAccounting = nullptr;
    TsohoSpeedButton *sbuUnderlineDouble = nullptr;
    TsohoSpeedButton *sbuUnderlineDoubleAccounting = nullptr;
    TsohoSpeedButton *sbuHorizontalLeft = nullptr;
    TsohoSpeedButton *sbuHorizontalCenter = nullptr;
    TsohoSpeedButton *sbuHorizontalRight = nullptr;
    TsohoSpeedButton *sbuHorizontalFill = nullptr;
    TsohoSpeedButton *sbuVerticalTop = nullptr;
    TsohoSpeedButton *sbuVerticalCenter = nullptr;
    TsohoSpeedButton *sbuVerticalBottom = nullptr;
    // Top, Bottom, Left, Right.
    TsohoSpeedButton *sbuBorder[4] = {};
    TZorbexDrawCombo *cbBorder[4] = {};
    TsohoSpeedButton *sbuBorderColor[4] = {};
    TZorbexPaintBox *pbBorder[4] = {};
    TsohoSpeedButton *sbuFillBackground = nullptr;
    TZorbexPaintBox *pbFillBackground = nullptr;
    TZorbexDrawCombo *cbPattern = nullptr;
    TsohoSpeedButton *sbuFillForeground = nullptr;
    TZorbexPaintBox *pbFillForeground = nullptr;
    TRadioGroup *rgXLSFunction = nullptr;
    QLabel *laXLSSampleCell = nullptr;
    TZorbexPaintBox *pbXLSCell = nullptr;
    TsohoSpeedButton *sbuXLSResetItem = nullptr;
    TsohoSpeedButton *sbuXLSResetAll = nullptr;

    // The item whose format the controls show and edit.
    TZorbexListItem *CurrentXLSItem = nullptr;

    // Appends an item owning Format to List.
    TZorbexListItem *AddItem(QTreeWidget *List, const QString &Caption, int ImageIndex,
                             std::unique_ptr<TxlsFormat> Format);
    static TZorbexListItem *Item(QTreeWidget *List, int Index);

    // The list of the active left tab.
    QTreeWidget *ActiveList() const;

    // The item's format back to the defaults; the CAPTION item's with a bold font.
    void ResetXLSItem(TZorbexListItem *Item);
    // Every item of the three lists.
    void ResetXLSItems();
    // Marks the field items of the included fields as exported and puts them in that order; the
    // others as not exported. With no field included, every field is exported.
    void MarkXLSFields(const QStringList &IncludedFields);
    // The wizard shows the page: the selected item (else the first) of the active list gets the
    // focus and the selection and is shown.
    void ShowPage();

    // Picks a colour (the colour dialog; tests replace it).
    std::function<TxlsColor(TxlsColor Current)> ChooseColor;
    // Asks for a style file to open or save; an empty name cancels. The file dialogs by default.
    std::function<QString(QWidget *Parent, bool Save)> ChooseStyleFile;
    // Asks whether every item of the active list is reset (the message dialog by default).
    std::function<bool()> ConfirmResetAll;

    // The handlers (also for the wizard's own calls).
    void SelectionChanged(QTreeWidget *List);
    void FormatsTabChanged();
    void ResetItemClick();
    void ResetAllClick();
    void AddStyleClick();
    void DelStyleClick();
    void MoveStyleClick(int Step);
    void SaveStyleClick();
    void LoadStyleClick();

private:
    void buildLeft(QWidget *Parent);
    void buildRight(QWidget *Parent);
    QList<TZorbexListItem *> selectedItems() const;
    // The format the colour bars and the sample show: the selected item's when one is, else the
    // current item's.
    TxlsFormat *shownFormat() const;
    // Runs Change on the current item's format and on every other selected item's, then
    // repaints the sample.
    void edit(const std::function<void(TxlsFormat &Format)> &Change, bool RepaintSample = true);
    // The style, underline and alignment buttons as Format has them.
    void showStyleButtons(const TxlsFormat &Format);
    // The font list's entry of Name (compared without regard to case); a name this desktop has no
    // font of is added to the list in its place, since the workbook names the font for the
    // computer that opens it. -1 for an empty name.
    int fontEntry(const QString &Name);
    void showOne();
    void showSelection();
    void repaintSamples();
    void updateStyleButtons();
    void selectItem(QTreeWidget *List, TZorbexListItem *Item);
    void renumberStyles();
    void borderButtonClick(int Side);
    void borderListChange(int Side);
    void colorButton(TsohoSpeedButton *Button, TZorbexPaintBox *Bar, const std::function<void()> &Click);
    static TxlsBorder &border(TxlsFormat &Format, int Side);

    std::unique_ptr<TCustomImageList> m_images;
    bool m_showing = false;
};
