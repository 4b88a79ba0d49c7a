/*
 * Builds the page on which a user edits the cell formats of an Excel export. Three lists on the
 * left (fields, options, strip styles) hold items that each own a format, and the tabs on the
 * right edit font, borders, fill and aggregate. A selection change goes through SelectionChanged,
 * which picks CurrentXLSItem and lets showOne or showSelection fill the controls. A user's change
 * in a control goes the other way, through edit, which writes it to the selected items and
 * repaints the samples. The flag m_showing is up while code fills the controls, so that their
 * change signals are not written back as edits.
 */
#include "export/ExportXLSPage.h"
#include "platform/Paths.h"

#include "export/ZorbexXLSColorEditor.h"
#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "platform/classes/Application.h"
#include "platform/classes/RadioGroup.h"
#include "shell/LocalizedMessage.h"

#include <QAction>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// ---- paint box and drawn list box ----

void TZorbexPaintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (OnPaint)
        OnPaint(p, rect());
}

namespace {

// Hands each row of the open list to the combo's own OnDrawItem, so the open list and the closed
// field are drawn by one function. The item's text is never painted.
class DrawComboDelegate : public QStyledItemDelegate
{
public:
    DrawComboDelegate(TZorbexDrawCombo *Combo) : QStyledItemDelegate(Combo), m_combo(Combo) {}
    void paint(QPainter *P, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // A row with the focus counts as selected too, so OnDrawItem gets the same flag that
        // decided the ground colour just painted.
        const bool selected = Option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        P->fillRect(Option.rect, Option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        // The sample is inset by one pixel on each side, which leaves a rim of the highlight
        // colour around it.
        if (m_combo->OnDrawItem)
            m_combo->OnDrawItem(*P, Option.rect.adjusted(1, 1, -1, -1), Index.row(), selected);
    }
    // The height is fixed instead of following the font. After paint takes off a pixel above and
    // below, 18 leaves 16 for the drawing, which is four whole rows of the 4-pixel pattern tiles.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(80, 18); }

private:
    TZorbexDrawCombo *m_combo;
};

// Draws a list item's image from the page's image list by the index the item holds.
class ImageDelegate : public QStyledItemDelegate
{
public:
    // Images is only borrowed, so the image list has to outlive every drawing of the rows. The
    // page's destructor takes care of that order.
    ImageDelegate(const IImageSource *Images, QObject *Parent) : QStyledItemDelegate(Parent), m_images(Images) {}

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base call comes first because it fills the option from the model and would overwrite
        // an icon set before it.
        QStyledItemDelegate::initStyleOption(Option, Index);
        const QVariant image = Index.data(TZorbexListItem::ImageIndexRole);
        if (image.isValid()) {
            Option->icon = ImageSourceIcon(m_images, image.toInt());
            // Without this flag the style treats the row as having no icon and neither reserves
            // room for it nor draws it.
            Option->features |= QStyleOptionViewItem::HasDecoration;
        }
    }

private:
    const IImageSource *m_images;
};

} // namespace

TZorbexDrawCombo::TZorbexDrawCombo(QWidget *Parent) : QComboBox(Parent)
{
    // The combo is the delegate's parent and frees it. A view does not take ownership of a
    // delegate by itself.
    setItemDelegate(new DrawComboDelegate(this));
}

void TZorbexDrawCombo::paintEvent(QPaintEvent *)
{
    // Lets the style draw the frame and arrow, then paints the sample into the edit field. With no
    // current row (index -1, used when the selected items differ) the field is left empty.
    QPainter p(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Item texts are bare row numbers and must not show up beside the sample, so text and icon are
    // taken out before the style sees the option.
    option.currentText.clear();
    option.currentIcon = QIcon();
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &p, this);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    if (currentIndex() >= 0 && OnDrawItem) {
        p.fillRect(field, palette().color(QPalette::Base));
        OnDrawItem(p, field, currentIndex(), false);
    }
}

// ---- pictures drawn in code ----

namespace {

// The four border values must stay together in the order top, bottom, left, right: buildRight
// computes gBorderTop + side, and glyph subtracts gBorderTop again to index its rectangles.
enum Glyph {
    gBold, gItalic, gStrike, gUnderSingle, gUnderSingleAcc, gUnderDouble, gUnderDoubleAcc,
    gHorLeft, gHorCenter, gHorRight, gHorFill, gVerTop, gVerCenter, gVerBottom,
    gBorderTop, gBorderBottom, gBorderLeft, gBorderRight, gFontColor, gBrush, gPatternColor,
    gAdd, gRemove, gUp, gDown, gOpen, gSave
};

// A 16 x 16 picture on a magenta ground (the kit takes the bottom-left colour as transparent).
QImage glyph(int Kind)
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    p.setPen(Qt::black);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(12);
    // The text box is 13 pixels high, so rows 13 to 15 stay free for the underlines drawn by the
    // underline kinds.
    auto letter = [&](const QString &Text, bool Bold, bool Italic, bool Strike) {
        QFont lf = f;
        lf.setBold(Bold);
        lf.setItalic(Italic);
        lf.setStrikeOut(Strike);
        p.setFont(lf);
        p.drawText(QRect(0, 0, 16, 13), Qt::AlignCenter, Text);
    };
    // Each pair is the left edge and width of one bar. Bars start at row 3 and are 3 rows apart,
    // so four pairs land on rows 3, 6, 9 and 12.
    auto hlines = [&](std::initializer_list<std::pair<int, int>> Spans) {
        int y = 3;
        for (const auto &[x, w] : Spans) {
            p.fillRect(x, y, w, 1, Qt::black);
            y += 3;
        }
    };
    switch (Kind) {
    case gBold: letter(QStringLiteral("B"), true, false, false); break;
    case gItalic: letter(QStringLiteral("I"), false, true, false); break;
    case gStrike: letter(QStringLiteral("S"), false, false, true); break;
    case gUnderSingle:
    case gUnderDouble:
        letter(QStringLiteral("U"), false, false, false);
        p.fillRect(3, 13, 10, 1, Qt::black);
        // Row 14 stays empty between the two lines, otherwise they would merge into one thick bar.
        if (Kind == gUnderDouble)
            p.fillRect(3, 15, 10, 1, Qt::black);
        break;
    case gUnderSingleAcc:
    case gUnderDoubleAcc:
        letter(QStringLiteral("A"), false, false, false);
        p.fillRect(1, 13, 14, 1, Qt::black);
        if (Kind == gUnderDoubleAcc)
            p.fillRect(1, 15, 14, 1, Qt::black);
        break;
    case gHorLeft: hlines({{2, 12}, {2, 8}, {2, 12}, {2, 8}}); break;
    case gHorCenter: hlines({{2, 12}, {4, 8}, {2, 12}, {4, 8}}); break;
    case gHorRight: hlines({{2, 12}, {6, 8}, {2, 12}, {6, 8}}); break;
    case gHorFill: hlines({{2, 12}, {2, 12}, {2, 12}, {2, 12}}); break;
    case gVerTop:
    case gVerCenter:
    case gVerBottom:
        p.drawRect(2, 1, 11, 13);
        // The bar moves inside the same cell outline: row 3 for top, 7 for centre, 11 for bottom.
        p.fillRect(5, Kind == gVerTop ? 3 : Kind == gVerCenter ? 7 : 11, 6, 2, Qt::black);
        break;
    case gBorderTop:
    case gBorderBottom:
    case gBorderLeft:
    case gBorderRight: {
        p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        p.drawRect(2, 2, 11, 11);
        // Listed in the order of the enum. For gBorderLeft the index is 2, which gives the 2-pixel
        // strip down the left edge.
        const QRect side[] = {QRect(2, 2, 12, 2), QRect(2, 12, 12, 2), QRect(2, 2, 2, 12), QRect(12, 2, 2, 12)};
        p.fillRect(side[Kind - gBorderTop], Qt::black);
        break;
    }
    case gFontColor: letter(QStringLiteral("A"), true, false, false); break;
    case gBrush:
        p.setBrush(Qt::white);
        p.drawRect(3, 2, 9, 9);
        break;
    case gPatternColor:
        // Draws diagonals of growing length from the top edge to the left edge: k = 3 joins (5, 2)
        // to (2, 5), and k = 9 joins (11, 2) to (2, 11).
        for (int k = 0; k < 12; k += 3)
            p.drawLine(2 + k, 2, 2, 2 + k);
        break;
    case gAdd:
        p.fillRect(7, 3, 2, 10, QColor(0, 128, 0));
        p.fillRect(3, 7, 10, 2, QColor(0, 128, 0));
        break;
    case gRemove: p.fillRect(3, 7, 10, 2, QColor(192, 0, 0)); break;
    case gUp:
    case gDown: {
        QPainterPath path;
        if (Kind == gUp)
            path.addPolygon(QPolygonF({QPointF(8, 3), QPointF(13, 10), QPointF(3, 10)}));
        else
            path.addPolygon(QPolygonF({QPointF(3, 5), QPointF(13, 5), QPointF(8, 12)}));
        p.fillPath(path, QColor(0, 0, 160));
        break;
    }
    case gOpen:
        p.fillRect(2, 5, 12, 8, QColor(230, 190, 60));
        p.drawRect(2, 5, 11, 7);
        p.drawLine(2, 4, 6, 4);
        break;
    case gSave:
        p.fillRect(2, 2, 12, 12, QColor(40, 40, 140));
        p.fillRect(4, 3, 8, 5, Qt::white);
        p.fillRect(5, 10, 6, 4, Qt::lightGray);
        break;
    // An unknown kind leaves the plain magenta ground, which then shows as an empty picture.
    default:
        break;
    }
    return img;
}

