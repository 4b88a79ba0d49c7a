// Glyphs, the shared glyph cache, the kind glyphs and what both kit buttons share (modal results,
// drop-down menus). The buttons themselves are in SohoSpeedButton.cpp and SohoBitBtn.cpp.
#include "kit/SohoBtns.h"
#include "kit/SohoBtnsShared.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

// ---- TBitPool ----

TBitPool::~TBitPool()
{
    SetBitCount(0);
}

// Storage grows in 32-bit words, rounded up: 33 bits need two words, 32 need one. Added words
// start cleared, and a negative Value counts as 0.
void TBitPool::SetBitCount(int Value)
{
    const int words = Value > 0 ? (Value + 31) / 32 : 0;
    if (words != int(m_words.size()))
        m_words.resize(std::size_t(words), 0u);
    m_size = std::max(Value, 0);
}

bool TBitPool::GetBit(int Index) const
{
    // Negative indexes need their own test, because -1 / 32 is 0 in C++ and would pass as the
    // first word. The upper bound is the end of the last word, not m_size.
    if (Index < 0 || Index / 32 >= int(m_words.size()))
        return false;
    return (m_words[std::size_t(Index / 32)] >> (Index % 32)) & 1u;
}

void TBitPool::SetBit(int Index, bool Value)
{
    if (Index < 0 || Index / 32 >= int(m_words.size()))
        return;
    const quint32 bit = 1u << (Index % 32);
    quint32 &word = m_words[std::size_t(Index / 32)];
    word = Value ? (word | bit) : (word & ~bit);
}

// Returns the lowest free index, or -1 when the pool is full or empty, which AllocateSlot takes as
// the sign to grow.
int TBitPool::FirstClearBit() const
{
    for (std::size_t w = 0; w < m_words.size(); ++w) {
        if (m_words[w] == 0xFFFFFFFFu)
            continue;
        for (int b = 0; b < 32; ++b) {
            const int index = int(w) * 32 + b;
            // The last word may have bits past m_size. They are clear but stand for no slot, so
            // with 33 bits the scan of word 1 stops at index 33.
            if (index >= m_size)
                return -1;
            if (!((m_words[w] >> b) & 1u))
                return index;
        }
    }
    return -1;
}

// ---- TGlyphList ----

TGlyphList::TGlyphList(int Width, int Height) : TCustomImageList(Width, Height) {}

TGlyphList::~TGlyphList() = default;

// Reuses the lowest released slot before growing the list, so indexes held by other glyphs never
// move. The caller still has to fill the slot and raise m_count.
int TGlyphList::AllocateSlot()
{
    int slot = m_used.FirstClearBit();
    if (slot < 0) {
        // The list is full: an empty image is appended as a placeholder and the bit pool is
        // stretched to the new image count, so that the SetBit below finds its word.
        slot = TCustomImageList::Add(QImage());
        m_used.SetBitCount(TCustomImageList::Count());
    }
    m_used.SetBit(slot, true);
    return slot;
}

int TGlyphList::AddImage(const QImage &Image, const QImage &Mask)
{
    const int slot = AllocateSlot();
    Replace(slot, Image, Mask);
    ++m_count;
    return slot;
}

int TGlyphList::AddMaskedImage(const QImage &Image, const QColor &MaskColor)
{
    const int slot = AllocateSlot();
    ReplaceMasked(slot, Image, MaskColor);
    ++m_count;
    return slot;
}

// The picture stays in the list until the slot is reused. Testing the bit first keeps a second
// release of the same index from lowering m_count twice.
void TGlyphList::ReleaseSlot(int Index)
{
    if (m_used.GetBit(Index)) {
        --m_count;
        m_used.SetBit(Index, false);
    }
}

// ---- TGlyphCache ----

TGlyphCache::~TGlyphCache() = default;

// Glyphs of equal size share one list. The lists are held by unique_ptr, so a returned pointer
// stays valid while others are added or erased, until GiveBackList destroys that very list.
TGlyphList *TGlyphCache::ListForSize(int Width, int Height)
{
    for (auto it = m_lists.rbegin(); it != m_lists.rend(); ++it)
        if ((*it)->Width() == Width && (*it)->Height() == Height)
            return it->get();
    m_lists.push_back(std::make_unique<TGlyphList>(Width, Height));
    return m_lists.back().get();
}

// Destroys the list once its last image has been released, so the caller must drop its pointer
// afterwards. A null list, or one still in use, is left alone.
void TGlyphCache::GiveBackList(TGlyphList *List)
{
    if (!List || List->Count() != 0)
        return;
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it)
        if (it->get() == List) {
            m_lists.erase(it);
            return;
        }
}

