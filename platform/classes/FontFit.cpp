#include "platform/classes/FontFit.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <climits>
#include <map>
#include <vector>

namespace {

// A control that another control places beside itself (an edit's side button) carries this
// property set to true: the fit leaves it where its owner puts it.
constexpr char kFollows[] = "FontFitFollows";

// The size a caption's text takes in the control's font: its lines, '&' marking the accelerator
// where the control shows it so.
QSize textSize(const QWidget *Control, const QString &Text, bool Mnemonic = true)
{
    return Control->fontMetrics().size(Mnemonic ? Qt::TextShowMnemonic : 0, Text);
}

// A picture beside a caption takes its width and a small gap.
QSize withIcon(QSize Text, const QIcon &Icon, const QSize &IconSize)
{
    if (Icon.isNull())
        return Text;
    return {Text.width() + IconSize.width() + 4, std::max(Text.height(), IconSize.height())};
}

QStyleOptionButton buttonOption(const QAbstractButton *Button)
{
    QStyleOptionButton option;
    option.initFrom(Button);
    option.text = Button->text();
    option.icon = Button->icon();
    option.iconSize = Button->iconSize();
    if (const auto *push = qobject_cast<const QPushButton *>(Button)) {
        if (push->isFlat())
            option.features |= QStyleOptionButton::Flat;
        if (push->menu())
            option.features |= QStyleOptionButton::HasMenu;
        if (push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault())
            option.features |= QStyleOptionButton::DefaultButton;
    }
    return option;
}

TCaptionRoom buttonRoom(const QAbstractButton *Button)
{
    if (Button->text().isEmpty())
        return {};
    if (const auto *tool = qobject_cast<const QToolButton *>(Button)) {
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return {};
        QSize text = textSize(Button, Button->text());
        if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            text = withIcon(text, tool->icon(), tool->iconSize());
        else if (tool->toolButtonStyle() == Qt::ToolButtonTextUnderIcon && !tool->icon().isNull())
            text = {std::max(text.width(), tool->iconSize().width()), text.height() + tool->iconSize().height()};
        // The label is drawn inside the button's frame, left of a menu arrow of its own.
        const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tool);
        QRect room = tool->rect().adjusted(frame, frame, -frame, -frame);
        if (tool->popupMode() == QToolButton::MenuButtonPopup)
            room.setRight(room.right() - tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, tool));
        return {text, room};
    }
    const QStyleOptionButton option = buttonOption(Button);
    QStyle::SubElement room = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox *>(Button))
        room = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(Button))
        room = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton *>(Button))
        return {};
    QSize text = withIcon(textSize(Button, Button->text()), option.icon, option.iconSize);
    if (option.features & QStyleOptionButton::HasMenu)
        text.rwidth() += Button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, Button);
    return {text, Button->style()->subElementRect(room, &option, Button)};
}

TCaptionRoom labelRoom(const QLabel *Label)
{
    const QString text = Label->text();
    if (text.isEmpty() || !Label->pixmap().isNull())
        return {};
    const int margin = Label->margin();
    QRect room = Label->contentsRect().adjusted(margin, margin, -margin, -margin);
    int indent = Label->indent();
    if (indent < 0 && Label->frameWidth() > 0)
        indent = Label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        if (Label->alignment() & Qt::AlignLeft)
            room.setLeft(room.left() + indent);
        else if (Label->alignment() & Qt::AlignRight)
            room.setRight(room.right() - indent);
    }
    const bool rich = Label->textFormat() == Qt::RichText
                      || (Label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(Label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (Label->wordWrap())
            document.setTextWidth(room.width());
        else
            document.setTextWidth(document.idealWidth());
        return {document.size().toSize(), room};
    }
    // The accelerator is shown only with a buddy to hand the focus to.
    const int mnemonic = Label->buddy() ? Qt::TextShowMnemonic : 0;
    if (Label->wordWrap())
        return {Label->fontMetrics()
                    .boundingRect(QRect(0, 0, std::max(1, room.width()), 1 << 20), Qt::TextWordWrap | mnemonic, text)
                    .size(),
                room};
    return {Label->fontMetrics().size(mnemonic, text), room};
}

