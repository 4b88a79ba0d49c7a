// The SQL editor control on a big script, offscreen:
//   sql_editor_bench [--megabytes N] [--links N] [--matches N] [--runs N]
// Builds a script of about N MB whose statements name N link tables, then times
//  - styling the whole text with the program's highlighter and N object-name links (a hash look-up
//    per token), beside QScintilla's own SQL lexer on the same text and beside a highlighter that
//    scans the link list for every token (measured on a slice and scaled up);
//  - restyling to the end after the link list changed;
//  - Replace All of a word with N matches in the editor control and in the plain-text memo frame,
//    beside rebuilding the whole text for every match (measured on a few matches and scaled up).
#include "shell/MySQLSyn.h"
#include "sql/MemoFm.h"
#include "sql/MySQLMemo.h"
#include "sql/SynLexers.h"

#include <Qsci/qscilexersql.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Settings {
    int megabytes = 10;
    int links = 5000;
    int matches = 100000;
    int runs = 3;
};

Settings ReadArguments(const QStringList &args)
{
    Settings s;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = args[i + 1].toInt();
        if (args[i] == QLatin1String("--megabytes"))
            s.megabytes = value;
        else if (args[i] == QLatin1String("--links"))
            s.links = value;
        else if (args[i] == QLatin1String("--matches"))
            s.matches = value;
        else if (args[i] == QLatin1String("--runs"))
            s.runs = value;
    }
    return s;
}

QStringList LinkNames(int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("table_%1").arg(i);
    return names;
}

// Statements over the link tables; every statement holds "needle" while matches remain.
QString Script(const Settings &s)
{
    QString text;
    const qsizetype target = qsizetype(s.megabytes) * 1024 * 1024;
    text.reserve(target + 200);
    int i = 0, needles = 0;
    while (text.size() < target) {
        const bool needle = needles < s.matches;
        text += QStringLiteral("INSERT INTO table_%1 (id, `name`, price) VALUES (%2, '%3', %4.5); -- %5\n")
                    .arg(i % s.links)
                    .arg(i)
                    .arg(needle ? QStringLiteral("needle") : QStringLiteral("item"))
                    .arg(i % 97)
                    .arg(i % 7 ? QStringLiteral("note") : QStringLiteral("x"));
        needles += needle;
        ++i;
    }
    return text;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The highlighter looking links up as a list scan.
class ScanningLexer : public SynLexers::TSQLLexer
{
public:
    ScanningLexer(const QStringList &Links, QObject *Parent) : SynLexers::TSQLLexer(nullptr, Parent), m_links(Links) {}

protected:
    bool TokenIsLink(TSQLTokenKind, QByteArrayView Text) const override
    {
        const QString token = QString::fromUtf8(Text);
        for (const QString &link : m_links)
            if (link == token)
                return true;
        return false;
    }

private:
    QStringList m_links;
};

double StyleAll(TMySQLMemo &Memo)
{
    Memo.SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, 0ul, 0l);
    QElapsedTimer t;
    t.start();
    Memo.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1l);
    return t.nsecsElapsed() / 1e6;
}

// Closes the box that ends a Replace All.
void CloseMessageBoxes()
{
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    timer->start(20);
}

} // namespace

int main(int argc, char **argv)
{
    // Each figure as soon as it is measured, also into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const Settings s = ReadArguments(app.arguments());
    const QString script = Script(s);
    const QStringList links = LinkNames(s.links);
    std::printf("script: %.1f MB, %lld lines, %d link names, %d matches of \"needle\"\n",
                script.toUtf8().size() / 1048576.0, qlonglong(script.count(QLatin1Char('\n'))), s.links,
                int(script.count(QLatin1String("needle"))));
    CloseMessageBoxes();

    // ---- styling ----
    TMySQLSyn settings;
    settings.SetLinks(links);
    TMySQLMemo memo;
    memo.resize(800, 600);
    memo.UseHighlighterSettings(&settings);
    memo.setText(script);
    std::vector<double> ours, stock;
    for (int r = 0; r < s.runs; ++r)
        ours.push_back(StyleAll(memo));
    std::printf("style all, program highlighter with %d links: %.0f ms\n", s.links, Median(ours));

    auto *sql = new QsciLexerSQL(&memo);
    memo.setLexer(sql);
    for (int r = 0; r < s.runs; ++r)
        stock.push_back(StyleAll(memo));
    std::printf("style all, QScintilla's SQL lexer (no links):  %.0f ms\n", Median(stock));
    memo.setLexer(memo.Highlighter());

    {
        // The list scan on a slice: its time grows with the text, so it is scaled up.
        const QString slice = script.left(script.size() / 100);
        TMySQLMemo small;
        small.SetHighlighter(new ScanningLexer(links, &small));
        small.setText(slice);
        const double ms = StyleAll(small);
        std::printf("style all, link list scanned per token (1%% slice x 100): %.0f ms\n", ms * 100);
    }

    // ---- a new link list, the view at the end ----
    {
        QStringList other = links;
        other << QStringLiteral("extra");
        QElapsedTimer t;
        t.start();
        settings.SetLinks(other);
        memo.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1l);
        std::printf("new links, restyle to the end: %.0f ms\n", t.nsecsElapsed() / 1e6);
    }

    // ---- Replace All ----
    {
        TSearchInfo info;
        info.FindText = QStringLiteral("needle");
        info.ReplaceText = QStringLiteral("thread");
        info.Options = soWholeWords;
        info.ReplaceAction = REPLACE_ALL;
        memo.SetCaretPos(1, 1);
        QElapsedTimer t;
        t.start();
        memo.ReplaceText(info);
        std::printf("Replace All in the editor control, %d matches: %.0f ms (%s)\n", s.matches, t.nsecsElapsed() / 1e6,
                    memo.text().count(QLatin1String("thread")) == s.matches ? "all replaced" : "WRONG COUNT");

        TMemoFrame frame;
        frame.Memo->setPlainText(script);
        ReplaceSearchInfo = info;
        t.restart();
        frame.DoReplace();
        std::printf("Replace All in the memo frame, %d matches: %.0f ms (%s)\n", s.matches, t.nsecsElapsed() / 1e6,
                    frame.Memo->toPlainText().count(QLatin1String("thread")) == s.matches ? "all replaced"
                                                                                          : "WRONG COUNT");

        // Rebuilding the whole text for every match, on a few matches.
        const int few = 20;
        memo.setText(script);
        t.restart();
        int from = 0;
        for (int i = 0; i < few; ++i) {
            QString text = memo.text();
            const int at = int(text.indexOf(QLatin1String("needle"), from));
            text.replace(at, 6, QStringLiteral("thread"));
            memo.setText(text);
            from = at + 6;
        }
        const double per = t.nsecsElapsed() / 1e6 / few;
        std::printf("Replace All rebuilding the text per match: %.1f ms a match, %.0f s for %d matches\n", per,
                    per * s.matches / 1000, s.matches);
    }
    return 0;
}