// The list images: a part of the sheet, a field not exported, an exported field, a style.
QImage itemImage(int Index)
{
    // These images carry real transparency, unlike those from glyph, so the antialiased edges
    // blend with any row colour.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Index selects directly from this table without a check, so it must be 0 to 3. A fifth image
    // needs a fifth colour here and a higher loop limit in the constructor.
    const QColor colors[] = {QColor(90, 90, 90), QColor(170, 40, 40), QColor(30, 130, 40), QColor(40, 80, 180)};
    p.setBrush(colors[Index]);
    p.setPen(colors[Index].darker());
    // Both field images are a filled box with a white mark: a tick for index 2, a dash for index
    // 1. The other two share a rounded square and differ only by colour.
    if (Index == 1 || Index == 2) {
        p.drawRect(2, 3, 12, 10);
        p.setPen(QPen(Qt::white, 2));
        if (Index == 2)
            p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 10.5), QPointF(11.5, 5.5)}));
        else
            p.drawLine(5, 8, 11, 8);
    } else {
        p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
    }
    return img;
}

void keepSelectionColours(QTreeWidget *List)
{
    // Qt draws with the Inactive colours while another window has the keyboard focus. Copying the
    // Active ones keeps the selected rows just as visible while, say, a colour dialog is open.
    QPalette pal = List->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        pal.setColor(QPalette::Inactive, role, pal.color(QPalette::Active, role));
    List->setPalette(pal);
}

QString resetItemText()
{
    // Shared by buildRight and showOne, so the button gets the same caption back after
    // showSelection has changed it for several items.
    return GetLocalizedMessage(QStringLiteral("sExportExcelResetItem"), QStringLiteral("Reset Item"));
}

} // namespace

// ---- the page ----

TExportXLSPage::TExportXLSPage(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("tsXLSOptions"));
    // Must exist before buildLeft runs, because the list delegates made there keep a raw pointer
    // to it.
    m_images = std::make_unique<TCustomImageList>(16, 16);
    // The order of adding gives each image the index that items store and ImageDelegate looks up.
    for (int i = 0; i < 4; ++i)
        m_images->Add(itemImage(i));

    // The click handlers reach the colour, file and confirmation dialogs only through these three
    // members. They have to be set before the first click, not before the widgets are built.
    ChooseColor = [](TxlsColor Current) { return ChooseXLSColor(Current); };
    // Returns the chosen path, or an empty string when the user cancels. Both callers take an
    // empty string as a request to do nothing.
    ChooseStyleFile = [](QWidget *Parent, bool Save) {
        // The documents folder, then the folder of the last style file in this run of the program.
        static QString lastFolder;
        // The same dialog serves both directions: loading insists on a file that exists, saving
        // accepts a new name.
        QFileDialog dialog(Parent);
        FileDialogStartIn(&dialog, lastFolder);
        dialog.setObjectName(QLatin1String(Save ? "sdXLSStyle" : "odXLSStyle"));
        dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // A name typed without an extension gets this one, so "report" is saved as "report.xst".
        dialog.setDefaultSuffix(QStringLiteral("xst"));
        dialog.setNameFilters({QStringLiteral("Excel style file (*.xst)"), QStringLiteral("All files (*)")});
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        // Remembered only after the dialog is accepted, so cancelling leaves the starting folder
        // alone. Being static, it is shared by loading and saving and by every instance of the
        // page.
        lastFolder = QFileInfo(dialog.selectedFiles().first()).absolutePath();
        return dialog.selectedFiles().first();
    };
    ConfirmResetAll = [this] {
        std::unique_ptr<TMessageForm> dialog(BuildMessageDialog(
            QStringLiteral("All field formats will be reset the default values.\r\nAre you sure?"), mtWarning,
            {mbYes, mbNo}));
        // Giving a widget a new parent without flags would turn it into a plain child drawn inside
        // the window. Passing its own flags back keeps it a separate dialog that belongs to this
        // window.
        dialog->setParent(window(), dialog->windowFlags());
        dialog->setWindowTitle(QStringLiteral("Attention!"));
        // No is the default: a hasty Enter keeps the formats.
        if (auto *yes = dialog->findChild<TsohoCustomButton *>(QStringLiteral("Yes")))
            yes->SetDefault(false);
        if (auto *no = dialog->findChild<TsohoCustomButton *>(QStringLiteral("No"))) {
            no->SetDefault(true);
            no->setFocus();
        }
        return dialog->exec() != mrNo;
    };

    pcXLSOptions = new QTabWidget(this);
    pcXLSOptions->setObjectName(QStringLiteral("pcXLSOptions"));
    tsXLSDataFormat = new QWidget;
    tsXLSDataFormat->setObjectName(QStringLiteral("tsXLSDataFormat"));
    pcXLSOptions->addTab(tsXLSDataFormat, QStringLiteral("&Data Format"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(pcXLSOptions);

    auto *row = new QHBoxLayout(tsXLSDataFormat);
    row->setContentsMargins(4, 4, 4, 4);
    auto *left = new QWidget(tsXLSDataFormat);
    auto *right = new QWidget(tsXLSDataFormat);
    row->addWidget(left, 1);
    row->addWidget(right, 0);
    // Both sides must be built before the two calls that follow: FormatsTabChanged touches the
    // lists from the left and the aggregate tab from the right.
    buildLeft(left);
    buildRight(right);
    updateStyleButtons();
    // Run by hand because the tab signal is connected only after the pages are added, so no signal
    // has brought the controls into their starting state.
    FormatsTabChanged();
}

// The member m_images is destroyed before the QWidget base class deletes the child widgets.
// Emptying the lists here means that no row is left that could ask a delegate for an image in
// between.
TExportXLSPage::~TExportXLSPage()
{
    // The lists go before the image list their delegates draw from.
    for (QTreeWidget *list : {lstXLSFields, lstXLSOptions, lstXLSStyles})
        list->clear();
}

void TExportXLSPage::buildLeft(QWidget *Parent)
{
    auto *layout = new QVBoxLayout(Parent);
    layout->setContentsMargins(0, 0, 0, 0);
    pcXLSFormats = new QTabWidget(Parent);
    pcXLSFormats->setObjectName(QStringLiteral("pcXLSFormats"));
    layout->addWidget(pcXLSFormats);

    // Multi is true for the fields alone, so only there can several items be selected and edited
    // together.
    auto makeList = [this](QWidget *Page, const char *Name, bool Multi) {
        auto *list = new QTreeWidget(Page);
        list->setObjectName(QLatin1String(Name));
        list->setColumnCount(1);
        list->setHeaderHidden(true);
        list->setRootIsDecorated(false);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setSelectionMode(Multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        list->setItemDelegate(new ImageDelegate(m_images.get(), list));
        keepSelectionColours(list);
        // The list passes itself along, which lets SelectionChanged ignore signals from a list
        // whose tab is not in front.
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this, list] { SelectionChanged(list); });
        return list;
    };
    auto makePage = [this](const char *Name, const QString &Caption) {
        // Made without a parent because addTab takes the page over and later frees it.
        auto *page = new QWidget;
        page->setObjectName(QLatin1String(Name));
        pcXLSFormats->addTab(page, Caption);
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(2, 2, 2, 2);
        return page;
    };
    // The pages must be added in the order fields, options, styles, since ActiveList translates
    // the tab numbers 0, 1 and 2 back into the lists.
    tshXLSFields = makePage("tshXLSFields", QStringLiteral("Fields"));
    lstXLSFields = makeList(tshXLSFields, "lstXLSFields", true);
    tshXLSFields->layout()->addWidget(lstXLSFields);
    tshXLSOptions = makePage("tshXLSOptions", QStringLiteral("Options"));
    lstXLSOptions = makeList(tshXLSOptions, "lstXLSOptions", false);
    tshXLSOptions->layout()->addWidget(lstXLSOptions);
    tshXLSStyles = makePage("tshXLSStyles", QStringLiteral("Styles"));

    tbrXLSStyles = new QToolBar(tshXLSStyles);
    tbrXLSStyles->setObjectName(QStringLiteral("tbrXLSStyles"));
    tbrXLSStyles->setIconSize(QSize(16, 16));
    // A QAction needs an icon with real transparency, so the magenta ground is replaced here pixel
    // by pixel. The image is first converted to a format with an alpha channel, as the original
    // picture has none to write to.
    auto tool = [this](const char *Name, const QString &Hint, int Glyph, const std::function<void()> &Click) {
        QImage image = glyph(Glyph).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 255))
                    image.setPixel(x, y, qRgba(0, 0, 0, 0));
        QAction *action = tbrXLSStyles->addAction(QIcon(QPixmap::fromImage(image)), Hint);
        action->setObjectName(QLatin1String(Name));
        action->setToolTip(Hint);
        // Click is captured by value: the parameter is a reference to a temporary that is gone
        // long before the first click.
        connect(action, &QAction::triggered, this, [Click] { RunGuarded(Click); });
        return action;
    };
    // Whether each of these buttons is enabled depends on the count and selection in lstXLSStyles,
    // which does not exist yet. The constructor calls updateStyleButtons once everything is built.
    tbtAddXLSStyle = tool("tbtAddXLSStyle", QStringLiteral("Add Style"), gAdd, [this] { AddStyleClick(); });
    tbtDelXLSStyle = tool("tbtDelXLSStyle", QStringLiteral("Remove Style"), gRemove, [this] { DelStyleClick(); });
    tbtUpXLSStyle = tool("tbtUpXLSStyle", QStringLiteral("Move Style Up"), gUp, [this] { MoveStyleClick(-1); });
    tbtDownXLSStyle = tool("tbtDownXLSStyle", QStringLiteral("Move Style Down"), gDown, [this] { MoveStyleClick(1); });
    tbrXLSStyles->addSeparator();
    tbtLoadXLSStyle = tool("tbtLoadXLSStyle", QStringLiteral("Load Style"), gOpen, [this] { LoadStyleClick(); });
    tbtSaveXLSStyle = tool("tbtSaveXLSStyle", QStringLiteral("Save Style"), gSave, [this] { SaveStyleClick(); });
    tshXLSStyles->layout()->addWidget(tbrXLSStyles);
    lstXLSStyles = makeList(tshXLSStyles, "lstXLSStyles", false);
    tshXLSStyles->layout()->addWidget(lstXLSStyles);
    rgXLSStripStyle = new TRadioGroup(tshXLSStyles);
    rgXLSStripStyle->setObjectName(QStringLiteral("rgXLSStripStyle"));
    rgXLSStripStyle->setTitle(QStringLiteral("Strip style"));
    rgXLSStripStyle->SetItems({QStringLiteral("None"), QStringLiteral("Col"), QStringLiteral("Row")});
    rgXLSStripStyle->SetItemIndex(0);
    tshXLSStyles->layout()->addWidget(rgXLSStripStyle);

    // Connected last on purpose. Adding the first page already changes the current tab, and
    // FormatsTabChanged would then use widgets that buildRight has not made.
    connect(pcXLSFormats, &QTabWidget::currentChanged, this, [this] { FormatsTabChanged(); });
}

