/*
 * Shows one tip at a time in a small window and lets the user step through the list. TTips holds
 * the tips, the index and the settings; Execute builds a TDailyTip whose buttons call back into
 * TTips, which moves the index and writes the new text into the label. Component and window point
 * at each other, and windowGone cuts both links before the window closes and frees itself. The
 * picture area asks the component for its icon at every paint, so a new glyph needs only an
 * update().
 */
#include "shell/Tips.h"

#include "platform/classes/Application.h"
#include "platform/classes/Classes.h"
#include "platform/registry/Registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace {

// Indexed by TGlyphStyle, so the order must follow the enum: gsHelp is 2 and gives
// TIPICON_QUESTION. gsCustom has no entry, and TipGlyphResource returns before indexing with it.
const char *const kGlyphResources[] = {"TIPICON_BULB", "TIPICON_CLOWN", "TIPICON_QUESTION", "TIPICON_ARROW",
                                       "TIPICON_TORCH"};

constexpr int kClientWidth = 337;
constexpr int kClientHeight = 266;

QFrame *bevel(QWidget *Parent, const char *Name, QFrame::Shape Shape, const QRect &Bounds)
{
    auto *frame = new QFrame(Parent);
    frame->setObjectName(QLatin1String(Name));
    frame->setFrameShape(Shape);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(Bounds);
    return frame;
}

QPushButton *button(QWidget *Parent, const char *Name, const QString &Caption, int Left)
{
    auto *b = new QPushButton(Caption, Parent);
    b->setObjectName(QLatin1String(Name));
    b->setGeometry(Left, 235, 81, 23);
    // Push buttons in a QDialog are auto-default, and a focused one would take Enter for itself.
    // Turning that off lets Enter reach CloseButton while NextButton has the focus.
    b->setAutoDefault(false);
    return b;
}

} // namespace

QString TipGlyphResource(TGlyphStyle Style)
{
    // The pictures live in this static library; register them before the first use.
    static const bool registered = [] {
        Q_INIT_RESOURCE(shell);
        return true;
    }();
    Q_UNUSED(registered)
    if (Style < gsLightBulb || Style >= gsCustom)
        return QString();
    return QStringLiteral(":/tips/") + QLatin1String(kGlyphResources[Style]);
}

// ---- the picture area ----

TTipPaintBox::TTipPaintBox(TTips *Tips, QWidget *Parent) : QWidget(Parent), m_tips(Tips)
{
    setObjectName(QStringLiteral("PaintBox"));
}

QImage TTipPaintBox::Render() const
{
    QImage image(size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    const int w = image.width(), h = image.height();
    p.setPen(Qt::black);
    // The last pixels are at w - 1 and h - 1, which keeps the frame inside the image: 304 and 168
    // for the 305 x 169 box.
    p.drawPolyline(QPolygon({QPoint(0, 0), QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1), QPoint(0, 0)}));
    // gsCustom can be selected while no glyph has been given. The icon is then null and only the
    // frame and text are drawn.
    const QIcon icon = m_tips->GlyphStyle() == gsCustom ? m_tips->Glyph()
                                                        : QIcon(TipGlyphResource(m_tips->GlyphStyle()));
    if (!icon.isNull())
        p.drawPixmap(8, 8, icon.pixmap(32, 32));
    QFont font = QApplication::font();
    font.setBold(true);
    p.setFont(font);
    const QFontMetrics metrics(font);
    // drawText takes the baseline, so the ascent is added to put the top of the text at y = 16.
    p.drawText(48, 16 + metrics.ascent(), QStringLiteral("Did you know..."));
    return image;
}

void TTipPaintBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

// ---- the window ----

