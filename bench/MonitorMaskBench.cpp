// The SQL monitor's password masking on large statements:
//   monitor_mask_bench [--runs N]
// Times DbMaskPasswords on a 1 MB multi-row INSERT without a password word (the common case, read
// past), on the same INSERT whose data mentions passwords (read token by token, nothing masked),
// and on a script of 10,000 account statements that each mask a literal. Prints the median of N runs.
#include "platform/db/DbMonitor.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString Insert(const QString &word)
{
    QString sql = QStringLiteral("INSERT INTO `notes` (`id`, `text`) VALUES ");
    for (int row = 0; sql.size() < (1 << 20); ++row)
        sql += QStringLiteral("%1(%2, 'a %3 of row %2, with ''quotes'' and \\\\ escapes')")
                   .arg(row ? QStringLiteral(",") : QString())
                   .arg(row)
                   .arg(word);
    return sql;
}

double MedianMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 9;
    for (int i = 1; i + 1 < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--runs"))
            runs = std::max(1, QString::fromLocal8Bit(argv[++i]).toInt());

    const QString plain = Insert(QStringLiteral("note"));
    const QString mentions = Insert(QStringLiteral("password"));
    QString accounts;
    for (int i = 0; i < 10000; ++i)
        accounts += QStringLiteral("CREATE USER 'u%1'@'%' IDENTIFIED BY _utf8mb4'p%1' 'w';\n").arg(i);

    const struct {
        const char *name;
        const QString &sql;
    } cases[] = {{"1 MB INSERT", plain}, {"1 MB INSERT mentioning passwords", mentions}, {"10,000 CREATE USER", accounts}};
    std::printf("%-34s %10s %10s\n", "statement", "MB", "median ms");
    for (const auto &c : cases) {
        QString masked;
        const double ms = MedianMs(runs, [&] { masked = DbMaskPasswords(c.sql); });
        std::printf("%-34s %10.2f %10.2f\n", c.name, c.sql.size() / 1048576.0, ms);
    }
    return 0;
}
