#include "platform/classes/Application.h"
#include "platform/classes/RunCommand.h"

#include "platform/Abort.h"
#include "platform/Exception.h"
#include "platform/classes/FontFit.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <QVariant>
#include <QWidget>
#include <QtDebug>
#include <QtGlobal>

namespace {
THelpEvent &helpHandler()
{
    static THelpEvent handler;
    return handler;
}

TErrorBox &errorBox()
{
    static TErrorBox box;
    return box;
}

// The shown completion lists of the window's edits (looked for only while a popup is shown: asking a
// completer for its list makes one).
void hideCompletionLists(QWidget *Window)
{
    QWidgetList shown;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->windowType() == Qt::Popup && top->isVisible())
            shown << top;
    if (shown.isEmpty())
        return;
    for (QLineEdit *edit : Window->findChildren<QLineEdit *>())
        if (QCompleter *completer = edit->completer(); completer && shown.contains(completer->popup()))
            completer->popup()->hide();
}
} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // An event whose handler fails counts as handled.
    bool handled = true;
    RunShowingErrors([&] {
        // Every window, before it shows, grows to the room its texts take in their fonts.
        if (event->type() == QEvent::Show && receiver->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(receiver);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool))
                FitToFont(widget);
        }
        // A completion list is a window of its own that Qt leaves open when Return in it closes
        // the dialog of its edit (a file dialog's name): it goes with the window.
        if (event->type() == QEvent::Hide && receiver->isWidgetType() && static_cast<QWidget *>(receiver)->isWindow())
            hideCompletionLists(static_cast<QWidget *>(receiver));
        handled = QApplication::notify(receiver, event);
    });
    return handled;
}

void ShowCaughtException()
{
    try {
        throw;
    } catch (const std::exception &e) {
        ApplicationShowException(e);
    } catch (...) {
        ApplicationShowException(Exception(QStringLiteral("An unknown error occurred")));
    }
}

void SetApplicationErrorBox(TErrorBox Box)
{
    errorBox() = std::move(Box);
}

void ApplicationShowException(const std::exception &E)
{
    if (dynamic_cast<const EAbort *>(&E))
        return;
    const auto *own = dynamic_cast<const Exception *>(&E);
    const QString message = own ? own->Message() : QString::fromUtf8(E.what());
    // The box runs an event loop of its own: a second failure meanwhile shows a second box.
    const TErrorBox box = errorBox();
    if (box)
        box(message);
    else
        qCritical().noquote() << message;
}

namespace {

// F1 anywhere: the focused control's topic, else the one of the window that has the keyboard.
class THelpKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress || !helpHandler())
            return false;
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !Watched->isWidgetType())
            return false;
        // The key goes to the focused control first: its topic, else its window's.
        const int context = HelpContextAt(static_cast<QWidget *>(Watched));
        return context != 0 && ApplicationHelpContext(context);
    }
};

} // namespace

void SetApplicationHelpHandler(THelpEvent Handler)
{
    helpHandler() = std::move(Handler);
    static QPointer<THelpKeyFilter> filter;
    if (helpHandler() && !filter && qApp) {
        filter = new THelpKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

bool ApplicationHelpContext(int Context)
{
    const THelpEvent &handler = helpHandler();
    return handler ? handler(HELP_CONTEXT, Context) : false;
}

int HelpContextOf(const QObject *Control)
{
    return Control ? Control->property("HelpContext").toInt() : 0;
}

int HelpContextAt(const QWidget *Control)
{
    for (const QWidget *control = Control; control; control = control->parentWidget()) {
        if (const int context = HelpContextOf(control))
            return context;
    }
    return 0;
}

void SetHelpContext(QObject *Control, int Context)
{
    if (Control)
        Control->setProperty("HelpContext", Context);
}

namespace {
std::function<void(const std::exception &)> &exceptionHandler()
{
    static std::function<void(const std::exception &)> handler;
    return handler;
}
} // namespace

void SetApplicationExceptionHandler(std::function<void(const std::exception &Error)> Handler)
{
    exceptionHandler() = std::move(Handler);
}

void ApplicationHandleException(const std::exception &Error)
{
    if (exceptionHandler())
        exceptionHandler()(Error);
    else
        qWarning("%s", Error.what());
}

void RunGuarded(const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const std::exception &e) {
        ApplicationHandleException(e);
    }
}

void RunCommand(const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const std::exception &e) {
        if (exceptionHandler())
            exceptionHandler()(e);
        else
            ApplicationShowException(e);
    }
}
