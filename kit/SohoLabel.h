#pragma once

#include "platform/classes/Controls.h"
#include "platform/classes/FontFit.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class QPainter;

// The kit's label: text with an optional three-dimensional shadow, a bevelled frame, a hover
// look, and a linked control that it keeps beside itself and hands the focus to.

// Where the label stands against its linked control.
enum TsohoLabelPosition : int { wlpTop, wlpLeft, wlpRight, wlpBottom, wlpUnLinked };
// The side the light comes from in three-dimensional text.
enum TLightPos : int { lpLeft, lpRight, lpTop, lpBottom, lpLeftTop, lpLeftBottom, lpRightTop, lpRightBottom };
// Vertical placement of text.
enum TTextLayout : int { tlTop, tlCenter, tlBottom };
// One ring of a bevelled frame.
enum TBevelCut : int { bvNone, bvLowered, bvRaised, bvSpace };

// Draws Text inside Rect, which first loses 2 + Height3D pixels on the left and right and
// Height3D + 1 at the top and bottom. From Height3D 2 on, a copy in LightColor is drawn Height3D
// pixels towards Light and one in ShadowColor Height3D pixels away from it before the text itself
// in TextColor. Layout places the text block vertically; with NoPrefix '&' is shown as it is,
// else it marks the accelerator. Tabs are expanded.
// With CalcRect nothing is drawn: the result is the rectangle, at Rect's top-left, that the text
// needs with those margins (Rect's width is the wrapping width with WordWrap). Drawing returns
// the rectangle the text took.
QRect DrawShadowText(const QString &Text, const QRect &Rect, QPainter &Canvas, bool CalcRect, bool NoPrefix,
                     bool WordWrap, TTextLayout Layout, TAlignment Alignment, int Height3D,
                     const QColor &ShadowColor, const QColor &LightColor, const QColor &TextColor,
                     TLightPos Light);

// A control with a button along its right edge (the typed edits): a label above or below it
// leaves the button's width out when it gives the control its own width.
class ISideButtonControl
{
public:
    virtual ~ISideButtonControl() = default;
    // The width of the side button while it is shown, else 0.
    virtual int VisibleSideButtonWidth() const = 0;
};

class TsohoCustomLabel;
// Paint events: the label's client rectangle.
using TsohoLabelPaintEvent = std::function<void(TsohoCustomLabel *Sender, QPainter &Canvas, const QRect &Rect)>;

// The label. It is active while the mouse is over it: then it paints with ColorActive and
// FontActive. Clicks are the clicked() signal; a click without receiver on an Alive label
// focuses the linked control instead.
class TsohoCustomLabel : public QWidget, public IFontFitCaption
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Alive READ Alive WRITE SetAlive)
    Q_PROPERTY(int FocusOffset READ FocusOffset WRITE SetFocusOffset)
    Q_PROPERTY(int Position READ PositionValue WRITE SetPositionValue)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
    Q_PROPERTY(bool ShowAccelChar READ ShowAccelChar WRITE SetShowAccelChar)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(int Height3D READ Height3D WRITE SetHeight3D)
    Q_PROPERTY(QColor LightColor READ LightColor WRITE SetLightColor)
    Q_PROPERTY(QColor ShadowColor READ ShadowColor WRITE SetShadowColor)
    Q_PROPERTY(bool Bevel READ Bevel WRITE SetBevel)
    Q_PROPERTY(int BevelWidth READ BevelWidth WRITE SetBevelWidth)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE SetBorderWidth)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(QColor ColorActive READ ColorActive WRITE SetColorActive)
    Q_PROPERTY(QFont FontActive READ FontActive WRITE SetFontActive)