TDailyTip::TDailyTip(TTips *Tips, QWidget *Owner)
    : QDialog(Owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint),
      m_tips(Tips)
{
    setObjectName(QStringLiteral("TDailyTip"));
    setWindowTitle(QStringLiteral("Tip of the Day"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kClientWidth, kClientHeight);

    Bevel = bevel(this, "Bevel", QFrame::Box, QRect(8, 8, 321, 185));
    LineBevel = bevel(this, "LineBevel", QFrame::HLine, QRect(4, 225, kClientWidth - 8, 4));
    PaintBox = new TTipPaintBox(Tips, this);
    // Inset by 8 pixels on each side of the bevel: 8 + 8 = 16 for the corner, 321 - 16 = 305 for
    // the width and 185 - 16 = 169 for the height.
    PaintBox->setGeometry(16, 16, 305, 169);

    // Created after PaintBox, so it lies on top of it; its white background continues the painted
    // field.
    TipLabel = new QLabel(this);
    TipLabel->setObjectName(QStringLiteral("TipLabel"));
    TipLabel->setGeometry(24, 72, 289, 105);
    TipLabel->setAutoFillBackground(true);
    QPalette palette = TipLabel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    TipLabel->setPalette(palette);
    TipLabel->setWordWrap(true);
    // Markup characters in a tip are shown as they stand.
    TipLabel->setTextFormat(Qt::PlainText);
    TipLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TipLabel->setText(Tips->CurrentTipText());

    CheckBox = new QCheckBox(QStringLiteral("&Show Tips on Startup"), this);
    CheckBox->setObjectName(QStringLiteral("CheckBox"));
    // The designed width, or the caption's when the font needs more.
    CheckBox->setGeometry(8, 203, std::max(129, CheckBox->sizeHint().width()), 17);
    // Set before the connect, so the initial state is not written back to the component.
    CheckBox->setChecked(Tips->ShowOnStartup());
    connect(CheckBox, &QCheckBox::toggled, this, [Tips](bool On) { Tips->SetShowOnStartup(On); });

    NextButton = button(this, "NextButton", QStringLiteral("&Next Tip"), 36);
    CloseButton = button(this, "CloseButton", QStringLiteral("Close"), 128);
    HelpButton = button(this, "HelpButton", QStringLiteral("Help"), 220);
    connect(NextButton, &QPushButton::clicked, this, [Tips] { Tips->NextButtonClick(); });
    connect(CloseButton, &QPushButton::clicked, this, [Tips] { Tips->CloseButtonClick(); });
    connect(HelpButton, &QPushButton::clicked, this, [Tips] { Tips->HelpButtonClick(); });
    NextButton->setFocus();
    // Enter closes the window wherever the focus is; Space still presses the focused button.
    CloseButton->setDefault(true);
    // F1 opens the topic the Help button opens.
    SetHelpContext(this, Tips->HelpContext());

    const QRect screen = QApplication::primaryScreen() ? QApplication::primaryScreen()->geometry() : QRect();
    move((screen.width() - width()) / 2, (screen.height() - height()) / 2);
}

// Once windowGone has cleared the links, the close() it issues for the Close button fails this
// test and goes on to the base class.
void TDailyTip::closeEvent(QCloseEvent *Event)
{
    // The window system's close goes the way of the Close button, so the settings keep the state.
    if (m_tips && m_tips->m_window == this) {
        Event->ignore();
        m_tips->CloseButtonClick();
        return;
    }
    QDialog::closeEvent(Event);
}

// Escape arrives here, and so does QDialog::closeEvent, which rejects a visible dialog. By that
// second call windowGone has cleared m_tips, so the base class hides the window and OnCloseDialog
// does not run twice.
void TDailyTip::reject()
{
    if (m_tips && m_tips->m_window == this)
        m_tips->CloseButtonClick();
    else
        QDialog::reject();
}

// ---- the component ----

TTips::TTips(QObject *Owner) : QObject(Owner) {}

// Execute gives the window no parent, so it is freed here. Its m_tips is cleared first so that it
// cannot call back into a component that is being destroyed.
TTips::~TTips()
{
    if (m_window) {
        m_window->m_tips = nullptr;
        delete m_window.data();
    }
}

QString TTips::CurrentTipText() const
{
    return m_currentTip >= 0 && m_currentTip < m_tips.size() ? m_tips.at(m_currentTip) : QString();
}

// With three tips, index 3 becomes 0, which is how the Next button goes round. While loading, the
// value is kept because the list may still follow. A negative index is stored unchanged.
void TTips::SetCurrentTip(int Value)
{
    if (Value == m_currentTip)
        return;
    m_currentTip = Value;
    if (!m_loading && m_currentTip > m_tips.size() - 1)
        m_currentTip = 0;
    if (m_window)
        m_window->TipLabel->setText(CurrentTipText());
}

void TTips::SetGlyph(const QIcon &Value)
{
    if (Value.isNull())
        return;
    m_glyph = Value;
    m_glyphStyle = gsCustom;
    if (m_window)
        m_window->PaintBox->update();
}

void TTips::SetGlyphStyle(TGlyphStyle Value)
{
    // The range test matters for the GlyphStyle property, which casts its integer to the enum
    // without a check.
    if (Value == m_glyphStyle || Value < gsLightBulb || Value > gsCustom)
        return;
    m_glyphStyle = Value;
    if (m_window)
        m_window->PaintBox->update();
}

void TTips::SetHelpContext(int Value)
{
    m_helpContext = Value;
    // The leading :: selects the free function, which the member of the same name would otherwise
    // hide.
    if (m_window)
        ::SetHelpContext(m_window, Value);
}

void TTips::SetRegParentKey(const QString &Value)
{
    m_regParentKey = Value;
}

void TTips::SetRegSubKey(const QString &Value)
{
    m_regSubKey = Value;
}

void TTips::SetShowOnStartup(bool Value)
{
    m_showOnStartup = Value;
}

void TTips::SetTips(const QStringList &Value)
{
    m_tips = Value;
    // An empty list gives -1, the index a new component starts with; Next then moves to tip 0.
    if (m_currentTip > m_tips.size() - 1)
        m_currentTip = m_tips.size() - 1;
}

void TTips::SetUseRegistry(bool Value)
{
    m_useRegistry = Value;
}

// The bytes are decoded as UTF-8. The lines replace the list, whereas LoadFromRegistry adds to it.
bool TTips::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    TStringList lines;
    lines.SetText(QString::fromUtf8(file.readAll()));
    SetTips(lines.List());
    return true;
}