namespace {
// A function-local static is built on first use, so the cache does not depend on the
// initialisation order of other globals.
std::unique_ptr<TGlyphCache> &sharedCache()
{
    static std::unique_ptr<TGlyphCache> cache;
    return cache;
}

TGlyphCache *ensureSharedCache()
{
    auto &cache = sharedCache();
    if (!cache)
        cache = std::make_unique<TGlyphCache>();
    return cache.get();
}
} // namespace

// Unlike ensureSharedCache, this does not create the cache. It returns null before the first glyph
// exists and after the last one has dropped the cache.
TGlyphCache *SharedGlyphCache()
{
    return sharedCache().get();
}

// ---- TButtonGlyph ----

TButtonGlyph::TButtonGlyph() : Color(BtnFaceColor())
{
    // Changes made to the bitmap in place also have to discard the state images built from it.
    m_bitmap.OnChange = [this](TBitmap *Sender) { BitmapChanged(Sender); };
    ensureSharedCache();
}

TButtonGlyph::~TButtonGlyph()
{
    // The hook captures this, so it is cut first: nothing that happens to the bitmap during
    // teardown may call back into a half-destroyed glyph.
    m_bitmap.OnChange = nullptr;
    ReleaseStateImages();
    // This comes after ReleaseStateImages, since giving back the list is what can leave the cache
    // empty. The next glyph constructed makes a new cache.
    auto &cache = sharedCache();
    if (cache && cache->IsEmpty())
        cache.reset();
}

// Takes a strip of square images side by side and derives their number from its proportions: 64x16
// gives 4, while 80x16 would give 5 and is taken as a single image. When the width is no multiple
// of the height, as in 40x16, the previous count stays.
void TButtonGlyph::SetGlyphBitmap(const TBitmap *Value)
{
    ReleaseStateImages();
    m_bitmap.Assign(Value);
    if (Value && Value->Height() > 0) {
        TransparentColor = Value->TransparentColor();
        if (Value->Width() % Value->Height() == 0) {
            const int count = Value->Width() / Value->Height();
            m_numGlyphs = count > 4 ? 1 : count;
        }
    }
}

void TButtonGlyph::SetGlyphBitmap(const QImage &Value)
{
    const TBitmap bitmap(Value);
    SetGlyphBitmap(&bitmap);
}

// The count fixes the width of one image, so state images cut with the old count are released and
// rebuilt on the next draw. Zero is ignored, and OnChange is not raised.
void TButtonGlyph::SetGlyphCount(int Value)
{
    if (Value == 0 || Value == m_numGlyphs)
        return;
    ReleaseStateImages();
    m_numGlyphs = Value;
}

void TButtonGlyph::BitmapChanged(TBitmap *Sender)
{
    if (Sender != &m_bitmap)
        return;
    if (!m_bitmap.Empty())
        TransparentColor = m_bitmap.TransparentColor();
    // The stale images go before OnChange is raised, so a listener that redraws at once gets
    // images built from the new bitmap. The image count is left as it was.
    ReleaseStateImages();
    if (OnChange)
        OnChange(this);
}

// Slots are released first, because the cache drops a list only when no slot is in use. The
// pointer is then cleared: the list may be gone, and the next bitmap may need another size.
void TButtonGlyph::ReleaseStateImages()
{
    for (int &index : m_indexes) {
        if (index != -1 && m_glyphList)
            m_glyphList->ReleaseSlot(index);
        index = -1;
    }
    if (TGlyphCache *cache = SharedGlyphCache())
        cache->GiveBackList(m_glyphList);
    m_glyphList = nullptr;
}