// Turns a button into a colour button by laying a small painted bar over it. The bar shows the
// colour now in use, and the click action opens the chooser.
void TExportXLSPage::colorButton(TsohoSpeedButton *Button, TZorbexPaintBox *Bar, const std::function<void()> &Click)
{
    // paintBox creates the bar without a parent, so this call also decides who frees it: the
    // button.
    Bar->setParent(Button);
    // On the 24 by 24 button this leaves 4 pixels free at the left and right and 3 below the bar.
    Bar->setGeometry(4, 17, 16, 4);
    // Mouse events go through the bar to the button beneath, otherwise a click on the coloured
    // strip would do nothing.
    Bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // As the bar gets no mouse events of its own, the button reports its left presses here and its
    // left releases below. The two calls belong together and both filter for the left button.
    connect(Button, &TsohoSpeedButton::mouseDown, Bar, [Bar](Qt::MouseButton B) {
        if (B == Qt::LeftButton)
            PressControl(Bar);
    });
    connect(Button, &TsohoSpeedButton::mouseUp, Bar, [Bar](Qt::MouseButton B) {
        if (B == Qt::LeftButton)
            ReleaseControl(Bar);
    });
    connect(Button, &TsohoSpeedButton::clicked, this, [Click] { RunGuarded(Click); });
}

