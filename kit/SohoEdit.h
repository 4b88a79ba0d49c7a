#pragma once

#include "kit/KitTexts.h"
#include "kit/SohoBtns.h"
#include "kit/SohoLabel.h"
#include "platform/classes/Controls.h"
#include "platform/classes/DateTime.h"

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <vector>

class QProxyStyle;

// The kit's single-line edits: TsohoFlatEdit (own border, alignment, a display text shown while
// it is not its form's active control, undo, a label that lights up while it has the focus),
// TsohoCustomEdit (a value kind with typed accessors, input masks, validation when the focus
// leaves, character translation, error sounds and a side button that opens the calculator or the
// date and time picker) and TsohoEdit, which publishes all of it.

// Value formatted by an edit mask: each of the placeholders L l A a C c 0 9 # takes the next
// character of Value (BlankChar when Value has ended), ">" and "<" switch to upper and lower case
// ("<>" back to neither), "!" is ignored, "\" makes the next character literal, other characters
// are literals. After ";" the second field "0" says Value holds no literals (else it holds them
// in their places), the third field gives the blank character (default "_").
QString FormatMaskText(const QString &EditMask, const QString &Value);

enum TsohoEditStyle : int { weNormal, weFlat };
enum TValueKind : int { vkString, vkInteger, vkFloat, vkDate, vkTime, vkDateTime };

class TsohoFlatEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TsohoFlatEdit(QWidget *Parent = nullptr);
    ~TsohoFlatEdit() override;

    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    // On: Enter, Escape and the focus's arrival are left to the edit window (no dialog keys, no
    // selection of the whole text), and display masks do not apply.
    bool MultiLine() const { return m_multiLine; }
    void SetMultiLine(bool Value) { m_multiLine = Value; }
    // An edit mask (see FormatMaskText) for the text shown while the edit is not focused.
    QString DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString &Value);
    // Lit (made active) while the edit has the focus, when it is Alive.
    TsohoCustomLabel *LightLabel() const { return m_lightLabel; }
    void SetLightLabel(TsohoCustomLabel *Value) { m_lightLabel = Value; }
    // On: the edit never gets lower than its font's line height plus 5.
    bool HeightAuto() const { return m_heightAuto; }
    void SetHeightAuto(bool Value);

    // The text shown while the edit is not its form's active control.
    virtual QString GetDisplayText() const;
    // Undoes the last edit, then OnUndo.
    virtual void Undo();
    // True while the edit shows its display text.
    bool ShowsDisplayText() const;
    bool MouseInControl() const { return m_hover; }

    std::function<void(TsohoFlatEdit *Sender, QString &Text)> OnGetDisplayText;
    std::function<void(TsohoFlatEdit *Sender)> OnUndo;

protected:
    virtual void DoGetDisplayText(QString &Text) const;
    virtual void DoUndo();
    // The non-client border: 3 pixels at the left and right, 2 at the top and bottom.
    virtual void PaintBorder(QPainter &Canvas);
    void adjustHeight();

    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void changeEvent(QEvent *Event) override;

    TsohoEditStyle m_editStyle = weNormal;
    QColor m_highLight;
    QColor m_shadow;

private:
    void setLight(bool On);

    TAlignment m_alignment = taLeftJustify;
    bool m_multiLine = false;
    QString m_displayFormat;
    QPointer<TsohoCustomLabel> m_lightLabel;
    bool m_heightAuto = true;
    bool m_hover = false;
};

class TsohoCustomEdit;
// Consulted when the focus leaves; CanExit False keeps it.
using TsohoCanExit = std::function<void(TsohoCustomEdit *Sender, bool &CanExit)>;
// After a changed value was accepted on leaving.
using TsohoModifyEvent = std::function<void(TsohoCustomEdit *Sender, const QString &OldText, const QString &NewText)>;

class TsohoCustomEdit : public TsohoFlatEdit, public ISideButtonControl
{
    Q_OBJECT
public:
    explicit TsohoCustomEdit(QWidget *Parent = nullptr);
    ~TsohoCustomEdit() override;

