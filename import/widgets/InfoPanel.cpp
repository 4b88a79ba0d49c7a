/*
 * Draws an icon and a caption on a rounded background, and keeps the widget's size and place in
 * step with its text, font and parent. Setters that affect the layout go through adjustToText,
 * which measures with textRect and resizes; the others only request a repaint. An aligned panel
 * also follows its parent through an event filter, and alignInParent then sets the geometry before
 * the text is fitted again. Painting measures with the same textRect, so the drawn text and the
 * computed size agree.
 */
#include "import/widgets/InfoPanel.h"

#include <QBitmap>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

// Outside any namespace: the resource initialiser is a global function.
static void initImportResources()
{
    // The pictures live in a static library, whose registration the linker would drop.
    static const bool done = [] {
        // Runs once however many pictures are loaded, because it sits in the initialiser of a
        // static local.
        Q_INIT_RESOURCE(import);
        return true;
    }();
    Q_UNUSED(done)
}

namespace {

// A bitmap of the program's resources with its pure blue made transparent.
QPixmap resourceBitmap(const QString &Name)
{
    // Must come before the load, or the ":/bitmaps/" path may not be registered yet.
    initImportResources();
    QPixmap picture(QStringLiteral(":/bitmaps/") + Name);
    // A picture that fails to load stays null and has width 0, so the layout simply leaves no room
    // for it.
    if (!picture.isNull())
        picture.setMask(picture.createMaskFromColor(QColor(0, 0, 255), Qt::MaskInColor));
    return picture;
}

} // namespace

TInfoPanel::TInfoPanel(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("InfoPanel"));
    // Both colours are copied from the application palette here and do not follow later palette
    // changes, unlike the text colour, which is read at each paint.
    m_bkColor = QPalette().color(QPalette::ToolTipBase);
    m_color = QPalette().color(QPalette::Window);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    m_icon = resourceBitmap(QStringLiteral("ENBL"));
    // Events sent while the base class is being constructed cannot reach this class's changeEvent,
    // so the first parent is hooked here.
    if (Parent) {
        m_watchedParent = Parent;
        Parent->installEventFilter(this);
    }
    adjustToText();
}

TInfoPanel::~TInfoPanel() = default;

void TInfoPanel::SetAutoSize(bool Value)
{
    // Switching this off leaves the panel at its current size.
    m_autoSize = Value;
    adjustToText();
    update();
}

void TInfoPanel::SetBkColor(const QColor &Value)
{
    m_bkColor = Value;
    update();
}

void TInfoPanel::SetGapBitmap(int Value)
{
    if (Value < 0)
        return;
    m_gapBitmap = Value;
    adjustToText();
    update();
}

void TInfoPanel::SetGapText(int Value)
{
    if (Value < 0)
        return;
    m_gapText = Value;
    adjustToText();
    update();
}

void TInfoPanel::SetGapVertical(int Value)
{
    if (Value < 0)
        return;
    m_gapVertical = Value;
    adjustToText();
    update();
}

void TInfoPanel::SetRadius(int Value)
{
    if (Value < 0)
        return;
    m_radius = Value;
    // The radius does not enter the size calculation, so a repaint is enough.
    update();
}

void TInfoPanel::SetShadow(bool Value)
{
    m_shadow = Value;
    update();
}

void TInfoPanel::SetShadowDepth(int Value)
{
    if (Value < 0)
        return;
    m_shadowDepth = Value;
    update();
}

void TInfoPanel::SetTransparent(bool Value)
{
    m_transparent = Value;
    // The attribute promises Qt that painting covers every pixel, which holds only while
    // paintEvent fills the whole rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent, !Value);
    update();
}

void TInfoPanel::SetCaption(const QString &Value)
{
    if (Value == m_caption)
        return;
    m_caption = Value;
    adjustToText();
    update();
}

void TInfoPanel::SetColor(const QColor &Value)
{
    m_color = Value;
    update();
}

void TInfoPanel::SetAlign(TAlign Value)
{
    m_align = Value;
    alignInParent();
    // Needed for alNone or a missing parent, where alignInParent returns before fitting the text.
    adjustToText();
}

int TInfoPanel::textFlags() const
{
    // Shared by measuring and drawing, so that lines break at the same places in both.
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | (m_wordWrap ? Qt::TextWordWrap : 0);
}

QRect TInfoPanel::textRect(const QString &Text) const
{
    const int left = m_icon.width() + m_gapBitmap + m_gapText;
    const QFontMetrics metrics(font());
    const QRect room(left, 0, qMax(0, width() - left), qMax(0, height()));
    const QRect measured = metrics.boundingRect(room, textFlags(), Text);
    // An unwrapped line is as wide as its characters' advances, trailing blanks included, as
    // the device measures it; the layout's box would drop the blanks and add the glyphs' overhang.
    int textWidth = measured.width();
    // Text with tabs keeps the layout's width, since a plain sum of advances does not expand tab
    // stops.
    if (!m_wordWrap && !Text.contains(QLatin1Char('\t'))) {
        textWidth = 0;
        for (const QString &line : Text.split(QLatin1Char('\n')))
            textWidth = qMax(textWidth, metrics.horizontalAdvance(line));
    }
    return QRect(left, 0, textWidth, qMax(measured.height(), metrics.height()));
}

