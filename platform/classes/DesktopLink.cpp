#include "platform/classes/DesktopLink.h"

#include "platform/Exception.h"
#include "platform/classes/Application.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

const QStringList kSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};

// A failure the opener reports later than this comes from a program it ran (a browser that
// ended), not from a missing one.
constexpr qint64 kReportWithinMs = 10000;

void report(const QUrl &Link)
{
    ApplicationShowException(Exception(NoDesktopProgramText(Link)));
}

class TDesktopLinkHandler : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

public slots:
    void open(const QUrl &Link)
    {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty()) {
            // Qt looks for a browser of its own then; this handler steps aside meanwhile.
            RemoveDesktopLinkHandler();
            const bool opened = QDesktopServices::openUrl(Link);
            InstallDesktopLinkHandler();
            if (!opened)
                report(Link);
            return;
        }
        // The opener may run the browser in its place until the browser ends: it is not waited
        // for. Its output goes nowhere; a program it starts outlives this one.
        auto *process = new QProcess(this);
        process->setStandardInputFile(QProcess::nullDevice());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        connect(process, &QProcess::finished, this, [process, Link, clock](int Code, QProcess::ExitStatus Status) {
            process->deleteLater();
            if (Status == QProcess::NormalExit && Code != 0 && clock->elapsed() < kReportWithinMs)
                report(Link);
        });
        connect(process, &QProcess::errorOccurred, this, [process, Link](QProcess::ProcessError Error) {
            if (Error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            report(Link);
        });
        process->start(opener, {Link.toString(QUrl::FullyEncoded)});
    }
};

QPointer<TDesktopLinkHandler> &handler()
{
    static QPointer<TDesktopLinkHandler> one;
    return one;
}

} // namespace

void InstallDesktopLinkHandler()
{
    if (!handler())
        handler() = new TDesktopLinkHandler(QCoreApplication::instance());
    for (const QString &scheme : kSchemes)
        QDesktopServices::setUrlHandler(scheme, handler(), "open");
}

void RemoveDesktopLinkHandler()
{
    for (const QString &scheme : kSchemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void OpenDesktopLink(const QUrl &Link)
{
    if (!QDesktopServices::openUrl(Link))
        report(Link);
}

QString NoDesktopProgramText(const QUrl &Link)
{
    if (Link.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("No mail program could be started to write to %1. Write to the address yourself.")
            .arg(Link.path());
    return QStringLiteral("No web browser could be started for %1. Open the address in a browser yourself.")
        .arg(Link.toString());
}

#include "DesktopLink.moc"
