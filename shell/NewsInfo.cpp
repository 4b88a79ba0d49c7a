/*
 * Turns the bytes of a news file into headlines with sub-items, and settles which file is read,
 * where it is downloaded from and which links may open. NewsLines feeds ReadNewsItems, which sorts
 * the lines, splits each at its first "=" and gives the value to ParseNewsValue. A line that fails
 * a check is dropped and the rest are still read.
 */
#include "shell/NewsInfo.h"

#include "kit/SoUtils.h"
#include "platform/Paths.h"
#include "platform/classes/Classes.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kNewsFile = QStringLiteral("news.inf");
// The maker's news address. Only HTTPS is ever used for it.
const QUrl kNewsUrl(QStringLiteral("https://news.tidewell.example/news.inf"));

QUrl &testUrl()
{
    static QUrl url;
    return url;
}

// A decimal number of 32 bits (optional sign, surrounding blanks allowed); nothing else.
bool toInt32(const QString &Text, int &Value)
{
    bool ok = false;
    const QString trimmed = Text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // QChar::isDigit also accepts the digits of other scripts, hence the extra test for ASCII.
        // A sign passes only in first place.
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'))))
            return false;
    }
    // Still fails for a lone sign and for overflow such as 2147483648.
    Value = trimmed.toInt(&ok, 10);
    return ok;
}

bool startsWithCi(const QString &Text, QLatin1String Prefix)
{
    return Text.startsWith(Prefix, Qt::CaseInsensitive);
}

} // namespace

bool ParseNewsValue(const QString &Value, QString &Caption, QString &URL, int &ImageIndex)
{
    const QStringList parts = Value.split(QLatin1Char('|'));
    Caption = parts.at(0);
    URL.clear();
    ImageIndex = 0;
    // "Hi|u|4" gives caption Hi, URL u and image 4; "Hi|u|4|x" has four parts and keeps image 0.
    if (parts.size() == 3) {
        URL = parts.at(1);
        return toInt32(parts.at(2), ImageIndex);
    }
    if (parts.size() > 3)
        URL = parts.at(1);
    return true;
}

QStringList NewsLines(const QByteArray &Data)
{
    TStringList lines;
    lines.SetText(QString::fromUtf8(Data));
    return lines.List();
}

QList<TNewsItem> ReadNewsItems(const QStringList &Lines)
{
    QStringList sorted = Lines;
    // Whole lines are compared, so "item10=" comes before "item2=". Names in "item" sort ahead of
    // "subitem", which puts the headlines in the list before their sub-items look for them; equal
    // lines keep their file order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QList<TNewsItem> headlines;
    for (const QString &line : std::as_const(sorted)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Covers both a line without "=" (-1) and one with an empty name (0).
        if (eq <= 0)
            continue;
        const QString name = line.left(eq);
        TNewsItem item;
        if (!ParseNewsValue(line.mid(eq + 1), item.Caption, item.Url, item.ImageIndex))
            continue;
        if (startsWithCi(name, QLatin1String("item"))) {
            headlines.append(item);
            continue;
        }
        if (headlines.isEmpty() || !startsWithCi(name, QLatin1String("subitem")))
            continue;
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        int n = 0;
        // "subitem" has 7 letters: in "subitem2-1" the dash is at 8, so one character is read and
        // n is 2.
        if (dash < 0 || !toInt32(name.mid(7, dash - 7), n) || n < 0)
            continue;
        // With three headlines, n = 5 is cut to index 2, the last one.
        headlines[std::min<qsizetype>(n, headlines.size() - 1)].Children.append(item);
    }
    return headlines;
}

QString NewsFileName()
{
    return UserDataFolder() + QLatin1Char('/') + kNewsFile;
}

QString ShippedNewsFileName()
{
    return GetAppFolder() + kNewsFile;
}

QString NewsFileToRead()
{
    const QString own = NewsFileName();
    return QFileInfo(own).isFile() ? own : ShippedNewsFileName();
}

QUrl NewsUrl()
{
    return testUrl().isEmpty() ? kNewsUrl : testUrl();
}

void SetNewsUrlForTests(const QUrl &Url)
{
    testUrl() = Url;
}

bool IsOpenableNewsUrl(const QString &Url)
{
    const QUrl url(Url.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenNewsUrl(const QString &Url)
{
    if (!IsOpenableNewsUrl(Url))
        return false;
    // Parsed exactly as in the check, so the address opened is the one that was tested.
    return QDesktopServices::openUrl(QUrl(Url.trimmed(), QUrl::StrictMode));
}