void TExportXLSPage::buildRight(QWidget *Parent)
{
    auto *layout = new QVBoxLayout(Parent);
    layout->setContentsMargins(0, 0, 0, 0);
    pcXLSDataFormat = new QTabWidget(Parent);
    pcXLSDataFormat->setObjectName(QStringLiteral("pcXLSDataFormat"));
    layout->addWidget(pcXLSDataFormat);

    // Buttons that exclude each other share a number, and each independent switch takes one for
    // itself: bold, italic and strike-out get 1 to 3, underline 4, horizontal 5, vertical 6, and
    // the four borders 7 to 10.
    int nextGroup = 1;
    // Group 0 makes a plain push button that does not stay down. AllowAllUp lets the user release
    // the pressed button of a group, which the handlers read as "none" or "general".
    auto button = [&](QWidget *Page, const QString &Name, int Glyph, const QString &Hint, int Group, bool AllowAllUp) {
        auto *b = new TsohoSpeedButton(Page);
        b->setObjectName(Name);
        b->setFixedSize(24, 24);
        b->SetGlyph(glyph(Glyph));
        b->setToolTip(Hint);
        if (Group) {
            b->SetGroupIndex(Group);
            b->SetAllowAllUp(AllowAllUp);
        }
        return b;
    };
    // The box looks up the format each time it paints and stores no colour, so after an edit a
    // repaint is enough. Light grey means that there is no format to show.
    auto paintBox = [this](const QString &Name, const std::function<TxlsColor(const TxlsFormat &)> &Color) {
        auto *box = new TZorbexPaintBox;
        box->setObjectName(Name);
        box->OnPaint = [this, Color](QPainter &P, const QRect &R) {
            if (const TxlsFormat *f = shownFormat())
                PaintColorBar(P, R, Color(*f));
            else
                P.fillRect(R, Qt::lightGray);
        };
        return box;
    };
    auto page = [this](const char *Name, const QString &Caption) {
        auto *w = new QWidget;
        w->setObjectName(QLatin1String(Name));
        pcXLSDataFormat->addTab(w, Caption);
        return w;
    };

    // Font
    tsXLSFont = page("tsXLSFont", QStringLiteral("&Font"));
    auto *font = new QGridLayout(tsXLSFont);
    cbXLSFont = new QComboBox(tsXLSFont);
    cbXLSFont->setObjectName(QStringLiteral("cbXLSFont"));
    cbXLSFont->addItems(QFontDatabase::families());
    // Every new format names the workbook's default font, which this desktop may lack.
    fontEntry(QStringLiteral("Arial"));
    cbXLSFontSize = new QComboBox(tsXLSFont);
    cbXLSFontSize->setObjectName(QStringLiteral("cbXLSFontSize"));
    cbXLSFontSize->setEditable(true);
    // Typed sizes are used but not added to the list, which keeps the offered sizes fixed.
    cbXLSFontSize->setInsertPolicy(QComboBox::NoInsert);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbXLSFontSize->addItem(QString::number(size));
    // Adding the first entry to an empty combo selects it. Clearing the index avoids showing 8
    // before any format has been loaded.
    cbXLSFontSize->setCurrentIndex(-1);
    sbuFontColor = button(tsXLSFont, "sbuFontColor", gFontColor, QStringLiteral("Font color"), 0, false);
    pbFontColor = paintBox("pbFontColor", [](const TxlsFormat &F) { return F.Font()->Color; });
    sbuFontBold = button(tsXLSFont, "sbuFontBold", gBold, QStringLiteral("Bold"), nextGroup++, true);
    sbuFontItalic = button(tsXLSFont, "sbuFontItalic", gItalic, QStringLiteral("Italic"), nextGroup++, true);
    sbuFontStrikeOut = button(tsXLSFont, "sbuFontStrikeOut", gStrike, QStringLiteral("Strike out"), nextGroup++, true);
    const int underline = nextGroup++, horizontal = nextGroup++, vertical = nextGroup++;
    sbuUnderlineSingle = button(tsXLSFont, "sbuUnderlineSingle", gUnderSingle, QStringLiteral("Single underline"), underline, true);
    sbuUnderlineSingleAccounting = button(tsXLSFont, "sbuUnderlineSingleAccounting", gUnderSingleAcc,
                                          QStringLiteral("Single accounting underline"), underline, true);
    sbuUnderlineDouble = button(tsXLSFont, "sbuUnderlineDouble", gUnderDouble, QStringLiteral("Double underline"), underline, true);
    sbuUnderlineDoubleAccounting = button(tsXLSFont, "sbuUnderlineDoubleAccounting", gUnderDoubleAcc,
                                          QStringLiteral("Double accounting underline"), underline, true);
    sbuHorizontalLeft = button(tsXLSFont, "sbuHorizontalLeft", gHorLeft, QStringLiteral("Align left"), horizontal, true);
    sbuHorizontalCenter = button(tsXLSFont, "sbuHorizontalCenter", gHorCenter, QStringLiteral("Center"), horizontal, true);
    sbuHorizontalRight = button(tsXLSFont, "sbuHorizontalRight", gHorRight, QStringLiteral("Align right"), horizontal, true);
    sbuHorizontalFill = button(tsXLSFont, "sbuHorizontalFill", gHorFill, QStringLiteral("Fill"), horizontal, true);
    sbuVerticalTop = button(tsXLSFont, "sbuVerticalTop", gVerTop, QStringLiteral("Top"), vertical, false);
    sbuVerticalCenter = button(tsXLSFont, "sbuVerticalCenter", gVerCenter, QStringLiteral("Center vertically"), vertical, false);
    sbuVerticalBottom = button(tsXLSFont, "sbuVerticalBottom", gVerBottom, QStringLiteral("Bottom"), vertical, false);
    // This group has no all-up state, so one button has to be down from the start.
    sbuVerticalBottom->SetDown(true);
    font->addWidget(new QLabel(QStringLiteral("Font"), tsXLSFont), 0, 0);
    font->addWidget(cbXLSFont, 0, 1, 1, 3);
    font->addWidget(new QLabel(QStringLiteral("Size"), tsXLSFont), 1, 0);
    font->addWidget(cbXLSFontSize, 1, 1);
    font->addWidget(sbuFontColor, 1, 2, Qt::AlignLeft);
    auto buttonRow = [&](int Row, std::initializer_list<TsohoSpeedButton *> Buttons) {
        auto *h = new QHBoxLayout;
        h->setSpacing(1);
        for (TsohoSpeedButton *b : Buttons)
            h->addWidget(b);
        h->addStretch();
        font->addLayout(h, Row, 0, 1, 4);
    };
    buttonRow(2, {sbuFontBold, sbuFontItalic, sbuFontStrikeOut});
    buttonRow(3, {sbuUnderlineSingle, sbuUnderlineSingleAccounting, sbuUnderlineDouble, sbuUnderlineDoubleAccounting});
    buttonRow(4, {sbuHorizontalLeft, sbuHorizontalCenter, sbuHorizontalRight, sbuHorizontalFill, sbuVerticalTop,
                  sbuVerticalCenter, sbuVerticalBottom});
    font->setRowStretch(5, 1);
    colorButton(sbuFontColor, pbFontColor, [this] {
        if (!CurrentXLSItem)
            return;
        const TxlsColor old = CurrentXLSItem->Format()->Font()->Color;
        const TxlsColor chosen = ChooseColor(old);
        // With several items selected, choosing the colour that the current item already has
        // changes none of them.
        if (chosen != old)
            edit([chosen](TxlsFormat &F) { F.Font()->Color = chosen; });
    });
    connect(cbXLSFont, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // Both cases are not user choices: m_showing means that showOne or showSelection is
        // setting the list, and -1 means that no name is selected.
        if (m_showing || Index < 0)
            return;
        const QString name = cbXLSFont->itemText(Index);
        edit([name](TxlsFormat &F) { F.Font()->Name = name; });
    });
    connect(cbXLSFontSize, &QComboBox::currentTextChanged, this, [this](const QString &Text) {
        if (m_showing)
            return;
        // This runs at every keystroke: typing 24 applies 2 and then 24. Text that is empty, not a
        // number or outside 1 to 409 applies 10, while the box keeps what was typed.
        bool ok = false;
        int size = Text.trimmed().toInt(&ok);
        // A font record holds the size in twentieths of a point in 16 bits.
        if (!ok || size < 1 || size > 409)
            size = 10;
        edit([size](TxlsFormat &F) { F.Font()->Size = size; });
    });
    const std::pair<TsohoSpeedButton *, TxlsFontStyle> styles[] = {
        {sbuFontBold, xfsBold}, {sbuFontItalic, xfsItalic}, {sbuFontStrikeOut, xfsStrikeOut}};
    // Before C++20 a lambda cannot capture the names of a structured binding directly, so b = b
    // and s = s make copies. The button tables below do the same.
    for (const auto &[b, s] : styles)
        connect(b, &TsohoSpeedButton::clicked, this, [this, b = b, s = s] {
            // The new state is read once, before edit, and then written to every selected item.
            // Toggling each item separately would leave a mixed selection mixed.
            const bool on = b->Down();
            edit([s, on](TxlsFormat &F) { SetXlsFontStyle(*F.Font(), s, on); });
        });
    const std::pair<TsohoSpeedButton *, TxlsFontUnderline> underlines[] = {
        {sbuUnderlineSingle, fulSingle}, {sbuUnderlineSingleAccounting, fulSingleAccounting},
        {sbuUnderlineDouble, fulDouble}, {sbuUnderlineDoubleAccounting, fulDoubleAccounting}};
    for (const auto &[b, u] : underlines)
        connect(b, &TsohoSpeedButton::clicked, this, [this, b = b, u = u] {
            // When the user releases the pressed underline button, all four are up, which stands
            // for no underline.
            const TxlsFontUnderline value = b->Down() ? u : fulNone;
            edit([value](TxlsFormat &F) { F.Font()->Underline = value; });
        });
    const std::pair<TsohoSpeedButton *, TxlsHorizontalAlignment> horizontals[] = {
        {sbuHorizontalLeft, halLeft}, {sbuHorizontalCenter, halCenter}, {sbuHorizontalRight, halRight}, {sbuHorizontalFill, halFill}};
    for (const auto &[b, h] : horizontals)
        connect(b, &TsohoSpeedButton::clicked, this, [this, b = b, h = h] {
            // Releasing the pressed button returns the cells to general alignment, which has no
            // button of its own.
            const TxlsHorizontalAlignment value = b->Down() ? h : halGeneral;
            edit([value](TxlsFormat &F) { F.Alignment()->Horizontal = value; });
        });
    const std::pair<TsohoSpeedButton *, TxlsVerticalAlignment> verticals[] = {
        {sbuVerticalTop, valTop}, {sbuVerticalCenter, valCenter}, {sbuVerticalBottom, valBottom}};
    for (const auto &[b, v] : verticals)
        connect(b, &TsohoSpeedButton::clicked, this, [this, b = b, v = v] {
            // There is no value for "all up" here, so only a button that ends up pressed writes
            // something.
            if (b->Down())
                edit([v](TxlsFormat &F) { F.Alignment()->Vertical = v; });
        });

    // Borders
    tsXLSBorders = page("tsXLSBorders", QStringLiteral("&Borders"));
    auto *borders = new QGridLayout(tsXLSBorders);
    // The number of a side is fixed as 0 top, 1 bottom, 2 left, 3 right. The border function and
    // the Glyph enum rely on the same order.
    const char *sideNames[] = {"Top", "Bottom", "Left", "Right"};
    for (int side = 0; side < 4; ++side) {
        const QString n = QLatin1String(sideNames[side]);
        sbuBorder[side] = button(tsXLSBorders, "sbuBorder" + n, gBorderTop + side, QStringLiteral("%1 border").arg(n),
                                 nextGroup++, true);
        cbBorder[side] = new TZorbexDrawCombo(tsXLSBorders);
        cbBorder[side]->setObjectName("cbBorder" + n);
        // The row number is itself the border style value, with row 0 for no border, so rows
        // cannot be sorted or left out.
        for (int style = 0; style <= 13; ++style)
            cbBorder[side]->addItem(QString::number(style));
        cbBorder[side]->setCurrentIndex(0);
        cbBorder[side]->setMinimumWidth(140);
        cbBorder[side]->OnDrawItem = [this, side](QPainter &P, const QRect &R, int Index, bool Selected) {
            const TxlsFormat *f = shownFormat();
            // White stands out against the highlight; other rows use the border's own colour. The
            // const_cast is there only because border takes a non-const format, and nothing is
            // written through it.
            const QColor pen = Selected ? QColor(Qt::white)
                                        : (f ? XlsQColor(border(const_cast<TxlsFormat &>(*f), side).Color) : QColor(Qt::black));
            P.setPen(pen);
            DrawBorderStyleSample(P, R, Index);
        };
        sbuBorderColor[side] = button(tsXLSBorders, "sbuBorder" + n + "Color", gBrush, QStringLiteral("%1 border color").arg(n), 0, false);
        pbBorder[side] = paintBox("pbBorder" + n, [side](const TxlsFormat &F) {
            return border(const_cast<TxlsFormat &>(F), side).Color;
        });
        borders->addWidget(sbuBorder[side], side, 0);
        borders->addWidget(cbBorder[side], side, 1);
        borders->addWidget(sbuBorderColor[side], side, 2);
        // The colour is applied even where the style is "none", so it is already in place when a
        // line style is chosen later.
        colorButton(sbuBorderColor[side], pbBorder[side], [this, side] {
            if (!CurrentXLSItem)
                return;
            const TxlsColor chosen = ChooseColor(border(*CurrentXLSItem->Format(), side).Color);
            edit([chosen, side](TxlsFormat &F) { border(F, side).Color = chosen; });
            cbBorder[side]->update();
        });
        connect(sbuBorder[side], &TsohoSpeedButton::clicked, this, [this, side] { borderButtonClick(side); });
        // showOne, showSelection and borderButtonClick also move this list, all with m_showing up,
        // so only the user's own choice gets through.
        connect(cbBorder[side], &QComboBox::currentIndexChanged, this, [this, side] {
            if (!m_showing)
                borderListChange(side);
        });
    }
    borders->setRowStretch(4, 1);
    borders->setColumnStretch(3, 1);

    // Fill
    tsXLSFill = page("tsXLSFill", QStringLiteral("F&ill"));
    auto *fill = new QGridLayout(tsXLSFill);
    sbuFillBackground = button(tsXLSFill, "sbuFillBackground", gBrush, QStringLiteral("Background color"), 0, false);
    pbFillBackground = paintBox("pbFillBackground", [](const TxlsFormat &F) { return F.Fill()->Background; });
    cbPattern = new TZorbexDrawCombo(tsXLSFill);
    cbPattern->setObjectName(QStringLiteral("cbPattern"));
    // As with the borders, the row number is the value stored: the change handler casts it
    // straight to TxlsPattern.
    for (int pattern = 0; pattern <= 18; ++pattern)
        cbPattern->addItem(QString::number(pattern));
    cbPattern->setCurrentIndex(0);
    cbPattern->setMinimumWidth(140);
    cbPattern->OnDrawItem = [this](QPainter &P, const QRect &R, int Index, bool) {
        // The same painter goes on to draw further rows and the rest of the combo, so the clip and
        // pen set here must not leak out.
        P.save();
        P.setClipRect(R);
        if (Index == 0) {
            P.fillRect(R, Qt::white);
            P.setPen(Qt::black);
            P.drawText(R, Qt::AlignCenter, QStringLiteral("None"));
        } else {
            const TxlsFormat *f = shownFormat();
            P.fillRect(R, XlsQColor(f ? f->Fill()->Background : clrWhite));
            P.setPen(XlsQColor(f ? f->Fill()->Foreground : clrBlack));
            // Tiles are 4 by 4 pixels. Only whole tiles are drawn downwards, so a field 16 pixels
            // high gets four rows. Across, the last tile may stick out and is cut off by the clip.
            for (int y = R.top(); y + 4 <= R.bottom() + 1; y += 4)
                for (int x = R.left(); x <= R.right(); x += 4)
                    DrawPatternTile(P, Index, x, y);
        }
        P.restore();
    };
    sbuFillForeground = button(tsXLSFill, "sbuFillForeground", gPatternColor, QStringLiteral("Pattern color"), 0, false);
    pbFillForeground = paintBox("pbFillForeground", [](const TxlsFormat &F) { return F.Fill()->Foreground; });
    fill->addWidget(new QLabel(QStringLiteral("Background"), tsXLSFill), 0, 0);
    fill->addWidget(sbuFillBackground, 0, 1, Qt::AlignLeft);
    fill->addWidget(new QLabel(QStringLiteral("Pattern"), tsXLSFill), 1, 0);
    fill->addWidget(cbPattern, 1, 1);
    fill->addWidget(new QLabel(QStringLiteral("Pattern color"), tsXLSFill), 2, 0);
    fill->addWidget(sbuFillForeground, 2, 1, Qt::AlignLeft);
    fill->setRowStretch(3, 1);
    fill->setColumnStretch(2, 1);
    colorButton(sbuFillBackground, pbFillBackground, [this] {
        if (!CurrentXLSItem)
            return;
        const TxlsColor chosen = ChooseColor(CurrentXLSItem->Format()->Fill()->Background);
        edit([chosen](TxlsFormat &F) { F.Fill()->Background = chosen; });
        cbPattern->update();
        // Read after the edit, so the test sees the new colour. The reference is to the fill of
        // the current item, not to a copy.
        const TxlsFill &f = *CurrentXLSItem->Format()->Fill();
        // A coloured background shows only through a pattern.
        if (f.Background != clrWhite && f.Pattern == ptNone) {
            // The pattern list still shows "None" at this point, so SelectionChanged reloads the
            // controls from the changed format.
            edit([](TxlsFormat &F) { F.Fill()->Pattern = ptSolid; });
            SelectionChanged(ActiveList());
        }
    });
    connect(cbPattern, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (m_showing || Index < 0 || !CurrentXLSItem)
            return;
        edit([Index](TxlsFormat &F) { F.Fill()->Pattern = TxlsPattern(Index); });
        // The counterpart of the rule for the background button: taking the pattern away also
        // makes the background white. A red solid fill set to "None" thus becomes white without a
        // pattern, and the controls are loaded again to show it.
        if (Index == ptNone && CurrentXLSItem && CurrentXLSItem->Format()->Fill()->Background != clrWhite) {
            edit([](TxlsFormat &F) { F.Fill()->Background = clrWhite; });
            SelectionChanged(ActiveList());
        }
    });
    colorButton(sbuFillForeground, pbFillForeground, [this] {
        if (!CurrentXLSItem)
            return;
        const TxlsColor chosen = ChooseColor(CurrentXLSItem->Format()->Fill()->Foreground);
        edit([chosen](TxlsFormat &F) { F.Fill()->Foreground = chosen; });
        cbPattern->update();
    });

    // Aggregate
    tsXLSAggregate = page("tsXLSAggregate", QStringLiteral("&Aggregate"));
    auto *aggregate = new QVBoxLayout(tsXLSAggregate);
    rgXLSFunction = new TRadioGroup(tsXLSAggregate);
    rgXLSFunction->setObjectName(QStringLiteral("rgXLSFunction"));
    rgXLSFunction->setTitle(QStringLiteral("Function"));
    // The order must match the values of TxlsAggregate, because the index is cast to it directly
    // and shown again the same way.
    rgXLSFunction->SetItems({QStringLiteral("None"), QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"),
                             QStringLiteral("MAX")});
    aggregate->addWidget(rgXLSFunction);
    aggregate->addStretch();
    connect(rgXLSFunction, &TRadioGroup::ItemIndexChanged, this, [this](int Index) {
        if (m_showing || Index < 0)
            return;
        // Only a field format has an aggregate, so the cast skips other kinds of format. The false
        // at the end leaves out the repaint of the samples.
        edit(
            [Index](TxlsFormat &F) {
                if (auto *field = dynamic_cast<TxlsFieldFormat *>(&F))
                    field->Aggregate = TxlsAggregate(Index);
            },
            false);
    });

    laXLSSampleCell = new QLabel(QStringLiteral("  Sample Cell"), Parent);
    laXLSSampleCell->setObjectName(QStringLiteral("laXLSSampleCell"));
    layout->addWidget(laXLSSampleCell);
    pbXLSCell = new TZorbexPaintBox(Parent);
    pbXLSCell->setObjectName(QStringLiteral("pbXLSCell"));
    pbXLSCell->setFixedSize(280, 82);
    // Draws from the format at paint time, like the colour bars, and shows an empty white cell
    // when there is no format.
    pbXLSCell->OnPaint = [this](QPainter &P, const QRect &R) {
        if (const TxlsFormat *f = shownFormat())
            DrawXlsFormatSample(P, R, *f);
        else
            P.fillRect(R, Qt::white);
    };
    layout->addWidget(pbXLSCell, 0, Qt::AlignHCenter);
    auto *resets = new QHBoxLayout;
    sbuXLSResetItem = new TsohoSpeedButton(Parent);
    sbuXLSResetItem->setObjectName(QStringLiteral("sbuXLSResetItem"));
    sbuXLSResetItem->SetCaption(resetItemText());
    sbuXLSResetItem->setFixedSize(110, 24);
    sbuXLSResetAll = new TsohoSpeedButton(Parent);
    sbuXLSResetAll->setObjectName(QStringLiteral("sbuXLSResetAll"));
    sbuXLSResetAll->SetCaption(QStringLiteral("Reset All"));
    sbuXLSResetAll->setFixedSize(110, 24);
    resets->addStretch();
    resets->addWidget(sbuXLSResetItem);
    resets->addWidget(sbuXLSResetAll);
    resets->addStretch();
    layout->addLayout(resets);
    connect(sbuXLSResetItem, &TsohoSpeedButton::clicked, this, [this] { ResetItemClick(); });
    connect(sbuXLSResetAll, &TsohoSpeedButton::clicked, this, [this] { ResetAllClick(); });
}

