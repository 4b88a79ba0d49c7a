#pragma once

#include "kit/KitImages.h"
#include "kit/SoGraph.h"
#include "kit/SoMultimedia.h"
#include "platform/classes/FontFit.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QShortcut;

// The kit's buttons: the glyph that a button shows in its four states and the shared cache of
// the state images, the tool button (TsohoSpeedButton) and the push button (TsohoBitBtn).

// ---- Glyphs ----

// The drawing states of a button, in the order of the images inside a glyph bitmap.
enum TButtonState : int { bsUp, bsDisabled, bsDown, bsExclusive };

// Where the glyph stands beside the caption.
enum TButtonLayout : int { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A growable set of bits.
class TBitPool
{
public:
    TBitPool() = default;
    ~TBitPool();
    TBitPool(const TBitPool &) = delete;
    TBitPool &operator=(const TBitPool &) = delete;

    int Size() const { return m_size; }
    // New bits are clear.
    void SetBitCount(int Value);
    bool GetBit(int Index) const;
    void SetBit(int Index, bool Value);
    // The lowest clear bit below Size, or -1.
    int FirstClearBit() const;

private:
    int m_size = 0;
    std::vector<quint32> m_words;
};

// An image list of one image size whose slots are handed out and given back.
class TGlyphList : public TCustomImageList
{
    Q_OBJECT
public:
    TGlyphList(int Width, int Height);
    ~TGlyphList() override;

    // The number of slots in use (the list may hold more images, kept for reuse).
    int Count() const { return m_count; }
    const TBitPool &Used() const { return m_used; }

    // Puts Image into a free slot (appending one when none is free) and returns the slot. AddImage
    // masks with Mask (white = transparent; none: opaque), AddMaskedImage with every pixel of
    // MaskColor.
    int AddImage(const QImage &Image, const QImage &Mask = QImage());
    int AddMaskedImage(const QImage &Image, const QColor &MaskColor);
    // Frees a used slot; its image stays for the next user.
    void ReleaseSlot(int Index);

private:
    int AllocateSlot();

    TBitPool m_used;
    int m_count = 0;
};

// The image lists of all glyphs, one per image size.
class TGlyphCache
{
public:
    TGlyphCache() = default;
    ~TGlyphCache();
    TGlyphCache(const TGlyphCache &) = delete;
    TGlyphCache &operator=(const TGlyphCache &) = delete;

    // The list for that image size, made when there is none yet.
    TGlyphList *ListForSize(int Width, int Height);
    // Frees List when none of its slots is used any more.
    void GiveBackList(TGlyphList *List);
    bool IsEmpty() const { return m_lists.empty(); }
    int ListCount() const { return int(m_lists.size()); }

private:
    std::vector<std::unique_ptr<TGlyphList>> m_lists;
};

// The process-wide cache: made by the first glyph, freed with the last once it is empty;
// nullptr while there is none.
TGlyphCache *SharedGlyphCache();

// The glyph of a button: a bitmap of one to four images side by side (up, disabled, down,
// exclusive), drawn in a state together with the caption. The state images are built on first
// use and kept in the shared cache until the bitmap or the image count changes.
class TButtonGlyph
{
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph &) = delete;
    TButtonGlyph &operator=(const TButtonGlyph &) = delete;

    // The face colour the images are composed on; the button face colour at first.
    QColor Color;
    // The colour that counts as transparent in Bitmap (olive at first, then the bitmap's own).
    QColor TransparentColor{0x80, 0x80, 0x00};

    TBitmap *Bitmap() { return &m_bitmap; }
    const TBitmap *Bitmap() const { return &m_bitmap; }
    // Takes a copy of Value (nullptr empties the glyph). A bitmap whose width is a whole multiple
    // of its height sets NumGlyphs to that multiple, or to 1 when it is above 4.
    void SetGlyphBitmap(const TBitmap *Value);
    void SetGlyphBitmap(const QImage &Value);
    int NumGlyphs() const { return m_numGlyphs; }
    // 0 and the current count are ignored.
    void SetGlyphCount(int Value);