TCaptionRoom groupBoxRoom(const QGroupBox *Box)
{
    if (Box->title().isEmpty())
        return {};
    QStyleOptionGroupBox option;
    option.initFrom(Box);
    option.text = Box->title();
    option.lineWidth = 1;
    option.textAlignment = Box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (Box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (Box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    QRect title = Box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, Box);
    if (Box->isCheckable())
        title |= Box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, Box);
    // The title may take the box's width less the margin it keeps on its left, on both sides;
    // its height is the style's business.
    const int margin = std::max(0, title.left());
    return {QSize(title.width(), 0), QRect(margin, 0, Box->width() - 2 * margin, Box->height())};
}

bool horizontal(QTabBar::Shape Shape)
{
    return Shape == QTabBar::RoundedNorth || Shape == QTabBar::RoundedSouth || Shape == QTabBar::TriangularNorth
           || Shape == QTabBar::TriangularSouth;
}

// A tab row: all its tabs whole against the width its widget gives it.
TCaptionRoom tabRowRoom(const QTabBar *Bar, int Width)
{
    if (Bar->count() == 0 || !horizontal(Bar->shape()))
        return {};
    return {QSize(Bar->sizeHint().width(), 0), QRect(0, 0, Width, Bar->height())};
}

TCaptionRoom tabWidgetRoom(const QTabWidget *Tabs)
{
    const QTabBar *bar = Tabs->tabBar();
    if (!bar || bar->isHidden())
        return {};
    int width = Tabs->width() - 2;
    for (Qt::Corner corner : {Qt::TopLeftCorner, Qt::TopRightCorner})
        if (const QWidget *w = Tabs->cornerWidget(corner); w && !w->isHidden())
            width -= w->sizeHint().width();
    return tabRowRoom(bar, width);
}

} // namespace

TCaptionRoom CaptionRoom(const QWidget *Control)
{
    if (const auto *own = dynamic_cast<const IFontFitCaption *>(Control)) {
        const QSize text = own->CaptionTextSize();
        return text.width() <= 0 ? TCaptionRoom{} : TCaptionRoom{text, own->CaptionRect()};
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(Control))
        return buttonRoom(button);
    if (const auto *label = qobject_cast<const QLabel *>(Control))
        return labelRoom(label);
    if (const auto *box = qobject_cast<const QGroupBox *>(Control))
        return groupBoxRoom(box);
    if (const auto *tabs = qobject_cast<const QTabWidget *>(Control))
        return tabWidgetRoom(tabs);
    if (const auto *bar = qobject_cast<const QTabBar *>(Control); bar && !qobject_cast<const QTabWidget *>(bar->parentWidget()))
        return tabRowRoom(bar, bar->width());
    return {};
}

QSize CaptionNeed(const QWidget *Control)
{
    const TCaptionRoom caption = CaptionRoom(Control);
    if (!caption.HasText())
        return {};
    // The control's frame around the room stays as it is; the room becomes the text's size.
    QSize need = Control->size() - caption.Room.size() + caption.Text;
    // A caption whose height is the style's (a tab row, a group box title) asks only for width:
    // its control's present height is no need (a page control would never shrink again).
    if (caption.Text.height() <= 0)
        need.setHeight(0);
    return need;
}