// ---- items ----

TZorbexListItem *TExportXLSPage::AddItem(QTreeWidget *List, const QString &Caption, int ImageIndex,
                                         std::unique_ptr<TxlsFormat> Format)
{
    // The format moves into the item and the item belongs to the list from the next line on. The
    // returned pointer is only borrowed and dies with the row.
    auto *item = new TZorbexListItem(Caption, ImageIndex, std::move(Format));
    List->addTopLevelItem(item);
    // One more style can make saving or moving possible, so the tool buttons are worked out again.
    if (List == lstXLSStyles)
        updateStyleButtons();
    return item;
}

TZorbexListItem *TExportXLSPage::Item(QTreeWidget *List, int Index)
{
    // The cast holds because rows are put into these lists through AddItem alone. An index outside
    // the list gives null, which MoveStyleClick uses to detect the ends.
    return List ? static_cast<TZorbexListItem *>(List->topLevelItem(Index)) : nullptr;
}

QTreeWidget *TExportXLSPage::ActiveList() const
{
    // The numbers follow the order in which buildLeft adds the tabs. With no current tab the
    // result is null, and callers have to allow for that.
    switch (pcXLSFormats->currentIndex()) {
    case 0:
        return lstXLSFields;
    case 1:
        return lstXLSOptions;
    case 2:
        return lstXLSStyles;
    default:
        return nullptr;
    }
}