    TGlyphList *GlyphList() const { return m_glyphList; }
    // The cache slot of a state's image, -1 while not built.
    int Indexes(TButtonState State) const { return m_indexes[std::size_t(State)]; }

    // Builds the image of State in the shared cache (once) and returns its slot; -1 when the
    // glyph is empty. The down state shows the up image when there are fewer than 3 images.
    int BuildStateImage(TButtonState State);
    // Gives every built state image back to the cache.
    void ReleaseStateImages();

    // Draws the state's image at X, Y: transparent, or (not Transparent, and not exclusive) on
    // Color without blending.
    void DrawStateImage(QPainter &Canvas, int X, int Y, bool Transparent, TButtonState State);
    // The caption in TextRect: centred on one line, or when disabled embossed from the top-left.
    // The canvas's pen is the text colour.
    void DrawCaptionText(QPainter &Canvas, const QString &Caption, TButtonState State,
                         const QRect &TextRect);
    // Places glyph and caption in Client. Margin -1 centres the pair, Spacing -1 spreads it; the
    // caption is measured with the canvas's font.
    void ComputeLayout(QPainter &Canvas, const QRect &Client, QRect &TextRect, QPoint &GlyphPos,
                       int Spacing, int Margin, TButtonLayout Layout, const QString &Caption) const;
    // ComputeLayout, the image and the caption; returns the caption's rectangle.
    QRect DrawGlyphAndCaption(QPainter &Canvas, const QRect &Client, bool Transparent,
                              TButtonState State, int Spacing, int Margin, TButtonLayout Layout,
                              const QString &Caption);

    // Raised after the bitmap's content changed.
    std::function<void(TButtonGlyph *Sender)> OnChange;

private:
    void BitmapChanged(TBitmap *Sender);

    TBitmap m_bitmap;
    TGlyphList *m_glyphList = nullptr;
    std::array<int, 4> m_indexes{-1, -1, -1, -1};
    int m_numGlyphs = 1;
};

// The standard button kinds.
enum TBitBtnKind : int {
    bkCustom,
    bkOK,
    bkCancel,
    bkHelp,
    bkYes,
    bkNo,
    bkClose,
    bkAbort,
    bkRetry,
    bkIgnore,
    bkAll
};

// The ready-made glyph of a kind (two images of 18 pixels: normal and disabled), loaded on first
// request; nullptr for bkCustom.
const TBitmap *KindGlyph(TBitBtnKind Kind);
// Frees the loaded kind glyphs (done when the program ends).
void FreeKindGlyphs();

// ---- Forms, modal results, menus ----

// The results a button hands its form.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10
};

// A form's modal result (its "ModalResult" property). A click on a kit button stores the button's
// result there; when it is not mrNone once the click has been handled, a dialog form ends with it
// (QDialog::done), so a click handler may still clear it to keep the dialog open.
int FormModalResult(const QWidget *Form);
void SetFormModalResult(QWidget *Form, int Value);

// How a drop-down menu stands against the point it pops up at.
enum TPopupAlignment : int { paLeft, paRight, paCenter };
// Where a button's drop-down menu opens: below it, or beside it.
enum TsohoDropDownMenuPos : int { dmpBottom, dmpRight };

// A popup menu's alignment (its "Alignment" property, paLeft when unset) and its automatic
// popup (its "AutoPopup" property, on when unset).
TPopupAlignment PopupMenuAlignment(const QMenu *Menu);
void SetPopupMenuAlignment(QMenu *Menu, TPopupAlignment Alignment);
bool PopupMenuAutoPopup(const QMenu *Menu);
// The control that opened the menu last (its "PopupComponent" property).
QObject *PopupComponent(const QMenu *Menu);