// Builds the image for a state on first use and returns its slot in the shared list, or -1 when
// there is nothing to cut. Later calls return the remembered slot until ReleaseStateImages resets
// it.
int TButtonGlyph::BuildStateImage(TButtonState State)
{
    // With fewer than three images there is none for the pressed state, so it shares the slot of
    // bsUp instead of storing a duplicate.
    if (State == bsDown && m_numGlyphs < 3)
        State = bsUp;
    int &index = m_indexes[std::size_t(State)];
    if (index != -1)
        return index;
    const int numGlyphs = std::max(m_numGlyphs, 1);
    const int w = m_bitmap.Width() / numGlyphs;
    const int h = m_bitmap.Height();
    // The width can round down to 0, for example 3 pixels shared by 4 images.
    if (w == 0 || h == 0)
        return -1;
    if (!m_glyphList)
        m_glyphList = ensureSharedCache()->ListForSize(w, h);

    // The state's numeric value picks the image in the strip. A state beyond the last image falls
    // back to the first.
    const int source = int(State) < numGlyphs ? int(State) : 0;
    const QImage image = m_bitmap.Image().copy(source * w, 0, w, h).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = TransparentColor.rgb();
    // The source image on the face colour: its transparent colour becomes Color.
    const auto onFace = [&] {
        QImage work = image;
        const QRgb face = Color.rgb();
        for (int y = 0; y < h; ++y) {
            // Reading the line as QRgb relies on the conversion to ARGB32 above. The non-const
            // scanLine detaches work, so image keeps its original pixels.
            auto *line = reinterpret_cast<QRgb *>(work.scanLine(y));
            for (int x = 0; x < w; ++x)
                if ((line[x] | 0xFF000000u) == transparent)
                    line[x] = face;
        }
        return work;
    };

    switch (State) {
    case bsUp:
    case bsDown:
        // The face colour doubles as the mask colour, so pixels that had this colour in the source
        // are masked along with the replaced ones.
        index = m_glyphList->AddMaskedImage(onFace(), Color);
        break;
    case bsExclusive:
        // The source goes in unchanged here, masked by its own transparent colour rather than by
        // the face colour.
        index = m_glyphList->AddMaskedImage(image, TransparentColor);
        break;
    case bsDisabled:
        if (numGlyphs > 1) {
            index = m_glyphList->AddImage(onFace());
        } else {
            // One image only: a white copy of its dark pixels one pixel down and right, under
            // a copy in the button-shadow colour, on the face.
            const bool mono = m_bitmap.Monochrome();
            // In a monochrome bitmap, dark means a grey value below 128. In a coloured one it is
            // anything except the transparent colour and pure white, so even a very light grey
            // belongs to the shape.
            const auto dark = [mono, transparent](QRgb c) {
                if (mono)
                    return qGray(c) < 128;
                const QRgb rgb = c | 0xFF000000u;
                return rgb != transparent && rgb != 0xFFFFFFFFu;
            };
            index = m_glyphList->AddImage(EmbossShape(image, dark, Color, Qt::white, BtnShadowColor()));
        }
        break;
    }
    return index;
}

void TButtonGlyph::DrawStateImage(QPainter &Canvas, int X, int Y, bool Transparent, TButtonState State)
{
    if (m_bitmap.Empty() || m_bitmap.Width() == 0 || m_bitmap.Height() == 0)
        return;
    const int index = BuildStateImage(State);
    if (index < 0 || !m_glyphList)
        return;
    // bsExclusive is drawn without a filled background even when the caller asks for an opaque
    // one, so whatever is already painted under the glyph shows through.
    if (!Transparent && State != bsExclusive)
        m_glyphList->DrawOpaque(Canvas, X, Y, index, Color);
    else
        m_glyphList->Draw(Canvas, X, Y, index);
}

// TextRect is expected to be the rectangle measured by ComputeLayout. An enabled caption uses the
// pen already set on the painter; the disabled one sets its own, which restore undoes.
void TButtonGlyph::DrawCaptionText(QPainter &Canvas, const QString &Caption, TButtonState State,
                                   const QRect &TextRect)
{
    Canvas.save();
    Canvas.setBrush(Qt::NoBrush);
    if (State == bsDisabled) {
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic;
        // The white copy goes first, one pixel down and right, so that the grey text covers it and
        // leaves just a light edge.
        Canvas.setPen(Qt::white);
        Canvas.drawText(TextRect.translated(1, 1), flags, Caption);
        Canvas.setPen(QColor(0x80, 0x80, 0x80));
        Canvas.drawText(TextRect, flags, Caption);
    } else {
        Canvas.drawText(TextRect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, Caption);
    }
    Canvas.restore();
}

