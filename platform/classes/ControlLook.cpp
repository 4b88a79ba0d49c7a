/*
 * Gives single widgets their own frame, button, tab and panel looks without subclassing them. A
 * setter stores the look as a dynamic property on the widget, puts the shared proxy style on it
 * and asks for a repaint. When Qt then draws or measures the widget, the style reads the property
 * back through the matching getter and paints that part itself, or hands the request to the base
 * style. The properties are the only state kept per widget, so one style object serves all of
 * them.
 */
#include "platform/classes/ControlLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVariant>
#include <QWidget>
#include <qdrawutil.h>

namespace ControlLook {
namespace {

// A null widget and a property that was never set both come out as the enumerator of value 0. Code
// that must tell an unset look from a stored one tests the property's isValid first.
template <class E>
E enumOf(const QWidget *w, const char *name)
{
    return w ? E(w->property(name).toInt()) : E(0);
}

// Null and unset both read as false.
bool flagOf(const QWidget *w, const char *name)
{
    return w && w->property(name).toBool();
}

// Two-pixel or one-pixel frames with a colour for the top and left edges and one for the bottom
// and right edges, drawn on the chosen edges only.
void edgeLines(QPainter *p, const QRect &r, const QColor &topLeft, const QColor &bottomRight, int edges)
{
    // The lines lie on the outermost pixels inside the rectangle. The bottom and right edges are
    // drawn last, so with all edges on they own the top right and bottom left corners.
    p->save();
    p->setPen(topLeft);
    if (edges & EdgeLeft)
        p->drawLine(r.topLeft(), r.bottomLeft());
    if (edges & EdgeTop)
        p->drawLine(r.topLeft(), r.topRight());
    p->setPen(bottomRight);
    if (edges & EdgeRight)
        p->drawLine(r.topRight(), r.bottomRight());
    if (edges & EdgeBottom)
        p->drawLine(r.bottomLeft(), r.bottomRight());
    p->restore();
}

// Gives the thickness that drawFrame paints, and the two must change together: one ring for Single
// and Flat, two for Thick and Sunken. The result -1 means the look has no width of its own and the
// caller should ask the base style.
int frameWidth(Frame look)
{
    switch (look) {
    case Frame::None:
        return 0;
    case Frame::Single:
    case Frame::Flat:
        return 1;
    case Frame::Thick:
    case Frame::Sunken:
        return 2;
    case Frame::Default:
        break;
    }
    return -1;
}

// Two-pixel looks are two one-pixel rings, the second inset by one on every side, also where an
// edge is left out. With only the bottom edge on a 100 by 20 rectangle, the outer line is 100
// pixels long at y 19 and the inner one 98 at y 18. The hot flag matters to Flat alone.
void drawFrame(QPainter *p, const QRect &r, const QPalette &pal, Frame look, int edges, bool hot)
{
    switch (look) {
    case Frame::Default:
    case Frame::None:
        return;
    case Frame::Single:
        edgeLines(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Dark), edges);
        return;
    case Frame::Thick:
        edgeLines(p, r, pal.color(QPalette::Shadow), pal.color(QPalette::Shadow), edges);
        edgeLines(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Dark), pal.color(QPalette::Dark), edges);
        return;
    case Frame::Flat: {
        const QColor c = hot ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid);
        edgeLines(p, r, c, c, edges);
        return;
    }
    case Frame::Sunken:
        edgeLines(p, r, pal.color(QPalette::Mid), pal.color(QPalette::Light), edges);
        edgeLines(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Shadow), pal.color(QPalette::Midlight), edges);
        return;
    }
}