// The point, in a button's client coordinates, at which its drop-down menu opens.
QPoint DropDownPopupPoint(int Width, int Height, TsohoDropDownMenuPos Position,
                          TPopupAlignment Alignment);

// ---- Speed button ----

// The kit's tool button: no focus, a glyph or an image-list image with a caption, flat look with
// hot tracking, groups in which one button is down, toggles, and an optional drop-down menu.
// Clicks are the clicked() signal; a grouped button has toggled Down before it is raised.
class TsohoSpeedButton : public QWidget, public IFontFitCaption
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
public:
    explicit TsohoSpeedButton(QWidget *Parent = nullptr);
    ~TsohoSpeedButton() override;

    // Kept for the forms; the content is placed by Layout, Margin and Spacing alone.
    TAlignment Alignment() const { return m_alignment; }
    void SetAlignment(TAlignment Value);
    bool AllowAllUp() const { return m_allowAllUp; }
    void SetAllowAllUp(bool Value);
    TCustomImageList *Images() const { return m_images; }
    void SetImages(TCustomImageList *Value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Value);
    int GroupIndex() const { return m_groupIndex; }
    void SetGroupIndex(int Value);
    bool Down() const { return m_down; }
    void SetDown(bool Value);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &Value);
    QMenu *DropDownMenu() const { return m_dropDownMenu; }
    void SetDropDownMenu(QMenu *Value);
    TsohoDropDownMenuPos MenuPosition() const { return m_menuPosition; }
    void SetMenuPosition(TsohoDropDownMenuPos Value) { m_menuPosition = Value; }
    bool Flat() const { return m_flat; }
    void SetFlat(bool Value);
    const TBitmap *Glyph() const { return m_glyph->Bitmap(); }
    void SetGlyph(const TBitmap *Value);
    void SetGlyph(const QImage &Value);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout Value);
    int Margin() const { return m_margin; }
    void SetMargin(int Value);
    int NumGlyphs() const { return m_glyph->NumGlyphs(); }
    void SetNumGlyphs(int Value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int Value);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool Value);

    bool MouseInControl() const { return m_mouseInControl; }
    TButtonState State() const { return m_state; }
    TButtonGlyph *ButtonGlyph() const { return m_glyph.get(); }

    // The caption in the button's font against the room that its frame, glyph and spacing leave.
    QSize CaptionTextSize() const override;
    QRect CaptionRect() const override;

    // Raises clicked().
    virtual void Click();

signals:
    void clicked();
    void doubleClicked();
    void mouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void mouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    void mouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    bool event(QEvent *Event) override;

private:
    void press(QMouseEvent *Event);
    void release(const QPoint &Pos);
    void mouseEnter();
    void mouseLeave();
    void updateTracking();
    // The group message: Sender of this button's group went down or changed AllowAllUp.
    void buttonPressed(int Group, TsohoSpeedButton *Sender);
    void notifyGroup();
    void updateShortcut();

    std::unique_ptr<TButtonGlyph> m_glyph;
    int m_groupIndex = 0;
    bool m_down = false;
    bool m_dragging = false;
    bool m_allowAllUp = false;
    TButtonLayout m_layout = blGlyphLeft;
    int m_spacing = 4;
    bool m_transparent = true;
    int m_margin = -1;
    bool m_flat = false;
    bool m_menuShowing = false;
    bool m_mouseInControl = false;
    QPointer<QMenu> m_dropDownMenu;
    TsohoDropDownMenuPos m_menuPosition = dmpBottom;
    TAlignment m_alignment = taCenter;
    QPointer<TCustomImageList> m_images;
    int m_imageIndex = -1;
    TButtonState m_state = bsUp;
    QString m_caption;
    int m_shortcutId = 0;
};

// ---- Bit button ----

enum TButtonStyle : int { bsAutoDetect, bsWin31, bsNew };
enum TsohoButtonType : int { btRectangle, btEllipse };