QRect TInfoPanel::TextRect() const
{
    return textRect(m_caption);
}

void TInfoPanel::adjustToText()
{
    if (!m_autoSize)
        return;
    const QString text = m_caption.isEmpty() ? QStringLiteral(" ") : m_caption;
    const QRect r = textRect(text);
    // With a 16 pixel icon, the default gaps and text of 100 by 13, the width is 16 + 10 + 2 + 100
    // = 128 and the height 13 + 12 = 25. The text starts at 23 and ends at 123, leaving one
    // GapBitmap on the right.
    const int w = m_align == alNone ? m_icon.width() + 2 * m_gapBitmap + m_gapText + r.width() : width();
    resize(w, r.height() + 2 * m_gapVertical);
}

void TInfoPanel::alignInParent()
{
    auto *parent = parentWidget();
    if (m_align == alNone || !parent)
        return;
    const QRect area = parent->contentsRect();
    switch (m_align) {
    case alTop:
        setGeometry(area.left(), area.top(), area.width(), height());
        break;
    case alBottom:
        // QRect's bottom() is the last row inside: for an area of 200 rows from 0 it is 199, so a
        // panel 25 high goes to 175.
        setGeometry(area.left(), area.bottom() + 1 - height(), area.width(), height());
        break;
    case alLeft:
        setGeometry(area.left(), area.top(), width(), area.height());
        break;
    case alRight:
        setGeometry(area.right() + 1 - width(), area.top(), width(), area.height());
        break;
    case alClient:
        setGeometry(area);
        break;
    case alNone:
        break;
    }
    // A hidden panel gets its resize event only when shown; the text must fit now.
    adjustToText();
}

void TInfoPanel::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    // A new width can change the height of wrapped text. The nested resize keeps the width and so
    // arrives at the same height, and resizing to an unchanged size sends no further event.
    if (m_align != alNone)
        adjustToText();
}

void TInfoPanel::changeEvent(QEvent *Event)
{
    QWidget::changeEvent(Event);
    switch (Event->type()) {
    case QEvent::FontChange:
        adjustToText();
        break;
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        update();
        break;
    case QEvent::ParentChange:
        // The old parent is released before the pointer is overwritten; otherwise it would go on
        // sending its events here.
        if (m_watchedParent)
            m_watchedParent->removeEventFilter(this);
        m_watchedParent = parentWidget();
        if (m_watchedParent)
            m_watchedParent->installEventFilter(this);
        alignInParent();
        break;
    default:
        break;
    }
}

bool TInfoPanel::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == m_watchedParent && Event->type() == QEvent::Resize)
        alignInParent();
    return QWidget::eventFilter(Watched, Event);
}

void TInfoPanel::loadIcon()
{
    m_icon = resourceBitmap(isEnabled() ? QStringLiteral("ENBL") : QStringLiteral("DSBL"));
}

void TInfoPanel::paintEvent(QPaintEvent *Event)
{
    Q_UNUSED(Event)
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (!m_transparent)
        painter.fillRect(rect(), m_color);

    // Comes before TextRect, whose left edge depends on the icon's width.
    loadIcon();
    QColor textColor;
    QColor penColor;
    if (isEnabled()) {
        textColor = palette().color(QPalette::Active, QPalette::WindowText);
        penColor = Qt::black;
    } else {
        textColor = palette().color(QPalette::Disabled, QPalette::WindowText);
        penColor = textColor;
    }

    const QRect r = TextRect();
    const int textHeight = r.height();
    // The corners' diameter is Radius; a rectangle from (x1, y1) to (x2, y2) covers the pixels
    // up to x2 - 1 and y2 - 1.
    const qreal corner = m_radius / 2.0;
    // The one pixel outline reaches one pixel past the QRect's width and height, hence the extra -
    // 1: from 0 to 128 the QRect is 127 wide and the outline ends on pixel 127.
    auto roundRect = [&](int X1, int Y1, int X2, int Y2) {
        painter.drawRoundedRect(QRect(X1, Y1, qMax(0, X2 - X1 - 1), qMax(0, Y2 - Y1 - 1)), corner, corner);
    };
    int top;
    if (m_shadow) {
        const QColor grey(0x80, 0x80, 0x80);
        painter.setPen(grey);
        painter.setBrush(grey);
        // The shadow goes first and the panel covers most of it. At width 128 and depth 3 the
        // panel ends at pixel 124, leaving 125 to 127 grey.
        roundRect(m_shadowDepth, m_shadowDepth, w, h);
        painter.setPen(penColor);
        painter.setBrush(m_bkColor);
        roundRect(0, 0, w - m_shadowDepth, h - m_shadowDepth);
        // Centres the text in the panel without its shadow: height 25, text 13 and depth 3 give 6
        // - 1 = 5 in integer division.
        top = (h - textHeight) / 2 - m_shadowDepth / 2;
    } else {
        painter.setPen(penColor);
        painter.setBrush(m_bkColor);
        roundRect(0, 0, w, h);
        top = (h - textHeight) / 2;
    }

    painter.drawPixmap(m_gapBitmap, top - 2, m_icon);

    painter.setLayoutDirection(layoutDirection());
    painter.setFont(font());
    painter.setPen(textColor);
    painter.setBackground(m_bkColor);
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.drawText(QRect(r.left(), top, r.width(), textHeight), textFlags(), m_caption);
}