// Places glyph and caption as one group inside Client. A Margin of -1 centres the group, and a
// Spacing of -1 asks for the gap to be worked out from the free room. Nothing is painted; the
// canvas serves to measure the text in its current font.
void TButtonGlyph::ComputeLayout(QPainter &Canvas, const QRect &Client, QRect &TextRect,
                                 QPoint &GlyphPos, int Spacing, int Margin, TButtonLayout Layout,
                                 const QString &Caption) const
{
    const int cw = Client.width();
    const int ch = Client.height();
    const int numGlyphs = std::max(m_numGlyphs, 1);
    const int gw = m_bitmap.Empty() ? 0 : m_bitmap.Width() / numGlyphs;
    const int gh = m_bitmap.Empty() ? 0 : m_bitmap.Height();

    int tw = 0, th = 0;
    if (!Caption.isEmpty()) {
        const QRect measured = Canvas.fontMetrics().boundingRect(QRect(0, 0, cw, 0),
                                                                 Qt::TextShowMnemonic, Caption);
        tw = measured.width();
        th = measured.height();
    }

    const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
    int textX = 0, textY = 0;
    if (horizontal) {
        // Across the layout direction each part is centred by itself, with both halves rounded
        // down: a glyph 16 high in a client 25 high starts at 12 - 8 = 4.
        GlyphPos.setY(ch / 2 - gh / 2);
        textY = ch / 2 - th / 2;
    } else {
        GlyphPos.setX(cw / 2 - gw / 2);
        textX = cw / 2 - tw / 2;
    }

    // Without text or without glyph there is nothing to space.
    if (tw == 0 || gw == 0)
        Spacing = 0;

    const int clientSize = horizontal ? cw : ch;
    const int glyphSize = horizontal ? gw : gh;
    const int textSize = horizontal ? tw : th;
    if (Margin == -1) {
        if (Spacing == -1) {
            // The free room is split into three equal parts. With a client of 100, a glyph of 16
            // and text of 40, 44 / 3 gives 14: the glyph starts at 14, the text at 44, and the
            // rounding remainder ends up on the far side.
            Margin = (clientSize - (glyphSize + textSize)) / 3;
            Spacing = Margin;
        } else {
            // With the same sizes and a Spacing of 4, the margin is 50 - 60 / 2 = 20, so the group
            // runs from 20 to 80.
            Margin = clientSize / 2 - (glyphSize + Spacing + textSize) / 2;
        }
    } else if (Spacing == -1) {
        // With a fixed margin the text is centred in the room left beyond the glyph: for a Margin
        // of 10, (100 - 26) / 2 - 20 = 17, which leaves 17 on both sides of the text.
        Spacing = (clientSize - (Margin + glyphSize)) / 2 - textSize / 2;
    }

    // Margin counts from the edge the glyph sits at. For blGlyphRight with a Margin of 20 and a
    // Spacing of 4, the glyph lands at 100 - 20 - 16 = 64 and the text at 64 - 4 - 40 = 20.
    switch (Layout) {
    case blGlyphLeft:
        GlyphPos.setX(Margin);
        textX = GlyphPos.x() + gw + Spacing;
        break;
    case blGlyphRight:
        GlyphPos.setX(cw - Margin - gw);
        textX = GlyphPos.x() - Spacing - tw;
        break;
    case blGlyphTop:
        GlyphPos.setY(Margin);
        textY = GlyphPos.y() + gh + Spacing;
        break;
    case blGlyphBottom:
        GlyphPos.setY(ch - Margin - gh);
        textY = GlyphPos.y() - Spacing - th;
        break;
    }

    // Up to here all positions are relative to the client's corner; now they move into the
    // canvas's coordinates.
    GlyphPos += Client.topLeft();
    TextRect = Caption.isEmpty() ? QRect(Client.left() + textX, Client.top() + textY, 0, 0)
                                 : QRect(Client.left() + textX, Client.top() + textY, tw, th);
}

QRect TButtonGlyph::DrawGlyphAndCaption(QPainter &Canvas, const QRect &Client, bool Transparent,
                                        TButtonState State, int Spacing, int Margin,
                                        TButtonLayout Layout, const QString &Caption)
{
    QRect textRect;
    QPoint glyphPos;
    ComputeLayout(Canvas, Client, textRect, glyphPos, Spacing, Margin, Layout, Caption);
    DrawStateImage(Canvas, glyphPos.x(), glyphPos.y(), Transparent, State);
    DrawCaptionText(Canvas, Caption, State, textRect);
    return textRect;
}

// ---- Kind glyphs ----

namespace {
// Indexed by the numeric value of TBitBtnKind, so the order must follow that enumeration. The null
// entry marks a kind that has no glyph.
constexpr std::array<const char *, 11> kKindGlyphNames{
    nullptr,   "sbBOK",  "sbBCANCEL", "sbBHELP",   "sbBYES", "sbBNO",
    "sbBCLOSE", "sbBABORT", "sbBRETRY", "sbBIGNORE", "sbBALL",
};

std::array<std::unique_ptr<TBitmap>, 11> &kindGlyphs()
{
    static std::array<std::unique_ptr<TBitmap>, 11> glyphs;
    return glyphs;
}
} // namespace