class TsohoCustomButton;
// Paint events: Canvas, the content rectangle, the pressed state and the focus state.
using TsohoButtonPaintEvent = std::function<void(TsohoCustomButton *Sender, QPainter &Canvas,
                                                 const QRect &Rect, bool IsDown, bool IsDefault)>;

// The owner-drawn push button the kit builds on. A click plays the click sound (when a sound
// component and a ClickSound are set), stores ModalResult as the form's modal result and raises
// clicked(). Default buttons take Enter in a dialog; a Cancel button takes Escape in its window.
class TsohoCustomButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)
    Q_PROPERTY(bool DrawFocus READ DrawFocus WRITE SetDrawFocus)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)
    Q_PROPERTY(bool Flat READ Flat WRITE SetFlat)
    Q_PROPERTY(QColor Color READ Color WRITE SetColor)
    Q_PROPERTY(bool ParentColor READ ParentColor WRITE SetParentColor)
    Q_PROPERTY(QString ClickSound READ ClickSound WRITE SetClickSound)
public:
    explicit TsohoCustomButton(QWidget *Parent = nullptr);
    ~TsohoCustomButton() override;

    QString Caption() const { return text(); }
    void SetCaption(const QString &Value) { setText(Value); }
    bool Default() const { return m_default; }
    void SetDefault(bool Value);
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool Value);
    int ModalResult() const { return m_modalResult; }
    void SetModalResult(int Value) { m_modalResult = Value; }

    bool DrawFocus() const { return m_drawFocus; }
    void SetDrawFocus(bool Value);
    TCustomImageList *Images() const { return m_images; }
    void SetImages(TCustomImageList *Value);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int Value);
    bool Flat() const { return m_flat; }
    void SetFlat(bool Value);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &Value);
    bool ParentColor() const { return m_parentColor; }
    void SetParentColor(bool Value);
    TsohoSound *Sound() const { return m_sound; }
    void SetSound(TsohoSound *Value) { m_sound = Value; }
    // A wave file name, or "#" and the name of a program wave resource.
    QString ClickSound() const { return m_clickSound; }
    void SetClickSound(const QString &Value) { m_clickSound = Value; }

    bool MouseInControl() const { return m_mouseInControl; }
    // On a form: whether the button is the form's focused control; else the flag that focus and
    // default styling keep.
    bool IsActive() const;

    TsohoButtonPaintEvent OnPaint;
    TsohoButtonPaintEvent OnAfterPaint;

protected:
    // Runs at the moment the button is clicked, before clicked() is raised.
    virtual void Click();
    // The push button's own click: the form's modal result, then clicked() follows.
    void ButtonClick();
    // Leaves clicked() out of the click that is running (the click has been handled otherwise).
    void SuppressClickSignal();

    virtual void DrawButton(QPainter &Canvas, TButtonState State, const QRect &Rect, bool IsDown,
                            bool IsFocused);
    virtual void DoPaint(QPainter &Canvas, const QRect &Rect, bool IsDown, bool IsDefault);
    virtual void DoAfterPaint(QPainter &Canvas, const QRect &Rect, bool IsDown, bool IsDefault);
    virtual void ParentColorChanged();
    virtual void MouseEnter();
    virtual void MouseLeave();

    void paintEvent(QPaintEvent *Event) override;
    void nextCheckState() override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void keyReleaseEvent(QKeyEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void changeEvent(QEvent *Event) override;

    bool m_mouseInControl = false;
    QColor m_color;

private:
    void endSuppression();

    bool m_drawFocus = true;
    QPointer<TCustomImageList> m_images;
    int m_imageIndex = -1;
    bool m_flat = false;
    bool m_parentColor = true;
    QPointer<TsohoSound> m_sound;
    QString m_clickSound;
    bool m_isActive = false;
    bool m_default = false;
    bool m_cancel = false;
    int m_modalResult = mrNone;
    bool m_suppressing = false;
    QShortcut *m_cancelShortcut = nullptr;
};