namespace {

// Edits show one line of text: at least the height their font asks for.
bool isLineEdit(const QWidget *W)
{
    return qobject_cast<const QLineEdit *>(W) || qobject_cast<const QComboBox *>(W)
           || qobject_cast<const QAbstractSpinBox *>(W);
}

// Controls whose inside is their own business.
bool isLeaf(const QWidget *W)
{
    if (W->property(FONT_FIT_KEEP).toBool() || dynamic_cast<const IFontFitCaption *>(W))
        return true;
    if (qobject_cast<const QScrollArea *>(W))
        return false;
    return qobject_cast<const QAbstractButton *>(W) || qobject_cast<const QLabel *>(W) || isLineEdit(W)
           || qobject_cast<const QAbstractScrollArea *>(W) || qobject_cast<const QTabBar *>(W)
           || qobject_cast<const QToolBar *>(W) || qobject_cast<const QMenuBar *>(W)
           || qobject_cast<const QStatusBar *>(W) || qobject_cast<const QProgressBar *>(W)
           || qobject_cast<const QAbstractSlider *>(W);
}

bool layoutHolds(const QLayout *Layout, const QWidget *W)
{
    for (int i = 0; i < Layout->count(); ++i) {
        QLayoutItem *item = Layout->itemAt(i);
        if (item->widget() == W)
            return true;
        if (item->layout() && layoutHolds(item->layout(), W))
            return true;
    }
    return false;
}

std::vector<QWidget *> childWidgets(const QWidget *W)
{
    std::vector<QWidget *> out;
    for (QObject *o : W->children())
        if (auto *c = qobject_cast<QWidget *>(o); c && !c->isWindow())
            out.push_back(c);
    return out;
}

QSize fitWidget(QWidget *W, bool Managed);

// A control's maximum size raised to Size where it is less; a fixed size stays fixed.
void raiseLimits(QWidget *C, const QSize &Size)
{
    const bool fixedWidth = C->minimumWidth() == C->maximumWidth();
    const bool fixedHeight = C->minimumHeight() == C->maximumHeight();
    if (Size.width() > C->maximumWidth()) {
        C->setMaximumWidth(Size.width());
        if (fixedWidth)
            C->setMinimumWidth(Size.width());
    }
    if (Size.height() > C->maximumHeight()) {
        C->setMaximumHeight(Size.height());
        if (fixedHeight)
            C->setMinimumHeight(Size.height());
    }
}

// A widget a layout places: its limits raised to what it needs.
void constrainManaged(QWidget *C, const QSize &Need, bool Placed)
{
    raiseLimits(C, Need);
    // A wrapping label's layout asks it for its height at the width it gives.
    if (const auto *label = qobject_cast<const QLabel *>(C); label && label->wordWrap())
        return;
    // Hand-placed panels, tab rows and captions whose hints ask for less than their texts. An
    // explicit minimum takes the place of the hint in a layout.
    if (!Placed && !CaptionNeed(C).isValid())
        return;
    const QSize hint = C->minimumSizeHint();
    if (Need.width() > (C->minimumWidth() > 0 ? C->minimumWidth() : hint.width()))
        C->setMinimumWidth(Need.width());
    if (Need.height() > (C->minimumHeight() > 0 ? C->minimumHeight() : hint.height()))
        C->setMinimumHeight(Need.height());
}

bool isPlacedContainer(const QWidget *W)
{
    if (isLeaf(W) || W->layout() || qobject_cast<const QTabWidget *>(W) || qobject_cast<const QSplitter *>(W)
        || qobject_cast<const QScrollArea *>(W))
        return false;
    const auto kids = childWidgets(W);
    return !kids.empty();
}

void invalidateLayouts(QLayout *Layout)
{
    Layout->invalidate();
    for (int i = 0; i < Layout->count(); ++i)
        if (QLayout *inner = Layout->itemAt(i)->layout())
            invalidateLayouts(inner);
}

// A control that grew tells only the outermost layout of its parent, and a hidden page tells
// nobody: the hints that the nested layouts and the layouts above keep are renewed here.
void refreshHints(QWidget *W)
{
    if (QLayout *layout = W->layout())
        invalidateLayouts(layout);
    W->updateGeometry();
}

// The children of a widget with a layout (or a splitter) fitted; the layout sizes them.
void fitManaged(QWidget *W)
{
    const QLayout *layout = W->layout();
    for (QWidget *c : childWidgets(W)) {
        if (!layout || layoutHolds(layout, c))
            constrainManaged(c, fitWidget(c, true), isPlacedContainer(c));
        else if (!c->isHidden() && !c->property(kFollows).toBool())
            c->resize(c->size().expandedTo(fitWidget(c, false)));
    }
}

// New positions of the designed lines (edges) along one axis: every gap between neighbouring
// lines kept, and every control's far edge at least its need away from its near edge.
struct Span {
    int from, to, need;
};
std::map<int, int> mapLines(std::vector<int> Lines, const std::vector<Span> &Spans)
{
    std::sort(Lines.begin(), Lines.end());
    Lines.erase(std::unique(Lines.begin(), Lines.end()), Lines.end());
    std::map<int, std::vector<const Span *>> ending;
    for (const Span &s : Spans)
        ending[s.to].push_back(&s);
    std::map<int, int> moved;
    int previous = 0;
    for (size_t i = 0; i < Lines.size(); ++i) {
        const int line = Lines[i];
        int at = i == 0 ? line : moved[Lines[i - 1]] + (line - previous);
        if (const auto e = ending.find(line); e != ending.end())
            for (const Span *s : e->second)
                at = std::max(at, moved[s->from] + s->need);
        moved[line] = at;
        previous = line;
    }
    return moved;
}

// A hand-placed container: its children moved and grown on its designed lines; answers the size
// it needs (its own designed edges moved likewise; a container that a layout sizes keeps the
// margins its layout gives it around its children).
QSize fitPlaced(QWidget *W, bool Managed)
{
    struct Item {
        QWidget *w;
        QRect r;
        QSize need;
    };
    std::vector<Item> items;
    for (QWidget *c : childWidgets(W)) {
        // A control never placed and never shown is not part of the design yet.
        if (c->isHidden() && !c->testAttribute(Qt::WA_Moved))
            continue;
        if (c->width() <= 0 || c->height() <= 0 || c->property(kFollows).toBool())
            continue;
        items.push_back({c, c->geometry(), fitWidget(c, false)});
    }
    if (items.empty())
        return W->size();
    std::vector<int> xs{0}, ys{0};
    std::vector<Span> hs, vs;
    int right = 0, bottom = 0, left = INT_MAX, top = INT_MAX;
    for (const Item &i : items) {
        xs.insert(xs.end(), {i.r.left(), i.r.left() + i.r.width()});
        ys.insert(ys.end(), {i.r.top(), i.r.top() + i.r.height()});
        hs.push_back({i.r.left(), i.r.left() + i.r.width(), std::max(i.need.width(), i.r.width())});
        vs.push_back({i.r.top(), i.r.top() + i.r.height(), std::max(i.need.height(), i.r.height())});
        right = std::max(right, i.r.left() + i.r.width());
        bottom = std::max(bottom, i.r.top() + i.r.height());
        left = std::min(left, i.r.left());
        top = std::min(top, i.r.top());
    }
    if (!Managed) {
        xs.push_back(W->width());
        ys.push_back(W->height());
    }
    const std::map<int, int> mx = mapLines(xs, hs);
    const std::map<int, int> my = mapLines(ys, vs);
    for (const Item &i : items) {
        const int x = mx.at(i.r.left()), y = my.at(i.r.top());
        const QRect r(x, y, mx.at(i.r.left() + i.r.width()) - x, my.at(i.r.top() + i.r.height()) - y);
        if (r == i.r)
            continue;
        // A control of a fixed designed size keeps it fixed, at its new size.
        raiseLimits(i.w, r.size());
        i.w->setGeometry(r);
    }
    if (Managed) {
        // The margin its layout left right of and below the children, where it has laid it out
        // already (a button row on the right keeps its small right margin, not its wide left
        // one); else the margin they leave on the left and top. Never more than that, so that a
        // container stretched by its window does not ask for its stretched size.
        const auto margin = [](int Near, int Far, int Size) {
            const int near = std::max(0, Near);
            return Size >= Far ? std::min(near, Size - Far) : near;
        };
        return {mx.at(right) + margin(left, right, W->width()), my.at(bottom) + margin(top, bottom, W->height())};
    }
    return {mx.at(W->width()), my.at(W->height())};
}

// Fits W's inside and answers the size W needs; W itself keeps its size: whoever places it grows
// it. A widget placed by hand needs at least its designed size; one that a layout places only
// what its contents ask for.
QSize fitWidget(QWidget *W, bool Managed)
{
    QSize need = Managed ? QSize(0, 0) : W->size();
    if (const QSize caption = CaptionNeed(W); caption.isValid())
        need = need.expandedTo(caption);
    else if (isLineEdit(W))
        need.setHeight(std::max(need.height(), W->minimumSizeHint().height()));
    if (auto *view = qobject_cast<QAbstractItemView *>(W))
        FitColumnCaptions(view);
    if (W->property(FONT_FIT_KEEP).toBool()) {
        // A composite arranges its parts again for their fonts as for a new size.
        QResizeEvent again(W->size(), W->size());
        QCoreApplication::sendEvent(W, &again);
    }
    if (isLeaf(W))
        return need;
    if (auto *area = qobject_cast<QScrollArea *>(W)) {
        if (QWidget *inside = area->widget()) {
            const QSize n = fitWidget(inside, area->widgetResizable());
            if (area->widgetResizable())
                inside->setMinimumSize(inside->minimumSize().expandedTo(n));
            else
                inside->resize(inside->size().expandedTo(n));
        }
        return need;
    }
    if (auto *tabs = qobject_cast<QTabWidget *>(W)) {
        if (auto *stack = tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
            fitWidget(stack, true);
        refreshHints(tabs);
        return need.expandedTo(tabs->minimumSizeHint());
    }
    if (W->layout() || qobject_cast<QSplitter *>(W)) {
        // Laid out first, so that the hand-placed containers it holds have their laid-out sizes.
        if (QLayout *layout = W->layout())
            layout->activate();
        fitManaged(W);
        refreshHints(W);
        return need.expandedTo(W->minimumSizeHint());
    }
    return need.expandedTo(fitPlaced(W, Managed));
}

} // namespace

int ColumnCaptionWidth(const QHeaderView *Header, int Logical)
{
    if (!Header->model())
        return 0;
    const QString text = Header->model()->headerData(Logical, Header->orientation(), Qt::DisplayRole).toString();
    if (text.isEmpty())
        return 0;
    QFont font = Header->font();
    if (const QVariant f = Header->model()->headerData(Logical, Header->orientation(), Qt::FontRole); f.isValid())
        font = f.value<QFont>();
    const int margin = Header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, Header);
    int width = QFontMetrics(font).horizontalAdvance(text) + 2 * margin;
    if (Header->isSortIndicatorShown() && Header->sortIndicatorSection() == Logical)
        width += Header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, Header) + margin;
    return width;
}