const TBitmap *KindGlyph(TBitBtnKind Kind)
{
    // The unsigned cast turns a negative kind into a huge number, so the single upper bound test
    // below refuses it too.
    const auto index = std::size_t(Kind);
    if (index >= kKindGlyphNames.size() || !kKindGlyphNames[index])
        return nullptr;
    auto &slot = kindGlyphs()[index];
    if (!slot) {
        // The resources have to be registered before the ":/glyphs/" path below can be opened.
        InitKitResources();
        static bool cleanupRegistered = false;
        // Qt runs post routines when the application object is destroyed, which frees the bitmaps
        // before static destruction. If no application exists yet, the flag stays false and a
        // later load tries again.
        if (!cleanupRegistered && QCoreApplication::instance()) {
            qAddPostRoutine(FreeKindGlyphs);
            cleanupRegistered = true;
        }
        slot = std::make_unique<TBitmap>(
            QImage(QLatin1String(":/glyphs/") + QLatin1String(kKindGlyphNames[index])));
    }
    // The cache keeps ownership; the pointer is valid until FreeKindGlyphs runs.
    return slot.get();
}

// Empties the slots but keeps the array, so a later KindGlyph call simply loads its bitmap again.
void FreeKindGlyphs()
{
    for (auto &glyph : kindGlyphs())
        glyph.reset();
}

// ---- Forms and modal results ----

namespace {
const char kModalResult[] = "ModalResult";

// A dialog shown modally ends with its modal result once the event that set it has been handled.
void checkModalResult(QPointer<QWidget> Form)
{
    // The QPointer is null if the form was destroyed while the call was queued, and qobject_cast
    // passes that null on.
    auto *dialog = qobject_cast<QDialog *>(Form.data());
    if (!dialog || !dialog->isVisible() || !dialog->isModal())
        return;
    // The result is read again on delivery, so a value set back to mrNone in the meantime keeps
    // the dialog open.
    const int result = FormModalResult(dialog);
    if (result != mrNone)
        dialog->done(result);
}
} // namespace

int FormModalResult(const QWidget *Form)
{
    return Form ? Form->property(kModalResult).toInt() : mrNone;
}

void SetFormModalResult(QWidget *Form, int Value)
{
    if (!Form)
        return;
    Form->setProperty(kModalResult, Value);
    // With Form as context, Qt drops the queued call if the form dies first. Setting a result
    // twice queues two checks, but done() hides the dialog, so the second finds it invisible and
    // returns.
    if (Value != mrNone)
        QMetaObject::invokeMethod(
            Form, [form = QPointer<QWidget>(Form)] { checkModalResult(form); }, Qt::QueuedConnection);
}

// ---- Popup menus ----

TPopupAlignment PopupMenuAlignment(const QMenu *Menu)
{
    if (!Menu)
        return paLeft;
    const QVariant value = Menu->property("Alignment");
    return value.isValid() ? TPopupAlignment(value.toInt()) : paLeft;
}

void SetPopupMenuAlignment(QMenu *Menu, TPopupAlignment Alignment)
{
    if (Menu)
        Menu->setProperty("Alignment", int(Alignment));
}

// A menu without the property counts as opening automatically; it takes an explicit false to turn
// that off.
bool PopupMenuAutoPopup(const QMenu *Menu)
{
    if (!Menu)
        return false;
    const QVariant value = Menu->property("AutoPopup");
    return !value.isValid() || value.toBool();
}

QObject *PopupComponent(const QMenu *Menu)
{
    return Menu ? Menu->property("PopupComponent").value<QObject *>() : nullptr;
}

// Gives the point in the button's own coordinates. For an 80x24 button, dmpBottom yields (-1, 24),
// (81, 24) or (40, 24) for left, right and centre. Any other position yields (80, -1) or (-1, -1)
// beside the button, while centre again falls below it. ExecDropDownMenu then shifts the point by
// the menu's width.
QPoint DropDownPopupPoint(int Width, int Height, TsohoDropDownMenuPos Position,
                          TPopupAlignment Alignment)
{
    if (Position == dmpBottom) {
        switch (Alignment) {
        case paLeft: return {-1, Height};
        case paRight: return {Width + 1, Height};
        case paCenter: break;
        }
        return {Width / 2, Height};
    }
    switch (Alignment) {
    case paLeft: return {Width, -1};
    case paRight: return {-1, -1};
    case paCenter: break;
    }
    return {Width / 2, Height};
}