QList<TZorbexListItem *> TExportXLSPage::selectedItems() const
{
    // Collected row by row so that the result runs from top to bottom, an order QTreeWidget does
    // not promise for its own selection list. Callers can therefore treat first() as the topmost
    // selected item.
    QList<TZorbexListItem *> items;
    QTreeWidget *list = ActiveList();
    if (!list)
        return items;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            items.append(Item(list, i));
    return items;
}

TxlsFormat *TExportXLSPage::shownFormat() const
{
    // A single selected item wins over CurrentXLSItem, so a repaint is right even before
    // SelectionChanged has caught up. With several selected, the samples show the current one.
    const QList<TZorbexListItem *> selected = selectedItems();
    if (selected.size() == 1)
        return selected.first()->Format();
    return CurrentXLSItem ? CurrentXLSItem->Format() : nullptr;
}

TxlsBorder &TExportXLSPage::border(TxlsFormat &Format, int Side)
{
    // The result refers into Format itself, so writing to it changes the format, and it is valid
    // only as long as the format lives. Any side other than 0, 1 or 2 means right.
    TxlsBorders &b = *Format.Borders();
    switch (Side) {
    case 0:
        return b.Top;
    case 1:
        return b.Bottom;
    case 2:
        return b.Left;
    default:
        return b.Right;
    }
}

void TExportXLSPage::ResetXLSItem(TZorbexListItem *Item)
{
    if (!Item || !Item->Format())
        return;
    // The item with this caption, in any letter case, has bold text as its default, so it is reset
    // by a function of its own.
    if (Item->Caption().compare(QLatin1String("CAPTION"), Qt::CaseInsensitive) == 0)
        ResetFormatBold(*Item->Format());
    else
        Item->Format()->SetDefault();
}

void TExportXLSPage::ResetXLSItems()
{
    // Covers all three lists and asks nothing, whereas ResetAllClick handles only the list in
    // front and asks first.
    for (QTreeWidget *list : {lstXLSFields, lstXLSOptions, lstXLSStyles})
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            ResetXLSItem(Item(list, i));
    repaintSamples();
}

void TExportXLSPage::MarkXLSFields(const QStringList &IncludedFields)
{
    // Field names are compared without regard to case, and the first match from the top is taken.
    // Null means that the name is not in the list.
    auto find = [this](const QString &Name) -> TZorbexListItem * {
        for (int i = 0; i < lstXLSFields->topLevelItemCount(); ++i)
            if (Item(lstXLSFields, i)->Caption().compare(Name, Qt::CaseInsensitive) == 0)
                return Item(lstXLSFields, i);
        return nullptr;
    };
    // An empty list stands for "no restriction": every field is marked as exported and the order
    // stays as it is.
    if (IncludedFields.isEmpty()) {
        for (int i = 0; i < lstXLSFields->topLevelItemCount(); ++i)
            Item(lstXLSFields, i)->SetImageIndex(imgExported);
        return;
    }
    // Included fields are moved to the front in the order given. With A, B, C, D in the list and
    // C, A included, C goes to row 0 and A to row 1, giving C, A, B, D.
    for (int k = 0; k < IncludedFields.size(); ++k)
        if (TZorbexListItem *item = find(IncludedFields.at(k))) {
            item->SetImageIndex(imgExported);
            MoveListItem(item, k);
        }
    // A second pass marks the rest, here B and D. Their own order is kept behind the included
    // ones.
    for (int i = 0; i < lstXLSFields->topLevelItemCount(); ++i) {
        TZorbexListItem *item = Item(lstXLSFields, i);
        if (!IncludedFields.contains(item->Caption(), Qt::CaseInsensitive))
            item->SetImageIndex(imgNotExported);
    }
    // Rows may have moved, and showSelection depends on row numbers, so the controls are brought
    // up to date. For a list that is not in front this can wait until its tab is opened.
    if (ActiveList() == lstXLSFields)
        SelectionChanged(lstXLSFields);
}

// ---- showing ----

void TExportXLSPage::SelectionChanged(QTreeWidget *List)
{
    // Done ahead of the checks below, because the tool buttons depend only on the styles list and
    // have to be right even while m_showing is up.
    if (List == lstXLSStyles)
        updateStyleButtons();
    if (m_showing || !List || List != ActiveList())
        return;
    // Select A, then add B: A stays current. Take A out of the selection and B becomes current,
    // being the first one left. With nothing selected there is no current item and edits have no
    // target.
    const QList<TZorbexListItem *> selected = selectedItems();
    if (selected.isEmpty())
        CurrentXLSItem = nullptr;
    else if (selected.size() == 1)
        CurrentXLSItem = selected.first();
    else if (!CurrentXLSItem || !selected.contains(CurrentXLSItem))
        // The item edited stays among those selected, so edits reach only selected items.
        CurrentXLSItem = selected.first();
    // Both show functions use CurrentXLSItem without a check, which is sound only because it has
    // just been set from a selection that is not empty.
    if (selected.size() == 1)
        showOne();
    else if (selected.size() > 1)
        showSelection();
    else
        repaintSamples();
}

namespace {

void setGroup(std::initializer_list<std::pair<TsohoSpeedButton *, bool>> Buttons)
{
    // Release first, then press, so a group without all-up never refuses.
    for (const auto &[b, down] : Buttons)
        if (!down)
            b->SetDown(false);
    for (const auto &[b, down] : Buttons)
        if (down)
            b->SetDown(true);
}

} // namespace

void TExportXLSPage::showStyleButtons(const TxlsFormat &Format)
{
    // With several items selected this gets the current item's format, so the buttons show that
    // item even where others differ. The drop-down lists go blank in that case.
    const TxlsFont &font = *Format.Font();
    sbuFontBold->SetDown(font.Style.contains(xfsBold));
    sbuFontItalic->SetDown(font.Style.contains(xfsItalic));
    sbuFontStrikeOut->SetDown(font.Style.contains(xfsStrikeOut));
    setGroup({{sbuUnderlineSingle, font.Underline == fulSingle},
              {sbuUnderlineSingleAccounting, font.Underline == fulSingleAccounting},
              {sbuUnderlineDouble, font.Underline == fulDouble},
              {sbuUnderlineDoubleAccounting, font.Underline == fulDoubleAccounting}});
    const TxlsAlignment &a = *Format.Alignment();
    setGroup({{sbuHorizontalLeft, a.Horizontal == halLeft},
              {sbuHorizontalCenter, a.Horizontal == halCenter},
              {sbuHorizontalRight, a.Horizontal == halRight},
              {sbuHorizontalFill, a.Horizontal == halFill}});
    setGroup({{sbuVerticalTop, a.Vertical == valTop},
              {sbuVerticalCenter, a.Vertical == valCenter},
              {sbuVerticalBottom, a.Vertical == valBottom}});
}