public:
    explicit TsohoCustomLabel(QWidget *Parent = nullptr);
    ~TsohoCustomLabel() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Value);
    bool Alive() const { return m_alive; }
    void SetAlive(bool Value) { m_alive = Value; }
    QWidget *FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget *Value);
    int FocusOffset() const { return m_focusOffset; }
    void SetFocusOffset(int Value);
    TsohoLabelPosition Position() const { return m_position; }
    void SetPosition(TsohoLabelPosition Value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool Value);
    // On: '&' in the caption marks the accelerator (shown underlined); off: it is shown as it is.
    bool ShowAccelChar() const { return m_showAccelChar; }
    void SetShowAccelChar(bool Value);
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    TTextLayout Layout() const { return m_layout; }
    void SetLayout(TTextLayout Value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value);
    TLightPos Light() const { return m_light; }
    void SetLight(TLightPos Value);
    // The three-dimensional effect is drawn from 2 on.
    int Height3D() const { return m_height3D; }
    void SetHeight3D(int Value);
    QColor LightColor() const { return m_lightColor; }
    void SetLightColor(const QColor &Value);
    QColor ShadowColor() const { return m_shadowColor; }
    void SetShadowColor(const QColor &Value);
    bool Bevel() const { return m_bevel; }
    void SetBevel(bool Value);
    TBevelCut BevelInner() const { return m_bevelInner; }
    void SetBevelInner(TBevelCut Value);
    TBevelCut BevelOuter() const { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut Value);
    int BevelWidth() const { return m_bevelWidth; }
    void SetBevelWidth(int Value);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int Value);

    // The background (drawn unless Transparent). It follows the parent's until it is set.
    QColor Color() const { return m_color; }
    void SetColor(const QColor &Value);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool Value);
    // The text colour: the palette's window text.
    QColor FontColor() const;
    void SetFontColor(const QColor &Value);
    // The font follows the parent's while no font of the label's own is set.
    bool ParentFont() const;
    void SetParentFont(bool Value);

    // What the label paints with while it is active. Setting one stops following the parent's
    // colour or font; while the label follows them, a change of the parent's updates these too.
    QColor ColorActive() const { return m_colorActive; }
    void SetColorActive(const QColor &Value);
    QFont FontActive() const { return m_fontActive; }
    void SetFontActive(const QFont &Value);
    QColor FontActiveColor() const { return m_fontActiveColor; }
    void SetFontActiveColor(const QColor &Value);

    // True while the mouse is over the label.
    bool Active() const { return m_active; }
    // Lights the label (or puts the light out) as the mouse does; the typed edits light their
    // label while they have the focus.
    void SetActive(bool Value);

    // Places the linked control beside the label (see Position); done by itself whenever the
    // label moves or resizes (a hidden label once it is shown) and when the link changes.
    void UpdateFocusControl();

    std::function<void(TsohoCustomLabel *Sender)> OnMouseEnter;
    std::function<void(TsohoCustomLabel *Sender)> OnMouseLeave;
    // Assigned, it paints the label in place of the default painting.
    TsohoLabelPaintEvent OnBeforePaint;
    // Raised after every painting.
    TsohoLabelPaintEvent OnAfterPaint;

    // The text in the label's font (the hover font too when it lights up) and the rectangle
    // inside the frame and the text margins that it is drawn into.
    QSize CaptionTextSize() const override;
    QRect CaptionRect() const override;
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    virtual void DoBeforePaint(QPainter &Canvas, const QRect &Rect);
    virtual void DoAfterPaint(QPainter &Canvas, const QRect &Rect);
    // A click: focuses the linked control (Alive, no receiver of clicked(), control enabled and
    // visible), else raises clicked().
    virtual void Click();

    bool event(QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    int PositionValue() const { return m_position; }
    void SetPositionValue(int Value) { SetPosition(TsohoLabelPosition(Value)); }
    void paintDefault(QPainter &Canvas);
    void adjustBounds();
    // The width of the bevelled frame on each side.
    int frameSide() const;
    void updateShortcut();
    void parentColorChanged();
    void changed();

    QString m_caption;
    bool m_alive = false;
    QPointer<QWidget> m_focusControl;
    int m_focusOffset = 2;
    TsohoLabelPosition m_position = wlpLeft;
    bool m_wordWrap = true;
    bool m_autoSize = false;
    bool m_showAccelChar = true;
    TAlignment m_alignment = taLeftJustify;
    TTextLayout m_layout = tlCenter;
    bool m_transparent = true;
    TLightPos m_light = lpLeftTop;
    int m_height3D = 1;
    QColor m_lightColor = Qt::white;
    QColor m_shadowColor{0x80, 0x80, 0x80};
    bool m_bevel = true;
    TBevelCut m_bevelInner = bvRaised;
    TBevelCut m_bevelOuter = bvLowered;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    QColor m_color;
    bool m_parentColor = true;
    QColor m_colorActive;
    QFont m_fontActive;
    QColor m_fontActiveColor;
    bool m_active = false;
    bool m_pressed = false;
    bool m_adjusting = false;
    int m_shortcutId = 0;
};

class TsohoLabel : public TsohoCustomLabel
{
    Q_OBJECT
public:
    explicit TsohoLabel(QWidget *Parent = nullptr) : TsohoCustomLabel(Parent) {}
};