namespace {

// Swallows the mouse press that closed a drop-down menu when Qt hands it on to the button that
// opened the menu, so that the click does not open the menu again. It lives until the events
// already pending have been handled.
class PressEater : public QObject
{
public:
    explicit PressEater(QWidget *Button) : m_button(Button)
    {
        // The filter sits on the application because the press may be delivered to an object other
        // than the button. The zero timer ends the wait if no press is pending.
        qApp->installEventFilter(this);
        QTimer::singleShot(0, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (m_done || !m_button)
            return false;
        const QEvent::Type type = Event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(Watched, Event);
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        // Watched can be any object, so the position is taken from global coordinates rather than
        // from the event's local ones.
        const QPoint local = m_button->mapFromGlobal(mouse->globalPosition().toPoint());
        const bool eat = mouse->button() == Qt::LeftButton && m_button->rect().contains(local);
        // The first press ends the wait whether it is eaten or not, so a press elsewhere or with
        // another button goes through and later clicks work normally.
        finish();
        return eat;
    }

private:
    // Reached from the timer or from the filter, whichever comes first; m_done makes the other
    // call do nothing. deleteLater is needed because the object may still be inside its own
    // eventFilter.
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        qApp->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> m_button;
    bool m_done = false;
};

} // namespace

void ExecDropDownMenu(QWidget *Button, QMenu *Menu, TsohoDropDownMenuPos Position)
{
    if (!Button || !Menu)
        return;
    const TPopupAlignment alignment = PopupMenuAlignment(Menu);
    QPoint at = Button->mapToGlobal(
        DropDownPopupPoint(Button->width(), Button->height(), Position, alignment));
    // The menu stands left of the point when right-aligned, around it when centred.
    const int menuWidth = Menu->sizeHint().width();
    if (alignment == paRight)
        at.rx() -= menuWidth;
    else if (alignment == paCenter)
        at.rx() -= menuWidth / 2;
    // Set before exec, so that code running while the menu is open can ask PopupComponent which
    // button opened it.
    Menu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(Button));
    // Blocks in a nested event loop until the menu closes. Handlers may destroy the button or the
    // menu meanwhile, so neither is touched afterwards.
    Menu->exec(at);
}

// The object owns itself and is deleted through finish(). Call this once the menu has closed, as
// the wait covers just the events pending then.
void EatNextPressInside(QWidget *Button)
{
    new PressEater(Button);
}

// ---- Content drawn from an image list ----

QRect DrawImageListContent(QPainter &Canvas, const TCustomImageList *Images, int ImageIndex,
                           int NumGlyphs, const QRect &Client, TButtonState State, int Spacing,
                           int Margin, TButtonLayout Layout, const QString &Caption)
{
    // This temporary glyph supplies layout and caption drawing; the picture itself is painted
    // straight from Images, which must not be null.
    TButtonGlyph glyph;
    const QImage image = Images->GetImage(ImageIndex);
    glyph.SetGlyphBitmap(image);
    // A null image has no bottom-left pixel to read.
    if (!image.isNull())
        glyph.Color = QColor(image.pixel(0, image.height() - 1));
    QRect textRect;
    QPoint glyphPos;
    glyph.ComputeLayout(Canvas, Client, textRect, glyphPos, Spacing, Margin, Layout, Caption);
    // With more than one glyph, the image after ImageIndex is the disabled picture: index 4 draws
    // image 5.
    if (State != bsDisabled)
        Images->Draw(Canvas, glyphPos.x(), glyphPos.y(), ImageIndex, true);
    else
        Images->Draw(Canvas, glyphPos.x(), glyphPos.y(), NumGlyphs > 1 ? ImageIndex + 1 : ImageIndex,
                     false);
    glyph.DrawCaptionText(Canvas, Caption, State, textRect);
    return textRect;
}

void DrawFocusRectangle(QPainter &Canvas, const QRect &Rect, const QColor &Color)
{
    if (Rect.width() <= 0 || Rect.height() <= 0)
        return;
    Canvas.save();
    Canvas.setRenderHint(QPainter::Antialiasing, false);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setPen(QPen(Color, 1, Qt::DotLine));
    // A one-pixel outline covers one pixel more than the rectangle's width and height, so it is
    // shrunk by one to keep the right and bottom edges inside Rect.
    Canvas.drawRect(Rect.adjusted(0, 0, -1, -1));
    Canvas.restore();
}