int TExportXLSPage::fontEntry(const QString &Name)
{
    // Returns the row of a font name, adding the name if it is missing, so a format made on
    // another machine can still show its font. A blank name gives -1, which clears the list.
    if (Name.trimmed().isEmpty())
        return -1;
    // This match ignores letter case, so "arial" finds "Arial" and no second entry is made.
    const int found = cbXLSFont->findText(Name, Qt::MatchFixedString);
    if (found >= 0)
        return found;
    // Before the first name that sorts after it.
    int at = 0;
    // The list is kept in alphabetical order: "Arial" put into "Abel", "Courier" stops at index 1,
    // in front of "Courier".
    while (at < cbXLSFont->count() && cbXLSFont->itemText(at).compare(Name, Qt::CaseInsensitive) < 0)
        ++at;
    // Inserting a row can shift the current index or select the new row. The signal from that must
    // not reach the font handler, which would write a name into the formats.
    const QSignalBlocker quiet(cbXLSFont);
    cbXLSFont->insertItem(at, Name);
    return at;
}

void TExportXLSPage::showOne()
{
    // The rollback puts the former value back however the function ends, so calls may nest without
    // lowering the flag too early.
    QScopedValueRollback<bool> guard(m_showing, true);
    sbuXLSResetItem->SetCaption(resetItemText());
    const TxlsFormat &f = *CurrentXLSItem->Format();
    const TxlsFont &font = *f.Font();
    cbXLSFont->setCurrentIndex(fontEntry(font.Name));
    // The box is editable, so a size that is not among the offered ones, such as 13, is still
    // displayed.
    cbXLSFontSize->setCurrentText(QString::number(font.Size));
    showStyleButtons(f);
    for (int side = 0; side < 4; ++side) {
        // The style value doubles as the row number, so no lookup is needed.
        const int style = border(const_cast<TxlsFormat &>(f), side).Style;
        sbuBorder[side]->SetDown(style != bstNone);
        cbBorder[side]->setCurrentIndex(style);
    }
    cbPattern->setCurrentIndex(f.Fill()->Pattern);
    // One field alone can always take an aggregate.
    const TxlsFieldFormat *field = ActiveList() == lstXLSFields ? CurrentXLSItem->FieldFormat() : nullptr;
    rgXLSFunction->setEnabled(field != nullptr);
    // Index -1 leaves no radio button chosen, which together with the disabled group says that the
    // item has no aggregate.
    rgXLSFunction->SetItemIndex(field ? int(field->Aggregate) : -1);
    repaintSamples();
}

void TExportXLSPage::showSelection()
{
    QScopedValueRollback<bool> guard(m_showing, true);
    sbuXLSResetItem->SetCaption(
        GetLocalizedMessage(QStringLiteral("sExportExcelResetSelected"), QStringLiteral("Reset Selected")));
    const QList<TZorbexListItem *> selected = selectedItems();
    const TxlsFormat &cur = *CurrentXLSItem->Format();
    // Compares each selected item with the current one. Sizes 10, 10 and 12 do not agree, so the
    // size box is emptied instead of showing a value that holds for only some of them.
    auto allAgree = [&](const std::function<bool(const TxlsFormat &)> &Same) {
        for (TZorbexListItem *item : selected)
            if (!Same(*item->Format()))
                return false;
        return true;
    };
    const bool sameName = allAgree([&](const TxlsFormat &F) {
        return F.Font()->Name.compare(cur.Font()->Name, Qt::CaseInsensitive) == 0;
    });
    cbXLSFont->setCurrentIndex(sameName ? fontEntry(cur.Font()->Name) : -1);
    const bool sameSize = allAgree([&](const TxlsFormat &F) { return F.Font()->Size == cur.Font()->Size; });
    // The empty text goes in while m_showing is up. Otherwise the size handler would take it for
    // bad input and set every selected item to 10.
    cbXLSFontSize->setCurrentText(sameSize ? QString::number(cur.Font()->Size) : QString());
    showStyleButtons(cur);
    for (int side = 0; side < 4; ++side) {
        const TxlsBorderStyle style = border(const_cast<TxlsFormat &>(cur), side).Style;
        sbuBorder[side]->SetDown(style != bstNone);
        const bool same = allAgree([&](const TxlsFormat &F) { return border(const_cast<TxlsFormat &>(F), side).Style == style; });
        cbBorder[side]->setCurrentIndex(same ? int(style) : -1);
    }
    const bool samePattern = allAgree([&](const TxlsFormat &F) { return F.Fill()->Pattern == cur.Fill()->Pattern; });
    cbPattern->setCurrentIndex(samePattern ? int(cur.Fill()->Pattern) : -1);

    QTreeWidget *list = ActiveList();
    bool fromFourth = true;
    // Despite its name the flag asks for row index 4 or more, which is the fifth row on. Rows 4
    // and 5 together allow an aggregate; rows 3 and 5 do not. One row outside the range switches
    // the group off for the whole selection.
    for (TZorbexListItem *item : selected)
        fromFourth = fromFourth && list->indexOfTopLevelItem(item) >= 4 && item->FieldFormat();
    rgXLSFunction->setEnabled(fromFourth);
    int aggregate = -1;
    if (fromFourth) {
        // Once fromFourth holds, every selected item has a field format, so the loop below can
        // read it unchecked. A single item that differs turns the result into -1, and it stays so.
        aggregate = CurrentXLSItem->FieldFormat() ? int(CurrentXLSItem->FieldFormat()->Aggregate) : -1;
        for (TZorbexListItem *item : selected)
            if (int(item->FieldFormat()->Aggregate) != aggregate)
                aggregate = -1;
    }
    rgXLSFunction->SetItemIndex(aggregate);
    repaintSamples();
}

void TExportXLSPage::repaintSamples()
{
    // These are the widgets that read the shown format while painting. A new one of that kind has
    // to be listed here, or it keeps its old picture after an edit. update only schedules the
    // painting, so repeated calls cost little.
    for (QWidget *w : std::initializer_list<QWidget *>{pbFontColor, pbBorder[0], pbBorder[1], pbBorder[2], pbBorder[3],
                                                       pbFillBackground, pbFillForeground, pbXLSCell, cbBorder[0],
                                                       cbBorder[1], cbBorder[2], cbBorder[3], cbPattern})
        w->update();
}

// ---- editing ----

void TExportXLSPage::edit(const std::function<void(TxlsFormat &Format)> &Change, bool RepaintSample)
{
    // Change runs once for each selected item, so it has to set a fixed value and not toggle or
    // count. The current item comes first and is skipped in the loop, which keeps it from being
    // changed twice.
    const QList<TZorbexListItem *> selected = selectedItems();
    if (!ActiveList() || selected.isEmpty() || !CurrentXLSItem || !CurrentXLSItem->Format())
        return;
    Change(*CurrentXLSItem->Format());
    for (TZorbexListItem *item : selected)
        if (item != CurrentXLSItem && item->Format())
            Change(*item->Format());
    if (RepaintSample)
        repaintSamples();
}

void TExportXLSPage::borderButtonClick(int Side)
{
    if (!ActiveList() || selectedItems().isEmpty())
        return;
    {
        // Moving the list would otherwise call borderListChange through its signal, and the call
        // at the end would run it a second time.
        QScopedValueRollback<bool> guard(m_showing, true);
        // Pressing the button while the list is at 0 chooses style 1; releasing it goes back to 0.
        cbBorder[Side]->setCurrentIndex(sbuBorder[Side]->Down() && cbBorder[Side]->currentIndex() == 0 ? 1 : 0);
    }
    borderListChange(Side);
}

void TExportXLSPage::borderListChange(int Side)
{
    if (!ActiveList() || selectedItems().isEmpty())
        return;
    // Both ways of changing a border end here, which keeps button and list in step. At -1 the
    // selected items have different styles, so the button is released and no format is touched.
    const int style = cbBorder[Side]->currentIndex();
    sbuBorder[Side]->SetDown(style > 0);
    if (style >= 0)
        edit([Side, style](TxlsFormat &F) { border(F, Side).Style = TxlsBorderStyle(style); });
}

