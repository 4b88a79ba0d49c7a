#pragma once

#include "platform/classes/Controls.h"
#include "platform/classes/FontFit.h"

#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>

// The kit's owner-drawn check box: flat glyphs, three states, a radio-button style in which one
// box of a parent is checked, hover highlighting and a one-step undo.

enum TsohoCheckBoxType : int { btCheckBox, btRadioButton };
// Vertical placement of the glyph and the caption.
enum TsohoCheckAlign : int { baTop, baCenter, baBottom };

// The glyph strips: seven cells side by side, 11 pixels wide for check boxes and 12 for radio
// buttons. Loaded on first use, freed when the program ends.
const QImage &FlatChecksGlyphs();
const QImage &FlatRadioGlyphs();
inline constexpr int FlatCheckCellWidth = 11;
inline constexpr int FlatRadioCellWidth = 12;
// The cell that shows State: hovered, plain or disabled.
int CheckGlyphCell(TCheckBoxState State, bool Hovered, bool Enabled);

class TsohoCustomCheckBox : public QWidget, public IFontFitCaption
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int State READ StateValue WRITE SetStateValue)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)
    Q_PROPERTY(bool AllowGrayed READ AllowGrayed WRITE SetAllowGrayed)
    Q_PROPERTY(int Style READ StyleValue WRITE SetStyleValue)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)
    Q_PROPERTY(bool Alive READ Alive WRITE SetAlive)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(QFont FontActive READ FontActive WRITE SetFontActive)
public:
    explicit TsohoCustomCheckBox(QWidget *Parent = nullptr);
    ~TsohoCustomCheckBox() override;

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Value);
    TCheckBoxState State() const { return m_state; }
    // Nothing happens when unchanged; a radio button refuses grayed. A radio button that becomes
    // checked unchecks the other radio-style kit check boxes of its parent. Then OnChange.
    void SetState(TCheckBoxState Value);
    bool Checked() const { return m_state == cbChecked; }
    void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
    bool AllowGrayed() const { return m_allowGrayed; }
    void SetAllowGrayed(bool Value) { m_allowGrayed = Value; }
    TsohoCheckBoxType Style() const { return m_style; }
    // A radio button is never grayed: the grayed state becomes unchecked.
    void SetStyle(TsohoCheckBoxType Value);
    // Left: glyph on the left, caption to its right; right: glyph on the right.
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    TsohoCheckAlign VertAlign() const { return m_vertAlign; }
    void SetVertAlign(TsohoCheckAlign Value);
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool Value);
    // On: the caption is drawn in FontActive while the mouse is over the box.
    bool Alive() const { return m_alive; }
    void SetAlive(bool Value);
    QFont FontActive() const { return m_fontActive; }
    void SetFontActive(const QFont &Value);
    // Whether Tab and a click give the box the focus.
    bool TabStop() const;
    void SetTabStop(bool Value);

    bool Hovered() const { return m_hovered; }

    // The glyph, the gap and the caption in the box's font (the hover font too when it lights up).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The caption's size and the rectangle beside the glyph that it is drawn into.
    QSize CaptionTextSize() const override;
    QRect CaptionRect() const override;

    // Unchecked -> grayed (with AllowGrayed, never for a radio button) -> checked -> unchecked.
    virtual void Toggle();
    // Checked takes the remembered value, which takes the former Checked; then OnUndo.
    virtual void Undo();

    std::function<void(TsohoCustomCheckBox *Sender)> OnChange;
    std::function<void(TsohoCustomCheckBox *Sender)> OnUndo;

protected:
    virtual void DoChange();

    bool event(QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    int StateValue() const { return m_state; }
    void SetStateValue(int Value) { SetState(TCheckBoxState(Value)); }
    int StyleValue() const { return m_style; }
    void SetStyleValue(int Value) { SetStyle(TsohoCheckBoxType(Value)); }
    void updateShortcut();
    QSize glyphSize() const;
    int captionFlags() const;

    QString m_caption;
    TCheckBoxState m_state = cbUnchecked;
    bool m_allowGrayed = false;
    TsohoCheckBoxType m_style = btCheckBox;
    TAlignment m_alignment = taLeftJustify;
    TsohoCheckAlign m_vertAlign = baCenter;
    bool m_wordWrap = false;
    bool m_alive = false;
    QFont m_fontActive;
    bool m_undoChecked = false;
    bool m_hovered = false;
    int m_shortcutId = 0;
};

class TsohoCheckBox : public TsohoCustomCheckBox
{
    Q_OBJECT
public:
    explicit TsohoCheckBox(QWidget *Parent = nullptr) : TsohoCustomCheckBox(Parent) {}
};