void FitColumnCaptions(QAbstractItemView *View)
{
    const auto *tree = qobject_cast<const QTreeView *>(View);
    const auto *table = qobject_cast<const QTableView *>(View);
    QHeaderView *header = tree ? tree->header() : table ? table->horizontalHeader() : nullptr;
    if (!header || header->isHidden() || !header->model())
        return;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionResizeMode(logical) == QHeaderView::Stretch
            || header->sectionResizeMode(logical) == QHeaderView::ResizeToContents)
            continue;
        const int need = ColumnCaptionWidth(header, logical);
        if (header->sectionSize(logical) < need)
            header->resizeSection(logical, need);
    }
}

QSize FitToFont(QWidget *Window)
{
    if (!Window)
        return {};
    auto *frame = qobject_cast<QMdiSubWindow *>(Window->parentWidget());
    // A form in a child window's frame at the size its frame gives it now (a frame resized while
    // hidden has not laid its form out yet): the frame grows by what the form lacks, no more.
    if (frame && frame->layout()) {
        frame->layout()->invalidate();
        frame->layout()->activate();
    }
    QSize need = fitWidget(Window, false);
    if (QLayout *layout = Window->layout()) {
        layout->activate();
        need = need.expandedTo(Window->minimumSizeHint());
    }
    const QSize target = Window->size().expandedTo(need);
    // A window laid out by Qt layouts never gets less than its texts need, whoever sizes it later
    // (a designed minimum below that, a child window's default bounds, a stored size).
    if (Window->layout() && Window->minimumSize() != Window->maximumSize()) {
        const QSize least = Window->minimumSizeHint();
        if (Window->isWindow() && (Window->minimumWidth() > 0 || Window->minimumHeight() > 0))
            Window->setMinimumSize(Window->minimumSize().expandedTo(least));
        if (frame) {
            QSize room = least + (frame->size() - Window->size());
            if (QMdiArea *area = frame->mdiArea())
                room = room.boundedTo(area->viewport()->size());
            frame->setMinimumSize(frame->minimumSize().expandedTo(room));
        }
    }
    if (target == Window->size())
        return target;
    // A form in a child window's frame grows its frame by as much.
    if (frame) {
        frame->resize(frame->size() + (target - Window->size()));
        return target;
    }
    if (!Window->isWindow())
        return target;
    if (Window->minimumSize() == Window->maximumSize())
        Window->setFixedSize(target);
    else
        Window->resize(target);
    return target;
}
