#pragma once

class QStyle;
class QWidget;

// Looks that the visual schemes give Qt's controls: frames of edits and check boxes flat, single,
// thick or sunken; buttons raised, flat or hot-flat; tabs as tabs or buttons; bars and menus flat or
// raised; hover highlighting; no focus frame. Each look is a dynamic property of the widget (the
// names below), drawn by one proxy style over the application's style that the setters install on
// the widget. A widget without a look is drawn by the application's style as it is.

namespace ControlLook {

// The frame around an edit, a combo box or the box of a check box.
enum class Frame { Default, None, Single, Thick, Flat, Sunken };
// A push button, the button of a combo box, the box of a check box.
enum class Button { Default, Raised, Flat, Simple, HotFlat, UltraFlat };
// The tabs of a tab bar.
enum class Tabs { Default, Tabs, Buttons, FlatButtons, Flat };
// Tool bars, menu bars and menus.
enum class Panel { Default, Flat, Raised };

// Bits of FrameEdges: which sides of a frame are drawn (all by default).
inline constexpr int EdgeLeft = 1;
inline constexpr int EdgeTop = 2;
inline constexpr int EdgeRight = 4;
inline constexpr int EdgeBottom = 8;
inline constexpr int AllEdges = EdgeLeft | EdgeTop | EdgeRight | EdgeBottom;

// The dynamic properties that hold the looks.
inline constexpr char FrameProperty[] = "lookFrame";
inline constexpr char EdgesProperty[] = "lookEdges";
inline constexpr char ButtonProperty[] = "lookButton";
inline constexpr char TabsProperty[] = "lookTabs";
inline constexpr char PanelProperty[] = "lookPanel";
inline constexpr char HotTrackProperty[] = "lookHotTrack";
inline constexpr char NoFocusRectProperty[] = "lookNoFocusRect";

void SetFrame(QWidget *Widget, Frame Look);
Frame FrameOf(const QWidget *Widget);
void SetEdges(QWidget *Widget, int Edges);
int EdgesOf(const QWidget *Widget);
void SetButton(QWidget *Widget, Button Look);
Button ButtonOf(const QWidget *Widget);
void SetTabs(QWidget *TabBar, Tabs Look);
Tabs TabsOf(const QWidget *TabBar);
void SetPanel(QWidget *Widget, Panel Look);
Panel PanelOf(const QWidget *Widget);
// Hover highlighting (also switches Qt's hover events on).
void SetHotTrack(QWidget *Widget, bool On);
bool HotTrackOf(const QWidget *Widget);
// No focus frame around the focused item or control.
void SetNoFocusRect(QWidget *Widget, bool On);
bool NoFocusRectOf(const QWidget *Widget);

// The proxy style that draws the looks (made once, never freed: widgets may outlive any owner).
QStyle *Style();

} // namespace ControlLook
