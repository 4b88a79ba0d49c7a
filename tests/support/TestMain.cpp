// The one main of every test program: a QApplication on the offscreen platform, a private
// registry file, password file and data and configuration folders, and the entry for child
// processes that a test starts from its own program.
#include "tests/support/TestSupport.h"

#include "platform/classes/Application.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {
std::map<std::string, tidewell::test::ChildMain> &children()
{
    static std::map<std::string, tidewell::test::ChildMain> map;
    return map;
}
} // namespace

namespace tidewell::test {
bool RegisterChild(const char *name, ChildMain fn)
{
    children()[name] = fn;
    return true;
}
} // namespace tidewell::test

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    if (argc >= 3 && std::strcmp(argv[1], "--tidewell-child") == 0) {
        QCoreApplication app(argc, argv);
        const auto it = children().find(argv[2]);
        if (it == children().end())
            return 127;
        QStringList args;
        for (int i = 3; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return it->second(args);
    }

    QTemporaryDir scratch;
    if (qEnvironmentVariableIsEmpty("TIDEWELL_REGISTRY"))
        qputenv("TIDEWELL_REGISTRY", (scratch.path() + QStringLiteral("/registry.sqlite")).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("TIDEWELL_SECRETS_FILE"))
        qputenv("TIDEWELL_SECRETS_FILE", (scratch.path() + QStringLiteral("/secrets.json")).toLocal8Bit());
    qputenv("TIDEWELL_TEST_SCRATCH", scratch.path().toLocal8Bit());
    // Each test program has data and configuration folders of its own: test programs run side by
    // side, and a file one leaves in a shared folder (a host history, a report) is another's input.
    qputenv("XDG_DATA_HOME", (scratch.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toLocal8Bit());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    TApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