void TTips::LoadFromRegistry()
{
    Registry reg(HKEY_CURRENT_USER);
    // A parent of Software\App with the subkey Tips gives \Software\App\Tips; a parent that
    // already begins with a backslash gets no second one.
    QString key = m_regParentKey;
    if (!key.startsWith(QLatin1Char('\\')))
        key.prepend(QLatin1Char('\\'));
    if (!reg.openKey(key + QLatin1Char('\\') + m_regSubKey, false))
        return;
    // Text is tried first, then a number, which is added in decimal. A value that is neither is
    // skipped and the loop goes on.
    for (const QString &name : reg.getValueNames()) {
        if (auto text = reg.tryReadString(name))
            m_tips.append(*text);
        else if (auto number = reg.tryReadInteger(name))
            m_tips.append(QString::number(*number));
    }
}

void TTips::Loaded()
{
    // From here on SetCurrentTip wraps again. An index set during loading is not checked at this
    // point; CurrentTipText returns an empty text if it lies outside the list.
    m_loading = false;
    if (m_useRegistry)
        LoadFromRegistry();
}

void TTips::Execute()
{
    if (m_window) {
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    m_window = new TDailyTip(this, nullptr);
    // The handler runs after m_window is set and before show(), so it can adjust the dialog before
    // it is seen.
    if (OnShowDialog)
        OnShowDialog(m_window);
    m_window->show();
}

void TTips::NextButtonClick()
{
    // The index moves before OnNextTip is called, so the handler reads the new tip.
    SetCurrentTip(m_currentTip + 1);
    if (OnNextTip)
        OnNextTip(this);
}

void TTips::CloseButtonClick()
{
    // The handler runs before windowGone, while Window() still returns the window.
    if (OnCloseDialog)
        OnCloseDialog(this);
    windowGone();
}

void TTips::HelpButtonClick()
{
    if (m_helpContext > 0)
        ApplicationHelpContext(m_helpContext);
}

void TTips::windowGone()
{
    // A local copy is kept because m_window must be null before close(): that sends closeEvent and
    // reject to the base class and lets a later Execute build a new window.
    TDailyTip *window = m_window;
    m_window = nullptr;
    if (window) {
        window->m_tips = nullptr;
        window->close();
    }
}
