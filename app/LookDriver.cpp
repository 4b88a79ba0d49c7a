#include "app/LookDriver.h"

#include "platform/bars/ActionList.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <cstdio>

namespace {

class TLookDriver : public QObject
{
public:
    TLookDriver(QStringList Steps, QString ShotDir) : QObject(qApp), m_steps(std::move(Steps)), m_dir(std::move(ShotDir))
    {
        QDir().mkpath(m_dir);
        // The first step waits for the program to be up.
        QTimer::singleShot(0, this, [this] { next(); });
    }

private:
    // Named with the step's line, so that a step which could not be done is found in its file.
    void report(const QString &Text) const
    {
        std::fprintf(stderr, "look: line %d: %s\n", int(m_index) + 1, qPrintable(Text));
    }

    static QWidget *findVisible(const QString &Name)
    {
        // "modal": the window that holds the program modally.
        if (Name == QLatin1String("modal")) {
            QWidget *modal = QApplication::activeModalWidget();
            return modal && modal->isVisible() ? modal : nullptr;
        }
        // "popup": the menu that a click on a menu bar opened.
        if (Name == QLatin1String("popup")) {
            QWidget *popup = QApplication::activePopupWidget();
            return popup && popup->isVisible() ? popup : nullptr;
        }
        // The window in front first: a modal dialog's "Pages" before those of the windows behind it.
        QWidgetList tops = QApplication::topLevelWidgets();
        for (QWidget *front : {QApplication::activeWindow(), QApplication::activeModalWidget()})
            if (front)
                tops.prepend(front);
        for (QWidget *top : tops) {
            if (!top->isVisible())
                continue;
            if (top->objectName() == Name)
                return top;
            for (QWidget *w : top->findChildren<QWidget *>(Name))
                if (w->isVisible())
                    return w;
        }
        return nullptr;
    }

    // Several windows name their commands alike (the explorer's and a data view's "aExportData",
    // the explorer's and the main window's "aCloseAll"): an enabled command of a window that is
    // shown goes first, then any of a shown window.
    static QAction *findAction(const QString &Name)
    {
        QAction *first = nullptr;
        QAction *shown = nullptr;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            for (QAction *a : top->findChildren<QAction *>(Name)) {
                QObject *owner = a->parent();
                while (owner && !owner->isWidgetType())
                    owner = owner->parent();
                if (owner && static_cast<QWidget *>(owner)->isVisible()) {
                    if (a->isEnabled())
                        return a;
                    if (!shown)
                        shown = a;
                }
                if (!first)
                    first = a;
            }
        }
        return shown ? shown : first;
    }