// The face of a button in a look; Down and Hot from the option's state.
void drawButtonFace(QPainter *p, const QRect &r, const QPalette &pal, Button look, bool down, bool hot)
{
    switch (look) {
    // Default is drawn like Raised here. Push buttons with the Default look never get this far,
    // but drawComboBox passes its look on unchecked, so a combo box with Default gets a raised
    // arrow button.
    case Button::Default:
    case Button::Raised:
        qDrawWinButton(p, r, pal, down, &pal.brush(QPalette::Button));
        return;
    // Looks flat at rest and gains the raised or sunken edge only under the mouse or while
    // pressed.
    case Button::HotFlat:
        if (hot || down) {
            qDrawWinButton(p, r, pal, down, &pal.brush(QPalette::Button));
            return;
        }
        p->fillRect(r, pal.brush(QPalette::Button));
        return;
    case Button::Simple:
        p->fillRect(r, down ? pal.brush(QPalette::Mid) : pal.brush(QPalette::Button));
        return;
    case Button::Flat:
        p->fillRect(r, down ? pal.brush(QPalette::Midlight) : pal.brush(QPalette::Button));
        edgeLines(p, r, pal.color(hot ? QPalette::Dark : QPalette::Mid), pal.color(hot ? QPalette::Dark : QPalette::Mid),
                  AllEdges);
        return;
    case Button::UltraFlat: {
        QColor fill = pal.color(QPalette::Button);
        // Pressed wins over hot. A factor of 140 brightens the highlight colour less than 180
        // does, so the pressed fill is the stronger of the two.
        if (down)
            fill = pal.color(QPalette::Highlight).lighter(140);
        else if (hot)
            fill = pal.color(QPalette::Highlight).lighter(180);
        p->fillRect(r, fill);
        const QColor border = hot || down ? pal.color(QPalette::Highlight) : pal.color(QPalette::Dark);
        edgeLines(p, r, border, border, AllEdges);
        return;
    }
    }
}