    // A change converts the text (integer and float kinds), sets the alignment (left for strings,
    // right for numbers, centred for dates and times; not while loading) and, with AutoFill, puts
    // today or now into date and time kinds.
    TValueKind ValueKind() const { return m_valueKind; }
    void SetValueKind(TValueKind Value);
    // Off at run time on an empty edit reports "Edit value is empty!" at once.
    bool MayBeEmpty() const { return m_mayBeEmpty; }
    void SetMayBeEmpty(bool Value);
    // Report errors (sound and error box).
    bool ShowMessage() const { return m_showMessage; }
    void SetShowMessage(bool Value) { m_showMessage = Value; }
    TsohoEditStyle EditStyle() const { return m_editStyle; }
    void SetEditStyle(TsohoEditStyle Value);
    // The two rows of the weFlat bottom line while idle (swapped while active).
    QColor HighLight() const { return m_highLight; }
    void SetHighLight(const QColor &Value);
    QColor Shadow() const { return m_shadow; }
    void SetShadow(const QColor &Value);
    // A typed character found at position i of FromChars becomes ToChars[i] (when ToChars is that
    // long); so does every such character of the text when the focus leaves. Up to 255 each.
    QString FromChars() const { return m_fromChars; }
    void SetFromChars(const QString &Value) { m_fromChars = Value.left(255); }
    QString ToChars() const { return m_toChars; }
    void SetToChars(const QString &Value) { m_toChars = Value.left(255); }
    // Plays the error sound; the first sound component of the edit's form until one is set.
    TsohoSound *Sound() const;
    void SetSound(TsohoSound *Value);
    // A wave file name; "#" and a name: the system's sound.
    QString ErrorSound() const { return m_errorSound; }
    void SetErrorSound(const QString &Value) { m_errorSound = Value; }
    bool RoundValue() const { return m_roundValue; }
    void SetRoundValue(bool Value);
    // Decimals of that rounding (negative: tens, hundreds).
    int RoundDigits() const { return m_roundDigits; }
    void SetRoundDigits(int Value);
    // Every typed character is discarded.
    bool DirectEnter() const { return m_directEnter; }
    void SetDirectEnter(bool Value) { m_directEnter = Value; }
    // Date and time kinds start with today, the current time or now.
    bool AutoFill() const { return m_autoFill; }
    void SetAutoFill(bool Value) { m_autoFill = Value; }
    // Off: the side button's dialogs open under the edit.
    bool CenterDialog() const { return m_centerDialog; }
    void SetCenterDialog(bool Value) { m_centerDialog = Value; }

    // The input mask: 0 (a digit), d, M, y, h, m, s, z and a (placeholders, digits limited by
    // the date and time letters), an optional suffix am/pm, a/p or ampm (morning/afternoon), any
    // other character a literal. Setting it puts UseMask on for a mask that is not empty.
    QString Mask() const { return m_mask; }
    void SetMask(const QString &Value);
    bool UseMask() const { return m_useMask; }
    // On without a mask reports "Error of mask use" and stays off.
    void SetUseMask(bool Value);
    QChar BlankChar() const { return m_blankChar; }
    void SetBlankChar(QChar Value);
    // The text of an unfilled mask ("" while no mask is in force).
    QString EmptyMaskText() const;
    bool IsMaskLiteral(int Position) const;

    // The most digits after the decimal separator of a float (0: no limit).
    int FloatDigits() const { return m_floatDigits; }
    void SetFloatDigits(int Value) { m_floatDigits = Value; }
    // Shows the side button 2 pixels right of the edit.
    bool RightControl() const { return m_rightControl; }
    void SetRightControl(bool Value);
    // Replaces the image of the value kind on the side button.
    void SetBtnGlyph(const QImage &Value);
    int BtnNumGlyphs() const { return m_btnNumGlyphs; }
    void SetBtnNumGlyphs(int Value);
    QString BtnHint() const { return m_btnHint; }
    void SetBtnHint(const QString &Value);
    TCustomImageList *Images() const { return m_images; }
    void SetImages(TCustomImageList *Value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Value);
    // Hides the text: while editing and in the display text.
    QChar PasswordChar() const { return m_passwordChar; }
    void SetPasswordChar(QChar Value);

    // The text before the last accepted change.
    QString OldText() const { return m_oldText; }
    TsohoBitBtn *SideButton() const { return m_button; }

    // Typed values. A getter that cannot read the text gives 0 (integer and float ones report
    // it); a setter on another kind reports its error and changes nothing.
    int AsInteger();
    void SetAsInteger(int Value);
    double AsFloat();
    void SetAsFloat(double Value);
    TDateTime AsDate() const;
    void SetAsDate(TDateTime Value);
    TDateTime AsTime() const;
    void SetAsTime(TDateTime Value);
    TDateTime AsDateTime() const;
    void SetAsDateTime(TDateTime Value);

    QString GetDisplayText() const override;
    // With ShowMessage: the error sound, then the error box with Msg.
    void ReportError(const QString &Msg);
    // The side button's action: the calculator for numbers, the picker for dates and times; the
    // edit takes the value when the dialog closes with OK, then the focus, then OnRightClick.
    virtual void ButtonClick();
    virtual void UpdateButton();
    virtual void HideButton();
    virtual void PlaceButton();
    // The end of loading (component state csLoading): AutoFill, and the side button placed.
    virtual void Loaded();

    int VisibleSideButtonWidth() const override;