void TExportXLSPage::ResetItemClick()
{
    if (!ActiveList() || selectedItems().isEmpty() || !CurrentXLSItem)
        return;
    ResetXLSItem(CurrentXLSItem);
    for (TZorbexListItem *item : selectedItems())
        if (item != CurrentXLSItem)
            ResetXLSItem(item);
    // The selection is the same as before but the formats are not, so no signal comes and the
    // controls have to be reloaded by hand.
    SelectionChanged(ActiveList());
}

void TExportXLSPage::ResetAllClick()
{
    QTreeWidget *list = ActiveList();
    // Checked before the question is asked, so the user never has to confirm a reset that would do
    // nothing.
    if (!list || list->topLevelItemCount() == 0 || selectedItems().isEmpty())
        return;
    if (!ConfirmResetAll())
        return;
    // Goes through every row of the list in front, selected or not. The other two lists keep their
    // formats.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        ResetXLSItem(Item(list, i));
    SelectionChanged(list);
}

void TExportXLSPage::ShowPage()
{
    QTreeWidget *list = ActiveList();
    if (!list || list->topLevelItemCount() == 0)
        return;
    const QList<TZorbexListItem *> selected = selectedItems();
    // Keeps an existing selection and falls back to the first row, so the controls have something
    // to show whenever the list is not empty.
    TZorbexListItem *item = selected.isEmpty() ? Item(list, 0) : selected.first();
    list->setFocus();
    // NoUpdate moves the keyboard position without touching the selection. The default would
    // reduce several selected fields to this one.
    list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(true);
    // If the item was selected already, the line above sends no signal, so the controls are filled
    // by a direct call.
    SelectionChanged(list);
}

void TExportXLSPage::FormatsTabChanged()
{
    // Aggregates are a matter for fields only, so the tab is hidden for the other lists. Its
    // position is looked up and not written as a number, so tabs can be added before it.
    pcXLSDataFormat->setTabVisible(pcXLSDataFormat->indexOf(tsXLSAggregate), ActiveList() == lstXLSFields);
    // The old item belongs to the list just left. SelectionChanged picks a new one from the
    // selection that the list now in front has kept.
    CurrentXLSItem = nullptr;
    SelectionChanged(ActiveList());
}

// ---- strip styles ----

void TExportXLSPage::selectItem(QTreeWidget *List, TZorbexListItem *Item)
{
    // The old selection is dropped first so that exactly one item ends up selected. A null item is
    // allowed and just clears the list.
    List->clearSelection();
    if (!Item)
        return;
    List->setCurrentItem(Item);
    Item->setSelected(true);
    List->setFocus();
}

void TExportXLSPage::updateStyleButtons()
{
    const int count = lstXLSStyles->topLevelItemCount();
    const QList<QTreeWidgetItem *> selected = lstXLSStyles->selectedItems();
    // Asks the styles list itself and not ActiveList, so the result is right on any tab. With
    // three styles and the first selected, Up is disabled and Down enabled; with nothing selected
    // the index is -1 and both are disabled.
    const int index = selected.isEmpty() ? -1 : lstXLSStyles->indexOfTopLevelItem(selected.first());
    tbtDelXLSStyle->setEnabled(index >= 0);
    tbtUpXLSStyle->setEnabled(index > 0 && count > 1);
    tbtDownXLSStyle->setEnabled(index >= 0 && count > 1 && index < count - 1);
    tbtSaveXLSStyle->setEnabled(count > 0);
}

void TExportXLSPage::renumberStyles()
{
    // Captions follow the position, counted from 1, so after ITEM_2 of three is deleted the former
    // ITEM_3 becomes ITEM_2.
    for (int i = 0; i < lstXLSStyles->topLevelItemCount(); ++i)
        Item(lstXLSStyles, i)->SetCaption(QStringLiteral("ITEM_%1").arg(i + 1));
}

void TExportXLSPage::AddStyleClick()
{
    const int number = lstXLSStyles->topLevelItemCount() + 1;
    // A new strip style starts with a fresh format of the same class as the fields. It goes to the
    // end of the list, so its number is the old count plus one.
    TZorbexListItem *item =
        AddItem(lstXLSStyles, QStringLiteral("ITEM_%1").arg(number), imgStyle, std::make_unique<TxlsFieldFormat>());
    selectItem(lstXLSStyles, item);
    updateStyleButtons();
}

void TExportXLSPage::DelStyleClick()
{
    const QList<QTreeWidgetItem *> selected = lstXLSStyles->selectedItems();
    if (selected.isEmpty())
        return;
    // The position has to be noted before the row is deleted, because it decides which row is
    // selected afterwards.
    const int index = lstXLSStyles->indexOfTopLevelItem(selected.first());
    // Cleared before the delete, otherwise CurrentXLSItem would point to freed memory as soon as a
    // repaint or an edit used it.
    if (CurrentXLSItem == selected.first())
        CurrentXLSItem = nullptr;
    {
        // Removing a row can send selection signals. With the flag up they only refresh the tool
        // buttons and load no format in the middle of the removal.
        QScopedValueRollback<bool> guard(m_showing, true);
        // Deleting a tree item also takes it out of its list, so no separate removal is needed.
        delete selected.first();
    }
    renumberStyles();
    const int count = lstXLSStyles->topLevelItemCount();
    // Selects the row that moved into the gap, or the new last row. Deleting index 2 of three
    // gives min(2, 1) = 1; deleting index 0 keeps 0.
    if (count > 0)
        selectItem(lstXLSStyles, Item(lstXLSStyles, std::min(index, count - 1)));
    else
        SelectionChanged(lstXLSStyles);
    updateStyleButtons();
}

void TExportXLSPage::MoveStyleClick(int Step)
{
    const QList<QTreeWidgetItem *> selected = lstXLSStyles->selectedItems();
    if (selected.isEmpty())
        return;
    const int index = lstXLSStyles->indexOfTopLevelItem(selected.first());
    TZorbexListItem *item = Item(lstXLSStyles, index);
    // Step is -1 for up and 1 for down. Past either end this is null, and the move is dropped.
    TZorbexListItem *neighbour = Item(lstXLSStyles, index + Step);
    if (!item || !neighbour)
        return;
    // Only the formats change places; rows and captions stay, so the numbering remains in order
    // without renumberStyles. Both items are without a format for a moment, so nothing that reads
    // them may run between these three lines.
    std::unique_ptr<TxlsFormat> format = item->TakeFormat();
    item->SetFormat(neighbour->TakeFormat());
    neighbour->SetFormat(std::move(format));
    // The selection follows the format to its new row, so pressing the same button again moves the
    // same style further.
    selectItem(lstXLSStyles, neighbour);
    SelectionChanged(lstXLSStyles);
}

void TExportXLSPage::SaveStyleClick()
{
    if (lstXLSStyles->topLevelItemCount() == 0)
        return;
    const QString fileName = ChooseStyleFile(this, true);
    if (fileName.isEmpty())
        return;
    // The pointers are borrowed from the items and stay valid because the list is not changed
    // before the save is done. Only the formats are handed over, in row order, without the
    // captions.
    std::vector<const TxlsFormat *> styles;
    for (int i = 0; i < lstXLSStyles->topLevelItemCount(); ++i)
        styles.push_back(Item(lstXLSStyles, i)->Format());
    SaveXLSStyleFile(fileName, styles);
}

void TExportXLSPage::LoadStyleClick()
{
    const QString fileName = ChooseStyleFile(this, false);
    if (fileName.isEmpty())
        return;
    // Read first: a file that is refused leaves the list as it was.
    std::vector<TxlsStyleItem> styles = LoadXLSStyleFile(fileName);
    // The rows are about to be freed, so a current item from this list has to be forgotten first.
    // One from another list stays valid and is kept.
    if (CurrentXLSItem && CurrentXLSItem->treeWidget() == lstXLSStyles)
        CurrentXLSItem = nullptr;
    {
        // Keeps the selection signals sent while the list is emptied from loading controls out of
        // rows that are going away.
        QScopedValueRollback<bool> guard(m_showing, true);
        lstXLSStyles->clear();
    }
    // Each format is moved from the loaded vector into its new item. Captions are taken as loaded
    // and stay until a deletion renumbers the list.
    for (TxlsStyleItem &style : styles)
        AddItem(lstXLSStyles, style.Caption, imgStyle, std::move(style.Format));
    // The first style is selected so that the controls show something at once. With an empty file
    // no item is left to select, so SelectionChanged is called directly to clear the samples.
    if (lstXLSStyles->topLevelItemCount() > 0)
        selectItem(lstXLSStyles, Item(lstXLSStyles, 0));
    else
        SelectionChanged(lstXLSStyles);
    updateStyleButtons();
}