void drawTick(QPainter *p, const QRect &box, const QColor &color)
{
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color, qMax(1.5, box.width() / 7.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p->setPen(pen);
    const QRectF r = QRectF(box).adjusted(box.width() * 0.22, box.height() * 0.22, -box.width() * 0.22,
                                          -box.height() * 0.22);
    const QPointF points[3] = {{r.left(), r.center().y()},
                               {r.left() + r.width() * 0.38, r.bottom()},
                               {r.right(), r.top()}};
    p->drawPolyline(points, 3);
    p->restore();
}

// The widget that carries the look of what an item view draws (its viewport draws, the view
// carries the properties).
const QWidget *lookOwner(const QWidget *w)
{
    // This is the object name Qt itself gives to a scroll area's viewport. A null widget passes
    // through as null.
    if (w && w->objectName() == QLatin1String("qt_scrollarea_viewport"))
        return w->parentWidget();
    return w;
}

// Overrides the measuring and drawing calls of the base style and answers only for widgets that
// carry a look. Each override either completes the request or passes it on unchanged, so widgets
// without a look appear as the base style draws them.
class LookStyle : public QProxyStyle
{
public:
    // A fresh base style is created by name because QProxyStyle takes ownership of the style it is
    // given; handing over the application's own would give that object two owners. The application
    // object must exist before this runs.
    LookStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_DefaultFrameWidth || metric == PM_ComboBoxFrameWidth || metric == PM_SpinBoxFrameWidth) {
            if (widget && widget->property(FrameProperty).isValid()) {
                // A negative width, from the Default look, falls through to the base style's
                // metric.
                const int width = frameWidth(FrameOf(widget));
                if (width >= 0)
                    return width;
            }
        }
        // These widths match the borders painted for PE_FrameMenu and PE_PanelMenu below, one line
        // for Flat and a two-pixel panel for Raised. If they differ, menu items overlap the border
        // or leave a gap beside it.
        if (metric == PM_MenuPanelWidth && widget && widget->property(PanelProperty).isValid()) {
            switch (PanelOf(widget)) {
            case Panel::Flat:
                return 1;
            case Panel::Raised:
                return 2;
            case Panel::Default:
                break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p,
                       const QWidget *widget) const override
    {
        if (drawOwnPrimitive(element, option, p, widget))
            return;
        QProxyStyle::drawPrimitive(element, option, p, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *p,
                     const QWidget *widget) const override
    {
        if ((element == CE_ToolBar || element == CE_MenuBarEmptyArea) && widget
            && widget->property(PanelProperty).isValid() && PanelOf(widget) != Panel::Default) {
            p->fillRect(option->rect, option->palette.brush(QPalette::Window));
            // The empty part of a menu bar gets the fill only; the raised edge is for tool bars.
            if (element == CE_ToolBar && PanelOf(widget) == Panel::Raised)
                qDrawShadePanel(p, option->rect, option->palette, false, 1);
            return;
        }
        if (element == CE_TabBarTabShape && widget && widget->property(TabsProperty).isValid()) {
            if (const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option)) {
                // A false answer means that drawTabShape painted nothing, and the base style then
                // draws the tab.
                if (drawTabShape(tab, p, TabsOf(widget), HotTrackOf(widget)))
                    return;
            }
        }
        QProxyStyle::drawControl(element, option, p, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *p,
                            const QWidget *widget) const override
    {
        if (control == CC_ComboBox && widget && widget->property(FrameProperty).isValid()) {
            if (const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
                drawComboBox(combo, p, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, p, widget);
    }

private:
    // Returns true when the element is finished, even if finished means drawing nothing, and false
    // when the base style should draw it. Each look is tested before any painting, so nothing is
    // painted twice.
    bool drawOwnPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *p,
                          const QWidget *widget) const
    {
        const QWidget *owner = lookOwner(widget);
        // A disabled control never counts as hot, even with the mouse over it.
        const bool hot = (option->state & State_MouseOver) && (option->state & State_Enabled);
        switch (element) {
        case PE_FrameFocusRect:
            // Answering true without painting is what hides the focus rectangle. The flag is read
            // from the owner since an item view draws through its viewport.
            return NoFocusRectOf(owner);
        case PE_PanelLineEdit:
        case PE_FrameLineEdit: {
            if (!widget || !widget->property(FrameProperty).isValid() || FrameOf(widget) == Frame::Default)
                return false;
            const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
            if (element == PE_PanelLineEdit)
                p->fillRect(option->rect, option->palette.brush(QPalette::Base));
            // A line edit whose frame is switched off passes a line width of 0 with its panel, so
            // it gets the background alone. PE_FrameLineEdit asks for nothing but the frame and is
            // always given it.
            if (!frame || frame->lineWidth > 0 || element == PE_FrameLineEdit)
                drawFrame(p, option->rect, option->palette, FrameOf(widget), EdgesOf(widget),
                          hot && HotTrackOf(widget));
            return true;
        }
        case PE_IndicatorCheckBox: {
            if (!widget || !widget->property(ButtonProperty).isValid() || ButtonOf(widget) == Button::Default)
                return false;
            const QRect box = option->rect;
            const QPalette &pal = option->palette;
            p->fillRect(box, (option->state & State_Enabled) ? pal.brush(QPalette::Base) : pal.brush(QPalette::Window));
            const Button look = ButtonOf(widget);
            // HotFlat has a plain single frame at rest and turns sunken under the mouse. UltraFlat
            // keeps one pixel, and its frame takes the highlight colour only when hot tracking is
            // on as well.
            const bool sunken3D = look == Button::Raised || (look == Button::HotFlat && hot);
            if (sunken3D)
                drawFrame(p, box, pal, Frame::Sunken, AllEdges, false);
            else
                drawFrame(p, box, pal, look == Button::UltraFlat && hot ? Frame::Flat : Frame::Single, AllEdges,
                          hot && HotTrackOf(widget));
            // A partly checked box gets a block instead of a tick: four pixels off each side of a
            // 13 pixel box leaves 5 by 5.
            if (option->state & State_On)
                drawTick(p, box, pal.color(QPalette::Text));
            else if (option->state & State_NoChange)
                p->fillRect(box.adjusted(4, 4, -4, -4), pal.brush(QPalette::Mid));
            return true;
        }
        case PE_PanelButtonCommand: {
            if (!widget || !widget->property(ButtonProperty).isValid() || ButtonOf(widget) == Button::Default)
                return false;
            // State_On counts as down, so a checked button stays pressed in.
            const bool down = option->state & (State_Sunken | State_On);
            drawButtonFace(p, option->rect, option->palette, ButtonOf(widget), down, hot);
            return true;
        }
        case PE_PanelButtonTool: {
            // The look belongs to the bar, not to the button, so a tool button is drawn by the
            // panel property of its direct parent.
            const QWidget *bar = widget ? widget->parentWidget() : nullptr;
            if (!bar || !bar->property(PanelProperty).isValid() || PanelOf(bar) == Panel::Default)
                return false;
            const bool down = option->state & (State_Sunken | State_On);
            // At rest nothing is painted and the bar's background shows through; true still keeps
            // the base style from adding its own panel.
            if (!down && !hot)
                return true;
            if (PanelOf(bar) == Panel::Flat)
                drawButtonFace(p, option->rect, option->palette, Button::UltraFlat, down, hot);
            else
                qDrawShadePanel(p, option->rect, option->palette, down, 1);
            return true;
        }
        case PE_PanelToolBar:
        case PE_PanelMenuBar: {
            if (!widget || !widget->property(PanelProperty).isValid() || PanelOf(widget) == Panel::Default)
                return false;
            p->fillRect(option->rect, option->palette.brush(QPalette::Window));
            if (PanelOf(widget) == Panel::Raised)
                qDrawShadePanel(p, option->rect, option->palette, false, 1);
            return true;
        }
        case PE_FrameMenu:
        case PE_PanelMenu: {
            if (!widget || !widget->property(PanelProperty).isValid() || PanelOf(widget) == Panel::Default)
                return false;
            // The fill is for the panel request only. A frame request must leave the inside alone,
            // or it would paint over what the menu already shows.
            if (element == PE_PanelMenu)
                p->fillRect(option->rect, option->palette.brush(QPalette::Window));
            if (PanelOf(widget) == Panel::Raised)
                qDrawWinPanel(p, option->rect, option->palette, false);
            else
                edgeLines(p, option->rect, option->palette.color(QPalette::Dark), option->palette.color(QPalette::Dark),
                          AllEdges);
            return true;
        }
        default:
            return false;
        }
    }

    // Returns false when the base style should draw the tab. Hot needs both the tab bar's hot
    // tracking flag and the mouse over this tab.
    bool drawTabShape(const QStyleOptionTab *tab, QPainter *p, Tabs look, bool hotTrack) const
    {
        const bool selected = tab->state & State_Selected;
        const bool hot = hotTrack && (tab->state & State_MouseOver);
        // The one-pixel inset leaves a gap of two pixels between the shapes of neighbouring tabs.
        const QRect r = tab->rect.adjusted(1, 1, -1, -1);
        const QPalette &pal = tab->palette;
        switch (look) {
        case Tabs::Buttons:
            qDrawWinButton(p, r, pal, selected, &pal.brush(QPalette::Button));
            return true;
        case Tabs::FlatButtons:
            // Swapping light and dark edges makes the selected tab look pressed in and the hot one
            // raised. A tab that is neither gets no shape at all, yet counts as drawn.
            if (selected) {
                p->fillRect(r, pal.brush(QPalette::Midlight));
                edgeLines(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light), AllEdges);
            } else if (hot) {
                edgeLines(p, r, pal.color(QPalette::Light), pal.color(QPalette::Dark), AllEdges);
            }
            return true;
        case Tabs::Flat:
            if (selected) {
                p->fillRect(r, pal.brush(QPalette::Base));
                // The bottom edge is left open so that the selected tab runs into the page beneath
                // it; the others get just a right edge as a divider.
                edgeLines(p, r, pal.color(QPalette::Mid), pal.color(QPalette::Mid), EdgeLeft | EdgeTop | EdgeRight);
            } else {
                if (hot)
                    p->fillRect(r, pal.color(QPalette::Highlight).lighter(180));
                edgeLines(p, r, pal.color(QPalette::Mid), pal.color(QPalette::Mid), EdgeRight);
            }
            return true;
        case Tabs::Default:
        case Tabs::Tabs:
            if (hot && !selected) {
                // Naming QProxyStyle goes straight to the base style; a plain drawControl call
                // would enter this class's override again. The base shape comes first because the
                // tint is opaque. On an 80 by 24 tab the tint covers 74 by 20, leaving the shape's
                // left, top and right borders visible.
                QProxyStyle::drawControl(CE_TabBarTabShape, tab, p, nullptr);
                p->fillRect(r.adjusted(2, 2, -2, 0), QColor(pal.color(QPalette::Highlight).lighter(170)));
                return true;
            }
            return false;
        }
        return false;
    }

    // Paints the background, the frame and the arrow button. The current text is not part of this,
    // as QComboBox asks for its label in a separate call afterwards.
    void drawComboBox(const QStyleOptionComboBox *combo, QPainter *p, const QWidget *widget) const
    {
        const QPalette &pal = combo->palette;
        const bool hot = (combo->state & State_MouseOver) && (combo->state & State_Enabled);
        p->fillRect(combo->rect, (combo->state & State_Enabled) ? pal.brush(QPalette::Base) : pal.brush(QPalette::Window));
        if (combo->frame)
            drawFrame(p, combo->rect, pal, FrameOf(widget), EdgesOf(widget), hot && HotTrackOf(widget));
        if (combo->subControls & SC_ComboBoxArrow) {
            QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
            // The Default look reports -1, which would make the rectangle grow past the combo box,
            // hence the floor of 0.
            const int inset = combo->frame ? qMax(0, frameWidth(FrameOf(widget))) : 0;
            // Keeps the arrow button off the frame. In a 100 by 22 combo box with a two-pixel
            // frame, an arrow area 20 wide and 22 high at x 80 is cut to 18 by 18.
            arrow = arrow.intersected(combo->rect.adjusted(inset, inset, -inset, -inset));
            // Pressed needs the arrow to be the active part, not just the combo box to be sunken.
            const bool down = (combo->state & State_Sunken) && (combo->activeSubControls & SC_ComboBoxArrow);
            drawButtonFace(p, arrow, pal, ButtonOf(widget), down, hot);
            // Copying into a plain option keeps the state and palette, so a disabled combo box
            // gets a disabled arrow, and lets the rectangle be changed without touching the
            // caller's option.
            QStyleOption arrowOption(*combo);
            arrowOption.rect = arrow.adjusted(3, 3, -3, -3);
            QProxyStyle::drawPrimitive(PE_IndicatorArrowDown, &arrowOption, p, widget);
        }
    }
};

// Skips widgets that already have the style, because setStyle makes Qt polish the widget again
// each time. The widget does not become the style's owner.
void install(QWidget *w)
{
    if (w && w->style() != Style())
        w->setStyle(Style());
}

// Common path of the setters. A null widget is ignored, and the explicit update is needed because
// a dynamic property change does not repaint by itself.
void set(QWidget *w, const char *name, const QVariant &value)
{
    if (!w)
        return;
    install(w);
    w->setProperty(name, value);
    w->update();
}

} // namespace

// Creates the style at first use and returns the same object afterwards. The guarded pointer
// becomes null if that object is destroyed, and the next call then makes a new one.
QStyle *Style()
{
    static QPointer<QStyle> style;
    if (!style)
        style = new LookStyle;
    return style;
}

void SetFrame(QWidget *Widget, Frame Look)
{
    set(Widget, FrameProperty, int(Look));
    // The frame's width goes into the size hint through pixelMetric, so the layout has to ask for
    // the size again and not just repaint.
    if (Widget)
        Widget->updateGeometry();
}

Frame FrameOf(const QWidget *Widget)
{
    return enumOf<Frame>(Widget, FrameProperty);
}

// Bits outside AllEdges are dropped before storing.
void SetEdges(QWidget *Widget, int Edges)
{
    set(Widget, EdgesProperty, Edges & AllEdges);
}

// Unlike the other getters, an unset property does not read as 0 but as every edge; a stored 0
// really means no edges.
int EdgesOf(const QWidget *Widget)
{
    const QVariant v = Widget ? Widget->property(EdgesProperty) : QVariant();
    return v.isValid() ? v.toInt() : AllEdges;
}

void SetButton(QWidget *Widget, Button Look)
{
    set(Widget, ButtonProperty, int(Look));
}

Button ButtonOf(const QWidget *Widget)
{
    return enumOf<Button>(Widget, ButtonProperty);
}

// Takes the tab bar itself, not the tab widget around it, as the tab bar is the widget Qt passes
// along when a tab shape is drawn.
void SetTabs(QWidget *TabBar, Tabs Look)
{
    set(TabBar, TabsProperty, int(Look));
}

Tabs TabsOf(const QWidget *TabBar)
{
    return enumOf<Tabs>(TabBar, TabsProperty);
}

void SetPanel(QWidget *Widget, Panel Look)
{
    set(Widget, PanelProperty, int(Look));
}

Panel PanelOf(const QWidget *Widget)
{
    return enumOf<Panel>(Widget, PanelProperty);
}

void SetHotTrack(QWidget *Widget, bool On)
{
    // The check in set is not enough here, since the widget is used directly below.
    if (!Widget)
        return;
    set(Widget, HotTrackProperty, On);
    // Qt repaints a widget on mouse enter and leave only with this attribute; without it the hot
    // colours would wait for some other repaint.
    Widget->setAttribute(Qt::WA_Hover, On);
    // The mouse is over an item view's viewport, not the view, so hover is switched there too.
    // Mouse tracking reports moves while no button is held. Both go off again with On false.
    if (auto *view = qobject_cast<QAbstractItemView *>(Widget)) {
        view->setMouseTracking(On);
        view->viewport()->setAttribute(Qt::WA_Hover, On);
    }
}

bool HotTrackOf(const QWidget *Widget)
{
    return flagOf(Widget, HotTrackProperty);
}

// For an item view, set this on the view: lookOwner steps from the viewport up to it when the
// rectangle is about to be drawn.
void SetNoFocusRect(QWidget *Widget, bool On)
{
    set(Widget, NoFocusRectProperty, On);
}

bool NoFocusRectOf(const QWidget *Widget)
{
    return flagOf(Widget, NoFocusRectProperty);
}

} // namespace ControlLook