    TsohoCanExit CanExit;
    TsohoModifyEvent OnModify;
    std::function<void(TsohoCustomEdit *Sender)> OnRightClick;

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void moveEvent(QMoveEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void changeEvent(QEvent *Event) override;

private:
    enum class Suffix { None, Long, Short, Locale };

    bool loading() const;
    void saveOldText() { m_oldText = text(); }
    // The typed setters: the old text is kept and Text() becomes the text when the edit is of
    // Kind; otherwise Error is reported and nothing changes.
    void setTypedText(TValueKind Kind, KitText Error, const std::function<QString()> &Text);
    void applyMask();
    void computeMask();
    TFormatSettings conversionSettings(bool Date, bool Time) const;
    bool useMaskFormat() const;
    bool readInteger(int &Value) const;
    bool readFloat(double &Value) const;
    bool readDate(TDateTime &Value) const;
    bool readTime(TDateTime &Value) const;
    bool readDateTime(TDateTime &Value) const;
    // Steps of a typed character: False when it is discarded.
    bool filterChar(QChar &Ch) const;
    bool maskAllows(int Position, QChar Ch) const;
    int caret() const;
    void selectAtCaret(int Position);
    void stepOverLiteral(bool Backwards);
    void blankSelection();
    void typeMasked(QChar Ch);
    bool maskedKeyDown(QKeyEvent *Event);
    // Leaving: False (with the message) when the text may not stay.
    bool validateExit(QString &Message);
    void refuseExit(const QString &Message, Qt::FocusReason Reason);
    void ensureButton();

    TValueKind m_valueKind = vkString;
    bool m_mayBeEmpty = true;
    bool m_showMessage = true;
    QString m_fromChars;
    QString m_toChars;
    QPointer<TsohoSound> m_sound;
    bool m_soundSet = false;
    QString m_errorSound = QStringLiteral("SystemAsterisk");
    bool m_roundValue = false;
    int m_roundDigits = 2;
    bool m_directEnter = false;
    bool m_autoFill = false;
    bool m_centerDialog = true;
    QString m_mask;
    bool m_useMask = false;
    QChar m_blankChar = QLatin1Char('_');
    int m_floatDigits = 0;
    bool m_rightControl = false;
    QImage m_btnGlyph;
    int m_btnNumGlyphs = 2;
    QString m_btnHint;
    QPointer<TCustomImageList> m_images;
    int m_imageIndex = -1;
    QChar m_passwordChar;
    QProxyStyle *m_passwordStyle = nullptr;
    QString m_oldText;
    QPointer<TsohoBitBtn> m_button;

    // The mask, read once per change.
    Suffix m_suffix = Suffix::None;
    QString m_maskBody;           // the mask without its suffix
    QString m_emptyMaskText;
    std::vector<bool> m_literals; // per position of the masked text
    bool m_movedBack = false;     // the last caret move went left
};

// The typed edit as the forms use it.
class TsohoEdit : public TsohoCustomEdit
{
    Q_OBJECT
    Q_PROPERTY(int ValueKind READ valueKindValue WRITE setValueKindValue)
    Q_PROPERTY(bool MayBeEmpty READ MayBeEmpty WRITE SetMayBeEmpty)
    Q_PROPERTY(bool ShowMessage READ ShowMessage WRITE SetShowMessage)
    Q_PROPERTY(QString FromChars READ FromChars WRITE SetFromChars)
    Q_PROPERTY(QString ToChars READ ToChars WRITE SetToChars)
    Q_PROPERTY(QString ErrorSound READ ErrorSound WRITE SetErrorSound)
    Q_PROPERTY(bool RoundValue READ RoundValue WRITE SetRoundValue)
    Q_PROPERTY(int RoundDigits READ RoundDigits WRITE SetRoundDigits)
    Q_PROPERTY(bool DirectEnter READ DirectEnter WRITE SetDirectEnter)
    Q_PROPERTY(bool AutoFill READ AutoFill WRITE SetAutoFill)
    Q_PROPERTY(bool CenterDialog READ CenterDialog WRITE SetCenterDialog)
    Q_PROPERTY(QString Mask READ Mask WRITE SetMask)
    Q_PROPERTY(bool UseMask READ UseMask WRITE SetUseMask)
    Q_PROPERTY(int FloatDigits READ FloatDigits WRITE SetFloatDigits)
    Q_PROPERTY(bool RightControl READ RightControl WRITE SetRightControl)
    Q_PROPERTY(QString BtnHint READ BtnHint WRITE SetBtnHint)
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE SetDisplayFormat)
    Q_PROPERTY(bool HeightAuto READ HeightAuto WRITE SetHeightAuto)
public:
    explicit TsohoEdit(QWidget *Parent = nullptr) : TsohoCustomEdit(Parent) {}

private:
    int valueKindValue() const { return ValueKind(); }
    void setValueKindValue(int Value) { SetValueKind(TValueKind(Value)); }
};
