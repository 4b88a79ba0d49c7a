/*
 * Builds, shows and disposes of modal message boxes. The two Build functions turn a button set or
 * a list of captions into ButtonPlan entries, find one width that fits all the buttons, and pass
 * both to layoutDialog, which measures the message, creates the widgets and fixes the size.
 * Callers may then set help data, position or the check box before runDialog shows the form, lets
 * them read it and deletes it. The button's modal result is what they get back; a box closed by
 * its frame gives the form's close result instead. The box functions at the end add a beep and
 * interpret that result.
 */
#include "kit/SohoMessageDlg.h"
#include "kit/KitTexts.h"
#include "kit/SoClass.h"
#include "kit/SoUtils.h"
#include "kit/SohoBtns.h"
#include "kit/SohoCheckBox.h"
#include "platform/classes/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// One row of the button table. The caption is a KitText key and not a string, so the table can be
// constexpr and the text is fetched when a box is built; name becomes the widget's object name.
struct StandardButton {
    const char *name;
    KitText caption;
    int modalResult;
};

// In the order of TMsgDlgBtn.
constexpr std::array<StandardButton, MsgDlgBtnCount> kStandardButtons{{
    {"Yes", KitText::ButtonYes, mrYes},
    {"No", KitText::ButtonNo, mrNo},
    {"OK", KitText::ButtonOK, mrOk},
    {"Cancel", KitText::ButtonCancel, mrCancel},
    {"Abort", KitText::ButtonAbort, mrAbort},
    {"Retry", KitText::ButtonRetry, mrRetry},
    {"Ignore", KitText::MsgDlgSkip, mrIgnore},
    {"All", KitText::ButtonAll, mrAll},
    {"NoToAll", KitText::MsgDlgNoToAll, mrNoToAll},
    {"YesToAll", KitText::MsgDlgYesToAll, mrYesToAll},
    {"Help", KitText::ButtonHelp, mrNone},
}};

// A standard button's caption width, measured the first time the button is laid out and kept
// for the life of the program.
std::array<int, MsgDlgBtnCount> &standardButtonWidths()
{
    // Zero-initialised, and BuildMessageDialog takes 0 to mean not measured yet.
    static std::array<int, MsgDlgBtnCount> widths{};
    return widths;
}

// Spacings and button size in pixels, already converted from dialog units.
struct DialogMetrics {
    int hMargin, vMargin, hSpacing, vSpacing, buttonWidth, buttonHeight, buttonSpacing;
};

DialogMetrics dialogMetrics(const QPoint &Units)
{
    // The values follow the order of the struct's fields. For characters 8 wide and 16 high the
    // margins are 16, the spacings 20, the buttons 100 by 28 and the gap between them 8.
    return {MulDivRound(8, Units.x(), 4),  MulDivRound(8, Units.y(), 8),  MulDivRound(10, Units.x(), 4),
            MulDivRound(10, Units.y(), 8), MulDivRound(50, Units.x(), 4), MulDivRound(14, Units.y(), 8),
            MulDivRound(4, Units.x(), 4)};
}

// The width the window manager's title bar takes for Title: the text in a bold face of the
// window's font with room on either side, and the frame's icon and three buttons, each a square
// of the title bar's height. Window managers draw minimise and maximise on a dialog too, whatever
// the box asks for; with room for the close button alone "Information" read "In... on".
int titleBarWidth(const QWidget *Window, const QString &Title)
{
    QFont font = Window->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The font sets a lower limit for styles that report a small title bar. With a font height of
    // 17 the square is at least 25, so 34 + 100 = 134 pixels or more are added to the text.
    const int square = std::max(Window->style()->pixelMetric(QStyle::PM_TitleBarHeight), metrics.height() + 8);
    return metrics.horizontalAdvance(Title) + 2 * metrics.height() + 4 * square;
}

// A caption's width on one line (the accelerator mark not counted), with room around it.
int captionWidth(const QFontMetrics &Metrics, const QString &Caption)
{
    return Metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::TextSingleLine | Qt::TextShowMnemonic, Caption).width() +
           8;
}

QString kindCaption(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case mtWarning:
        return KitString(KitText::MsgDlgWarning);
    case mtError:
        return KitString(KitText::MsgDlgError);
    case mtInformation:
        return KitString(KitText::MsgDlgInformation);
    case mtConfirmation:
        return KitString(KitText::MsgDlgConfirm);
    case mtCustom:
        break;
    }
    // mtCustom has no title of its own, so the box carries the application's display name.
    return QGuiApplication::applicationDisplayName();
}