    // Runs the next step after the events that the last one caused are handled.
    void next()
    {
        if (m_index >= m_steps.size())
            return;
        const QString line = m_steps.at(m_index).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            ++m_index;
            QTimer::singleShot(0, this, [this] { next(); });
            return;
        }
        const QString verb = line.section(QLatin1Char(' '), 0, 0);
        const QString arg = line.section(QLatin1Char(' '), 1).trimmed();
        const QString name = arg.section(QLatin1Char(' '), 0, 0);
        const QString rest = arg.section(QLatin1Char(' '), 1).trimmed();
        if (verb == QLatin1String("wait")) {
            // Waits step by step, so that modal loops run meanwhile.
            if (!m_waitStarted) {
                m_waitStarted = true;
                m_deadline = QDeadlineTimer(30000);
            }
            if (!findVisible(name) && !m_deadline.hasExpired()) {
                QTimer::singleShot(50, this, [this] { next(); });
                return;
            }
            m_waitStarted = false;
            if (!findVisible(name))
                report(QStringLiteral("no window %1 came").arg(name));
        } else if (verb == QLatin1String("run")) {
            if (QAction *a = findAction(name)) {
                // The commands' states follow what the last steps selected, as the idle pass
                // would set them; a disabled command does nothing, so it is named.
                UpdateActionListsNow();
                if (!a->isEnabled())
                    report(QStringLiteral("command %1 is disabled").arg(name));
                // A command that opens a modal window returns only when it closes: the next
                // steps run inside its loop.
                QTimer::singleShot(0, a, [a] { a->trigger(); });
            } else {
                report(QStringLiteral("no command %1").arg(name));
            }
        } else if (verb == QLatin1String("click")) {
            click(name, rest);
        } else if (verb == QLatin1String("key")) {
            xdotool(QStringList{QStringLiteral("key")} + arg.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        } else if (verb == QLatin1String("shot")) {
            // The window system and the program finish what the last steps started (painting,
            // mapping by the window manager) in the event loop: a modal window that a key opened
            // runs its own loop meanwhile, and the steps go on inside it.
            QTimer::singleShot(500, this, [this, arg] {
                shoot(arg);
                ++m_index;
                next();
            });
            return;
        } else if (verb == QLatin1String("close")) {
            // The form itself: a form inside the main window's frame closes its frame.
            if (QWidget *w = findVisible(name)) {
                if (auto *dialog = qobject_cast<QDialog *>(w))
                    dialog->reject();
                else
                    w->close();
            }
        } else if (verb == QLatin1String("exec")) {
            // A command of the developer's steps, in the program's environment (the sandbox's
            // server variables among them).
            if (QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), arg}) != 0)
                report(QStringLiteral("exec failed: %1").arg(arg));
        } else if (verb == QLatin1String("quit")) {
            // The program's questions on the way out are answered with OK.
            auto *answer = new QTimer(this);
            connect(answer, &QTimer::timeout, this, [] {
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    dialog->accept();
            });
            answer->start(100);
            QTimer::singleShot(0, qApp, [] {
                QApplication::closeAllWindows();
                QCoreApplication::quit();
            });
        } else {
            report(QStringLiteral("unknown step: %1").arg(line));
        }
        ++m_index;
        QTimer::singleShot(0, this, [this] { next(); });
    }

    void shoot(const QString &Name) const
    {
        const QString file = QDir(m_dir).filePath(Name + QStringLiteral(".png"));
        if (QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file}) != 0)
            report(QStringLiteral("no screenshot %1").arg(file));
        else
            std::printf("%s\n", qPrintable(file));
    }

    void xdotool(const QStringList &Args) const
    {
        if (QProcess::execute(QStringLiteral("xdotool"), Args) != 0)
            report(QStringLiteral("xdotool %1 failed").arg(Args.join(QLatin1Char(' '))));
    }

    void click(const QString &Name, const QString &Text)
    {
        QWidget *w = findVisible(Name);
        if (!w) {
            report(QStringLiteral("nothing to click: %1").arg(Name));
            return;
        }
        QWidget *target = w;
        QPoint at = w->rect().center();
        if (!Text.isEmpty()) {
            bool found = false;
            if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
                for (int i = 0; i < tabs->count(); ++i)
                    if (QString(tabs->tabText(i)).remove(QLatin1Char('&')) == Text) {
                        target = tabs->tabBar();
                        at = tabs->tabBar()->tabRect(i).center();
                        found = true;
                    }
            } else if (auto *bar = qobject_cast<QMenuBar *>(w)) {
                for (QAction *a : bar->actions())
                    if (QString(a->text()).remove(QLatin1Char('&')) == Text) {
                        at = bar->actionGeometry(a).center();
                        found = true;
                    }
            } else if (auto *menu = qobject_cast<QMenu *>(w)) {
                for (QAction *a : menu->actions())
                    if (QString(a->text()).remove(QLatin1Char('&')) == Text) {
                        at = menu->actionGeometry(a).center();
                        found = true;
                    }
            } else if (auto *table = qobject_cast<QTableView *>(w); table && Text.contains(QLatin1Char('|'))) {
                const QString rowText = Text.section(QLatin1Char('|'), 0, 0);
                const QString colText = Text.section(QLatin1Char('|'), 1);
                QAbstractItemModel *model = table->model();
                int row = -1, col = -1;
                for (int r = 0; r < model->rowCount() && row < 0; ++r)
                    if (model->index(r, 0).data().toString() == rowText)
                        row = r;
                for (int c = 0; c < model->columnCount() && col < 0; ++c)
                    if (model->headerData(c, Qt::Horizontal).toString() == colText)
                        col = c;
                if (row >= 0 && col >= 0) {
                    target = table->viewport();
                    at = table->visualRect(model->index(row, col)).center();
                    found = true;
                }
            } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
                const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, Text, 1,
                                                                   Qt::MatchExactly | Qt::MatchRecursive);
                if (!hits.isEmpty()) {
                    target = view->viewport();
                    at = view->visualRect(hits.first()).center();
                    if (auto *tree = qobject_cast<QTreeWidget *>(view))
                        at.setX(view->visualRect(hits.first()).left() + tree->fontMetrics().horizontalAdvance(Text) / 2 + 24);
                    found = true;
                }
            }
            if (!found) {
                report(QStringLiteral("no %1 in %2").arg(Text, Name));
                return;
            }
        }
        const QPoint global = target->mapToGlobal(at);
        xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                 QStringLiteral("click"), QStringLiteral("1")});
    }

    QStringList m_steps;
    QString m_dir;
    int m_index = 0;
    bool m_waitStarted = false;
    QDeadlineTimer m_deadline;
};

} // namespace

void StartLookDriver(const QString &StepsFile, const QString &ShotDir)
{
    QFile file(StepsFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "look: cannot read %s\n", qPrintable(StepsFile));
        return;
    }
    // The desktop's font size the look is taken at.
    if (const int size = qEnvironmentVariableIntValue("TIDEWELL_LOOK_FONT_SIZE"); size > 0) {
        QFont font = QApplication::font();
        font.setPointSize(size);
        QApplication::setFont(font);
    }
    new TLookDriver(QTextStream(&file).readAll().split(QLatin1Char('\n')), ShotDir);
}