// The kit's push button: face and surround colours, flat and elliptical looks, a glyph or an
// image-list image, the standard kinds with their captions, glyphs and results, and a drop-down
// menu with a down mark.
class TsohoBitBtn : public TsohoCustomButton
{
    Q_OBJECT
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool MarkDropDown READ MarkDropDown WRITE SetMarkDropDown)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE SetBackColor)
public:
    explicit TsohoBitBtn(QWidget *Parent = nullptr);
    ~TsohoBitBtn() override;

    // Reading falls back to (and stores) bkCustom once Default, Cancel, ModalResult or the glyph
    // no longer match the kind.
    TBitBtnKind Kind();
    // A standard kind sets Default (OK, Yes), Cancel (Cancel, No), the caption, ModalResult and
    // the kind's two-image glyph.
    void SetKind(TBitBtnKind Value);

    const TBitmap *Glyph() const { return m_glyph->Bitmap(); }
    void SetGlyph(const TBitmap *Value);
    void SetGlyph(const QImage &Value);
    int NumGlyphs() const { return m_glyph->NumGlyphs(); }
    void SetNumGlyphs(int Value);
    TButtonStyle Style() const { return m_style; }
    void SetStyle(TButtonStyle Value);
    TsohoButtonType BtnType() const { return m_btnType; }
    void SetBtnType(TsohoButtonType Value);
    // The colour around the face; setting it turns ParentColor off.
    QColor BackColor() const { return m_backColor; }
    void SetBackColor(const QColor &Value);
    TButtonLayout Layout() const { return m_layout; }
    void SetLayout(TButtonLayout Value);
    int Spacing() const { return m_spacing; }
    void SetSpacing(int Value);
    int Margin() const { return m_margin; }
    void SetMargin(int Value);
    bool MarkDropDown() const { return m_markDropDown; }
    void SetMarkDropDown(bool Value);
    QMenu *DropDownMenu() const { return m_dropDownMenu; }
    void SetDropDownMenu(QMenu *Value);
    TsohoDropDownMenuPos MenuPosition() const { return m_menuPosition; }
    void SetMenuPosition(TsohoDropDownMenuPos Value) { m_menuPosition = Value; }
    // On while the drop-down menu is open.
    bool Down() const { return m_down; }
    void SetDown(bool Value);

    TButtonGlyph *ButtonGlyph() const { return m_glyph.get(); }

protected:
    void Click() override;
    void DrawButton(QPainter &Canvas, TButtonState State, const QRect &Rect, bool IsDown,
                    bool IsFocused) override;
    void ParentColorChanged() override;
    void MouseEnter() override;
    void MouseLeave() override;

    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    void drawFace(QPainter &Canvas, QRect &R, bool Pressed, bool IsFocused);
    void drawContent(QPainter &Canvas, const QRect &R, TButtonState State, bool Pressed,
                     bool IsFocused);
    void drawEllipse(QPainter &Canvas, const QRect &CR, TButtonState State, bool Pressed,
                     bool IsFocused);
    void drawEllipseCaption(QPainter &Canvas, const QRect &R, TButtonState State);
    void drawDropDownMark(QPainter &Canvas, const QRect &TextRect, TButtonState State);
    bool insideEllipse(const QPoint &Pos) const;
    void releaseForMenu(const QPoint &Pos);

    std::unique_ptr<TButtonGlyph> m_glyph;
    TButtonStyle m_style = bsNew;
    TBitBtnKind m_kind = bkCustom;
    TsohoButtonType m_btnType = btRectangle;
    QColor m_backColor;
    TButtonLayout m_layout = blGlyphLeft;
    int m_spacing = 4;
    int m_margin = -1;
    bool m_modifiedGlyph = false;
    bool m_markDropDown = true;
    QPointer<QMenu> m_dropDownMenu;
    bool m_pressedForMenu = false;
    TsohoDropDownMenuPos m_menuPosition = dmpBottom;
    bool m_menuShowing = false;
    bool m_down = false;
};