QStyle::StandardPixmap kindIcon(TMsgDlgType DlgType)
{
    switch (DlgType) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    default:
        // Serves mtConfirmation; mtCustom does not get here, because layoutDialog gives it no
        // icon.
        return QStyle::SP_MessageBoxQuestion;
    }
}

// The message, drawn with the same flags it was measured with (tabs expanded, words wrapped).
class MessageLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // The label's size comes from layoutDialog's measurement. Changing the wrap or tab flags in
    // only one of the two places would break lines differently and no longer fit the measured
    // rectangle.
    void paintEvent(QPaintEvent *) override
    {
        QPainter canvas(this);
        canvas.setPen(palette().color(foregroundRole()));
        canvas.drawText(rect(),
                        int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft)) | Qt::AlignTop |
                            Qt::TextWordWrap | Qt::TextExpandTabs,
                        text());
    }
};

// All that layoutDialog needs to create one button. Both Build functions fill it, so the layout
// does not have to know whether a button is a standard one or has a caption of the caller's.
struct ButtonPlan {
    QString name;
    QString caption;
    int modalResult;
    bool isDefault;
    bool isCancel;
    bool isHelp;
};

// Lays out the form for Msg: icon, message, optional check box and the buttons, each BW wide.
TMessageForm *layoutDialog(TMessageForm *Form, const QString &Msg, TMsgDlgType DlgType,
                           const std::vector<ButtonPlan> &Buttons, const DialogMetrics &M, int BW,
                           const QString &CheckCaption)
{
    const QFontMetrics metrics(Form->font());
    const QRect screen = ScreenAreaOf(Form);
    // Lines wrap at half the screen's width at most. The rectangle that comes back is only as wide
    // as the text needs, so a short message gives a small box.
    const QRect text = metrics.boundingRect(QRect(0, 0, screen.width() / 2, 0),
                                            Qt::AlignLeft | Qt::TextWordWrap | Qt::TextExpandTabs, Msg);
    const int TW = text.width();
    const int TH = text.height();

    const bool hasIcon = DlgType != mtCustom;
    // Icon and message form one block. A message 200 wide and 17 high with a spacing of 20 makes
    // it 252 wide and, because of the icon, 32 high.
    const int IW = hasIcon ? TW + 32 + M.hSpacing : TW;
    const int IH = hasIcon ? std::max(TH, 32) : TH;
    const int N = int(Buttons.size());
    // Three buttons of 100 with gaps of 8 take 316. The test for none keeps a negative gap out of
    // the width.
    const int GW = N > 0 ? N * BW + (N - 1) * M.buttonSpacing : 0;
    // Wide enough for the title too: a narrow box's frame cut it.
    const QString title = kindCaption(DlgType);
    const int clientWidth = std::max(std::max(IW, GW) + 2 * M.hMargin, titleBarWidth(Form, title));

    int CH = 0;
    if (!CheckCaption.isEmpty()) {
        auto *check = new TsohoCheckBox(Form);
        // keyPressEvent and ShowMessageDlgWithCheck find the box by this name, so it has to stay
        // the same in all three places.
        check->setObjectName(QStringLiteral("CHECK"));
        check->SetCaption(CheckCaption);
        check->SetWordWrap(true);
        check->SetVertAlign(baTop);
        // Room for two lines of a wrapped caption. Without a check box CH stays 0 and drops out of
        // the height below.
        CH = 2 * metrics.height();
        check->setGeometry(2 * M.hMargin + 32, TH + M.vSpacing + 5, TW, CH);
    }
    const int contentHeight = std::max(TH + CH, IH);
    // From top to bottom: margin, content, spacing, buttons, margin. Content of 32 with a margin
    // of 16, a spacing of 20 and buttons 28 high gives 112.
    Form->setFixedSize(clientWidth, contentHeight + M.buttonHeight + M.vSpacing + 2 * M.vMargin);
    // Has to follow setFixedSize, since centring depends on the final size.
    CentreOnScreen(Form);
    Form->setWindowTitle(title);

    if (hasIcon) {
        auto *image = new QLabel(Form);
        image->setObjectName(QStringLiteral("Image"));
        image->setPixmap(Form->style()->standardIcon(kindIcon(DlgType), nullptr, Form).pixmap(32, 32));
        image->setGeometry(M.hMargin, M.vMargin, 32, 32);
    }

    auto *message = new MessageLabel(Form);
    message->setObjectName(QStringLiteral("Message"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setText(Msg);
    // IW - TW is the part taken by the icon and its spacing, or 0 without an icon, so the message
    // then starts at the margin.
    int messageLeft = IW - TW + M.hMargin;
    // Mirrors the message for right-to-left text: in a box 400 wide, a message of 200 that would
    // start at 68 starts at 132.
    if (Form->layoutDirection() == Qt::RightToLeft)
        messageLeft = clientWidth - messageLeft - TW;
    message->setGeometry(messageLeft, M.vMargin, TW, TH);

    // Centres the row of buttons as a whole; x then moves on by one button and one gap at a time.
    int x = (clientWidth - GW) / 2;
    const int y = contentHeight + M.vMargin + M.vSpacing;
    TsohoBitBtn *defaultButton = nullptr;
    for (const ButtonPlan &plan : Buttons) {
        auto *button = new TsohoBitBtn(Form);
        button->setObjectName(plan.name);
        button->SetCaption(plan.caption);
        button->SetModalResult(plan.modalResult);
        button->SetDefault(plan.isDefault);
        button->SetCancel(plan.isCancel);
        button->SetSound(nullptr);
        button->setGeometry(x, y, BW, M.buttonHeight);
        // Help does not answer the box: its table row carries mrNone, and the click goes to the
        // form's help handler.
        if (plan.isHelp)
            QObject::connect(button, &QPushButton::clicked, Form, &TMessageForm::HelpButtonClick);
        if (plan.isDefault)
            defaultButton = button;
        x += BW + M.buttonSpacing;
    }
    // The dialog opens with the focus on the button that Enter presses.
    if (defaultButton)
        defaultButton->setFocus();
    return Form;
}

// Shows Form modally and frees it; After reads it once it has closed.
int runDialog(TMessageForm *Form, const std::function<void(TMessageForm *)> &After = {})
{
    // exec() runs an event loop in which the form can be destroyed, for instance together with its
    // owner window. The QPointer then reads null, so After is skipped and nothing is deleted
    // twice.
    QPointer<TMessageForm> form(Form);
    const int result = form->exec();
    if (form) {
        // After has to run before the delete, because it reads the form's widgets.
        if (After)
            After(form);
        delete form.data();
    }
    return result;
}

} // namespace

// ---- TMessageForm ----

TMessageForm::TMessageForm(QWidget *Owner)
    // A box is answered, not minimised or maximised: its frame is asked for a title and a close
    // button only.
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      m_closeResult(mrCancel)
{
    // Text, buttons and dialog units are all measured with this font, so it is set before a Build
    // function asks for metrics.
    setFont(QApplication::font("QMessageBoxLabel"));
}

TMessageForm::~TMessageForm() = default;

void TMessageForm::HelpButtonClick()
{
    // The context is the one the showing functions attach to the form with SetHelpContext.
    ApplicationHelpContext(HelpContextOf(this));
}

QString TMessageForm::HelpFile() const
{
    // Stored as a property under this name; a form that was never given a help file returns an
    // empty string.
    return property("HelpFile").toString();
}

void TMessageForm::SetHelpFile(const QString &Value)
{
    setProperty("HelpFile", Value);
}

void TMessageForm::reject()
{
    // QDialog comes here when the window is closed by its frame, so exec() then returns
    // m_closeResult: mrCancel unless SetCloseResult changed it.
    done(m_closeResult);
}

void TMessageForm::keyPressEvent(QKeyEvent *Event)
{
    // Plain Escape ends here in either case; passed on, QDialog would reject the box even when
    // m_escapeCloses is off.
    if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
        // A cancel button has taken Escape already when there is one.
        if (m_escapeCloses)
            reject();
        return;
    }
    // Accelerators work without Alt in these boxes. Shift may be held, and keys that produce no
    // text are left to QDialog.
    const bool plain = !(Event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
    if (plain && !Event->text().isEmpty()) {
        const auto matches = [Event](const QString &Caption) {
            // For "&Yes" the mnemonic is Alt+Y. Only its key is compared, so a plain Y matches.
            const QKeySequence accelerator = QKeySequence::mnemonic(Caption);
            return !accelerator.isEmpty() && accelerator[0].key() == Event->key();
        };
        // The first visible and enabled button that matches wins, in the order the buttons were
        // created; the check box is tried only after them.
        for (auto *button : findChildren<TsohoCustomButton *>()) {
            if (button->isVisible() && button->isEnabled() && matches(button->Caption())) {
                button->click();
                return;
            }
        }
        auto *check = findChild<TsohoCustomCheckBox *>(QStringLiteral("CHECK"));
        if (check && check->isVisible() && check->isEnabled() && matches(check->Caption())) {
            check->setFocus(Qt::ShortcutFocusReason);
            check->Toggle();
            return;
        }
    }
    QDialog::keyPressEvent(Event);
}

// ---- Building ----

QPoint AverageCharSize(const QFontMetrics &Metrics)
{
    QString letters;
    for (char c = 'A'; c <= 'Z'; ++c)
        letters += QLatin1Char(c);
    for (char c = 'a'; c <= 'z'; ++c)
        letters += QLatin1Char(c);
    // The mean advance over the 52 letters, cut to a whole pixel: 390 pixels in all give 7. The
    // height is that of the font.
    return {Metrics.horizontalAdvance(letters) / 52, Metrics.height()};
}

TMessageForm *BuildMessageDialog(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                                 const QString &CheckCaption)
{
    // Allocated on the heap and handed to the caller; runDialog deletes it after showing.
    auto *form = new TMessageForm(QApplication::activeWindow());
    const QFontMetrics metrics(form->font());
    const DialogMetrics m = dialogMetrics(AverageCharSize(metrics));

    // All buttons share one width: the standard one, or that of the widest caption in the set if
    // it is larger.
    int BW = m.buttonWidth;
    auto &widths = standardButtonWidths();
    for (int b = 0; b < MsgDlgBtnCount; ++b) {
        if (!Buttons.contains(TMsgDlgBtn(b)))
            continue;
        if (widths[b] == 0)
            widths[b] = captionWidth(metrics, KitString(kStandardButtons[b].caption));
        BW = std::max(BW, widths[b]);
    }

    // OK comes before Yes as the default. When neither is in the set Retry is chosen, and if that
    // is missing too no plan matches and no button is the default.
    const TMsgDlgBtn defaultButton = Buttons.contains(mbOK) ? mbOK : Buttons.contains(mbYes) ? mbYes : mbRetry;
    // Escape belongs to Cancel, else No, else OK. {mbYes, mbNo} gives Yes as default and No as
    // cancel, {mbOK} makes one button both, and -1 matches none.
    const int cancelButton = Buttons.contains(mbCancel) ? mbCancel
                             : Buttons.contains(mbNo)   ? mbNo
                             : Buttons.contains(mbOK)   ? mbOK
                                                        : -1;
    std::vector<ButtonPlan> plans;
    for (int b = 0; b < MsgDlgBtnCount; ++b) {
        if (!Buttons.contains(TMsgDlgBtn(b)))
            continue;
        const StandardButton &info = kStandardButtons[b];
        plans.push_back({QString::fromLatin1(info.name), KitString(info.caption), info.modalResult, b == defaultButton,
                         b == cancelButton, b == mbHelp});
    }
    return layoutDialog(form, Msg, DlgType, plans, m, BW, CheckCaption);
}

TMessageForm *BuildCustomButtonsDialog(const QString &Msg, TMsgDlgType DlgType, const QStringList &Captions,
                                       const QString &CheckCaption)
{
    auto *form = new TMessageForm(QApplication::activeWindow());
    // Lets the caller tell a box that was closed or left with Escape from one answered by a
    // button.
    form->SetCloseResult(CustomButtonsCancelled);
    form->SetEscapeCloses(true);
    const QFontMetrics metrics(form->font());
    const DialogMetrics m = dialogMetrics(AverageCharSize(metrics));

    int BW = m.buttonWidth;
    std::vector<ButtonPlan> plans;
    for (int i = 0; i < Captions.size(); ++i) {
        BW = std::max(BW, captionWidth(metrics, Captions[i]));
        // Results count from 1 in the order of the captions: the first returns 1, the second
        // returns 2 and is the default. No button is marked as cancel, which is why Escape is left
        // to the form.
        plans.push_back({QString(), Captions[i], i + 1, i == 1, false, false});
    }
    return layoutDialog(form, Msg, DlgType, plans, m, BW, CheckCaption);
}

// ---- Showing ----

int SohoMessageDlgPosHelp(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx, int X,
                          int Y, const QString &HelpFileName)
{
    TMessageForm *form = BuildMessageDialog(Msg, DlgType, Buttons);
    SetHelpContext(form, HelpCtx);
    form->SetHelpFile(HelpFileName);
    // layoutDialog has already centred the form, so a negative coordinate keeps the centred one. X
    // 100 with Y -1 moves only the left edge.
    if (X >= 0)
        form->move(X, form->y());
    if (Y >= 0)
        form->move(form->x(), Y);
    if (X < 0 && Y < 0)
        CentreOnScreen(form);
    return runDialog(form);
}

int SohoMessageDlg(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx)
{
    return SohoMessageDlgPosHelp(Msg, DlgType, Buttons, HelpCtx, -1, -1, QString());
}

int ShowMessageDlgWithCheck(const QString &Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx,
                            const QString &CheckCaption, bool &Checked)
{
    TMessageForm *form = BuildMessageDialog(Msg, DlgType, Buttons, CheckCaption);
    // Null when CheckCaption is empty, since layoutDialog then creates no check box; Checked keeps
    // its value in that case.
    auto *check = form->findChild<TsohoCustomCheckBox *>(QStringLiteral("CHECK"));
    if (check)
        check->SetChecked(Checked);
    SetHelpContext(form, HelpCtx);
    CentreOnScreen(form);
    // The state is copied back whichever way the box was closed, Cancel included, so callers have
    // to look at the result as well.
    return runDialog(form, [&](TMessageForm *Form) {
        if (auto *box = Form->findChild<TsohoCustomCheckBox *>(QStringLiteral("CHECK")))
            Checked = box->Checked();
    });
}

int ShowCustomButtonsDialog(const QString &Msg, TMsgDlgType DlgType, const QStringList &Captions)
{
    TMessageForm *form = BuildCustomButtonsDialog(Msg, DlgType, Captions);
    CentreOnScreen(form);
    return runDialog(form);
}

// ---- Message boxes ----

void ShowErrorBox(const QString &Msg)
{
    // An error can interrupt work that had set another cursor, so the default one is restored
    // before the box waits for an answer.
    SetScreenCursor(crDefault);
    QApplication::beep();
    SohoMessageDlg(Msg, mtError, {mbOK}, 0);
}

// An exception that leaves an event handler is shown in this box by the application object.
[[maybe_unused]] static const bool kErrorBoxInstalled = (SetApplicationErrorBox(&ShowErrorBox), true);

void ShowInfoBox(const QString &Msg)
{
    QApplication::beep();
    SohoMessageDlg(Msg, mtInformation, {mbOK}, 0);
}

bool ConfirmYesNo(const QString &Msg)
{
    QApplication::beep();
    // Closing the box by its frame returns mrCancel, which counts as no.
    return SohoMessageDlg(Msg, mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
}

int AskYesNoCancel(const QString &Msg)
{
    QApplication::beep();
    // Closing the box by its frame cannot be told from pressing Cancel; both return mrCancel.
    return SohoMessageDlg(Msg, mtConfirmation, {mbYes, mbNo, mbCancel}, 0);
}

bool ConfirmOkCancel(const QString &Msg)
{
    QApplication::beep();
    return SohoMessageDlg(Msg, mtConfirmation, {mbOK, mbCancel}, 0) == mrOk;
}

bool ConfirmDestructive(const QString &Msg, TMsgDlgButtons Buttons)
{
    QApplication::beep();
    TMessageForm *form = BuildMessageDialog(Msg, mtConfirmation, Buttons);
    TsohoBitBtn *keep = nullptr;
    for (TsohoBitBtn *button : form->findChildren<TsohoBitBtn *>()) {
        // The first button that answers No or Cancel becomes the default. Buttons are created in
        // table order, so {mbYes, mbNo, mbCancel} picks No.
        const bool keeps = !keep && (button->ModalResult() == mrNo || button->ModalResult() == mrCancel);
        // Called for the other buttons too, with false, which takes the default away from the OK
        // or Yes that BuildMessageDialog had marked.
        button->SetDefault(keeps);
        if (keeps)
            keep = button;
    }
    // layoutDialog had put the focus on the old default button, so it has to move along. Without a
    // No or Cancel button the focus stays where it was.
    if (keep)
        keep->setFocus();
    CentreOnScreen(form);
    const int result = runDialog(form);
    // Only Yes and OK count as consent; any other result, including that of a closed box, is
    // false.
    return result == mrYes || result == mrOk;
}
