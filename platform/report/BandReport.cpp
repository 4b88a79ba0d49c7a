/*
 * Reads and writes banded report layouts as ini text and lays them out, with their data, onto
 * pages of positioned items. Loading builds a tree of bands holding objects; Prepare hands the
 * report to a Layouter, which walks that tree once, loops over data sets, fires the report's
 * events and breaks pages. Layouter methods share a vertical position, a flag for body content on
 * the page and a row counter, so the order of their calls matters. A composite report prepares its
 * parts in turn and joins their pages under continuous numbering.
 */
#include "platform/report/BandReport.h"

#include "platform/classes/Classes.h"
#include "platform/ini/IniFile.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <map>

// ---- data sets ----

void TReportDataSet::First()
{
    // The position changes before the event fires, so a handler already sees the new record.
    m_recNo = 0;
    if (OnFirst)
        OnFirst();
}

void TReportDataSet::Next()
{
    ++m_recNo;
    if (OnNext)
        OnNext();
}

bool TReportDataSet::Eof() const
{
    // With RangeEnd 3 the records are 0, 1 and 2, and with 0 there are none. When a count and an
    // end test are both given, whichever ends first wins.
    if (RangeEnd >= 0 && m_recNo >= RangeEnd)
        return true;
    if (OnCheckEof)
        return OnCheckEof();
    // A set with neither a count nor an end test has one record.
    return RangeEnd < 0 && m_recNo > 0;
}

// ---- layout files ----

namespace {

// The trailing space in the band and object prefixes is part of the match: section "Band Lines"
// names the band "Lines".
const QString kReport = QStringLiteral("Report");
const QString kBand = QStringLiteral("Band ");
const QString kObject = QStringLiteral("Object ");

// Serves both directions: WriteBand looks up the name of a kind, ReadLayout the kind of a name.
const std::pair<TReportBandKind, const char *> kBandKinds[] = {
    {TReportBandKind::PageHeader, "PageHeader"}, {TReportBandKind::PageFooter, "PageFooter"},
    {TReportBandKind::Title, "Title"},           {TReportBandKind::Section, "Section"},
    {TReportBandKind::Data, "Data"},
};

// Line breaks and backslashes of a text written on one line.
QString EscapeText(const QString &Text)
{
    QString out;
    for (QChar c : Text) {
        // Backslashes are doubled so that a literal backslash followed by n is not read back as a
        // line break. Carriage returns are dropped, so a CR LF pair becomes a single \n.
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c != QLatin1Char('\r'))
            out += c;
    }
    return out;
}

QString UnescapeText(const QString &Text)
{
    QString out;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // A backslash before any character other than n yields that character; one at the very end
        // of the text is kept as it is.
        if (Text[i] == QLatin1Char('\\') && i + 1 < Text.size()) {
            const QChar n = Text[++i];
            out += n == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : n;
        } else {
            out += Text[i];
        }
    }
    return out;
}

QList<double> Numbers(const QString &Text, int Count, const QString &What)
{
    const QStringList parts = Text.split(QLatin1Char(','));
    QList<double> out;
    // The count must match exactly and each part must be a number. "1, 2,3,4" passes for four
    // because parts are trimmed, while an empty text is one invalid part and throws.
    bool ok = parts.size() == Count;
    for (const QString &p : parts) {
        bool one = false;
        out << p.trimmed().toDouble(&one);
        ok = ok && one;
    }
    if (!ok)
        throw EReportError(QStringLiteral("Invalid %1: \"%2\"").arg(What, Text));
    return out;
}

QString NumbersText(std::initializer_list<double> Values)
{
    QStringList out;
    // Ten significant digits are kept, and QString::number writes a decimal point in every locale,
    // so the commas stay unambiguous.
    for (double v : Values)
        out << QString::number(v, 'g', 10);
    return out.join(QLatin1Char(','));
}

QFont ReadFont(const QString &Text)
{
    // The form is family, size, style letters, as in "Serif,9,BI" for bold italic.
    // QStringList::value gives an empty string for a missing part, so "Serif" alone becomes 10
    // point without styles.
    const QStringList parts = Text.split(QLatin1Char(','));
    QFont font;
    if (!parts.value(0).trimmed().isEmpty())
        font.setFamily(parts.value(0).trimmed());
    bool ok = false;
    const double size = parts.value(1).trimmed().toDouble(&ok);
    font.setPointSizeF(ok && size > 0 ? size : 10);
    const QString style = parts.value(2).toUpper();
    font.setBold(style.contains(QLatin1Char('B')));
    font.setItalic(style.contains(QLatin1Char('I')));
    font.setUnderline(style.contains(QLatin1Char('U')));
    return font;
}

QString FontText(const QFont &Font)
{
    QString style;
    if (Font.bold())
        style += QLatin1Char('B');
    if (Font.italic())
        style += QLatin1Char('I');
    if (Font.underline())
        style += QLatin1Char('U');
    return QStringLiteral("%1,%2,%3").arg(Font.family(), QString::number(Font.pointSizeF(), 'g', 6), style);
}

Qt::Alignment ReadAlign(const QString &Text)
{
    // Words: "Right", "Center", "Left" and "Top", "VCenter", "Bottom".
    const QStringList words = Text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Whole words are compared, so "VCenter" does not count as "Center". With no known word the
    // result is left and vertically centred.
    Qt::Alignment a = words.contains(QLatin1String("right"))    ? Qt::AlignRight
                      : words.contains(QLatin1String("center")) ? Qt::AlignHCenter
                                                                : Qt::AlignLeft;
    a |= words.contains(QLatin1String("top")) ? Qt::AlignTop : words.contains(QLatin1String("bottom")) ? Qt::AlignBottom : Qt::AlignVCenter;
    return a;
}

QString AlignText(Qt::Alignment A)
{
    const QString h = A & Qt::AlignRight ? QStringLiteral("Right") : A & Qt::AlignHCenter ? QStringLiteral("Center") : QStringLiteral("Left");
    const QString v = A & Qt::AlignTop ? QStringLiteral("Top") : A & Qt::AlignBottom ? QStringLiteral("Bottom") : QStringLiteral("VCenter");
    return h + QLatin1Char(' ') + v;
}

// Writes a band, its objects and then its children, each child naming this band as Parent, since
// ini sections cannot nest. Optional keys are left out when they hold the value ReadLayout assumes
// for a missing key. A section is named after its object alone, so two objects of one name would
// share a section even in different bands. Of a rich object only Text is written, not its
// Document.
void WriteBand(TMemIniFile &Ini, const TReportBand &Band, const QString &Parent)
{
    const QString s = kBand + Band.Name;
    for (const auto &[kind, name] : kBandKinds)
        if (kind == Band.Kind)
            Ini.WriteString(s, QStringLiteral("Kind"), QString::fromLatin1(name));
    Ini.WriteString(s, QStringLiteral("Height"), QString::number(Band.Height, 'g', 10));
    if (!Parent.isEmpty())
        Ini.WriteString(s, QStringLiteral("Parent"), Parent);
    if (!Band.DataSet.isEmpty())
        Ini.WriteString(s, QStringLiteral("DataSet"), Band.DataSet);
    if (!Band.CrossDataSet.isEmpty())
        Ini.WriteString(s, QStringLiteral("CrossDataSet"), Band.CrossDataSet);
    if (!Band.Visible.isEmpty())
        Ini.WriteString(s, QStringLiteral("Visible"), Band.Visible);
    if (Band.NewPage)
        Ini.WriteBool(s, QStringLiteral("NewPage"), true);
    for (const TReportObject &o : Band.Objects) {
        const QString os = kObject + o.Name;
        Ini.WriteString(os, QStringLiteral("Band"), Band.Name);
        Ini.WriteString(os, QStringLiteral("Kind"), o.Kind == TReportObjectKind::Rich ? QStringLiteral("Rich") : QStringLiteral("Text"));
        Ini.WriteString(os, QStringLiteral("Rect"), NumbersText({o.Rect.x(), o.Rect.y(), o.Rect.width(), o.Rect.height()}));
        if (!o.Text.isEmpty())
            Ini.WriteString(os, QStringLiteral("Text"), EscapeText(o.Text));
        Ini.WriteString(os, QStringLiteral("Font"), FontText(o.Font));
        if (o.Color != QColor(Qt::black))
            Ini.WriteString(os, QStringLiteral("Color"), o.Color.name());
        Ini.WriteString(os, QStringLiteral("Align"), AlignText(o.Align));
        if (o.Frame)
            Ini.WriteBool(os, QStringLiteral("Frame"), true);
        if (o.WordWrap)
            Ini.WriteBool(os, QStringLiteral("WordWrap"), true);
        if (o.Charset != 1)
            Ini.WriteInteger(os, QStringLiteral("Charset"), o.Charset);
    }
    for (const TReportBand &c : Band.Children)
        WriteBand(Ini, c, Band.Name);
}

} // namespace

void TBandReport::LoadFromFile(const QString &FileName)
{
    // A folder of that name also counts as not found.
    if (!QFileInfo(FileName).isFile())
        throw EReportError(QStringLiteral("File not found: %1").arg(FileName));
    try {
        TMemIniFile ini(FileName);
        ReadLayout(ini);
    } catch (const EIniFileError &e) {
        // Turned into the report's own exception, so callers have one type to catch.
        throw EReportError(e.Message());
    }
}

void TBandReport::LoadFromLines(const QStringList &Lines)
{
    TMemIniFile ini{QString()};
    ini.SetLines(Lines);
    ReadLayout(ini);
}

// Collects bands and objects in locals, so a bad band, parent or object throws before any member
// of the report has changed.
void TBandReport::ReadLayout(TMemIniFile &Ini)
{
    if (!Ini.SectionExists(kReport))
        throw EReportError(QStringLiteral("Not a report layout: no [Report] section"));
    TStringList sections;
    Ini.ReadSections(sections);

    // Bands first (with their parents' names), then the objects into them; the tree is built
    // last, so a layout may list its sections in any order.
    struct Entry {
        TReportBand Band;
        QString Parent;
    };
    std::vector<Entry> bands;
    // Maps names to positions rather than pointers, because the vector moves its entries as it
    // grows. Names are matched with letter case.
    std::map<QString, size_t> byName;
    for (const QString &s : sections.List()) {
        if (!s.startsWith(kBand))
            continue;
        Entry e;
        e.Band.Name = s.mid(kBand.size()).trimmed();
        // A band without a kind is a Section; an unknown kind is an error, because the kind
        // decides how the band prints.
        const QString kind = Ini.ReadString(s, QStringLiteral("Kind"), QStringLiteral("Section"));
        bool known = false;
        for (const auto &[k, name] : kBandKinds)
            if (kind.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                e.Band.Kind = k;
                known = true;
            }
        if (!known)
            throw EReportError(QStringLiteral("Band %1: unknown kind \"%2\"").arg(e.Band.Name, kind));
        bool ok = false;
        e.Band.Height = Ini.ReadString(s, QStringLiteral("Height"), QStringLiteral("20")).toDouble(&ok);
        if (!ok || e.Band.Height < 0)
            throw EReportError(QStringLiteral("Band %1: invalid height").arg(e.Band.Name));
        e.Parent = Ini.ReadString(s, QStringLiteral("Parent"), QString()).trimmed();
        e.Band.DataSet = Ini.ReadString(s, QStringLiteral("DataSet"), QString()).trimmed();
        e.Band.CrossDataSet = Ini.ReadString(s, QStringLiteral("CrossDataSet"), QString()).trimmed();
        e.Band.Visible = Ini.ReadString(s, QStringLiteral("Visible"), QString());
        e.Band.NewPage = Ini.ReadBool(s, QStringLiteral("NewPage"), false);
        // Parents and objects refer to bands by name alone, so a second band of the same name
        // would make those references ambiguous.
        if (byName.count(e.Band.Name))
            throw EReportError(QStringLiteral("Band %1 is defined twice").arg(e.Band.Name));
        byName[e.Band.Name] = bands.size();
        bands.push_back(std::move(e));
    }
    for (const QString &s : sections.List()) {
        if (!s.startsWith(kObject))
            continue;
        TReportObject o;
        o.Name = s.mid(kObject.size()).trimmed();
        const QString band = Ini.ReadString(s, QStringLiteral("Band"), QString()).trimmed();
        const auto it = byName.find(band);
        if (it == byName.end())
            throw EReportError(QStringLiteral("Object %1: no band \"%2\"").arg(o.Name, band));
        o.Kind = Ini.ReadString(s, QStringLiteral("Kind"), QString()).compare(QLatin1String("Rich"), Qt::CaseInsensitive) == 0
                     ? TReportObjectKind::Rich
                     : TReportObjectKind::Text;
        // There is no default rectangle: an object without four numbers stops the load.
        const QList<double> r = Numbers(Ini.ReadString(s, QStringLiteral("Rect"), QString()), 4,
                                        QStringLiteral("rectangle of object %1").arg(o.Name));
        o.Rect = QRectF(r[0], r[1], r[2], r[3]);
        o.Text = UnescapeText(Ini.ReadString(s, QStringLiteral("Text"), QString()));
        o.Font = ReadFont(Ini.ReadString(s, QStringLiteral("Font"), QString()));
        const QColor color = QColor::fromString(Ini.ReadString(s, QStringLiteral("Color"), QStringLiteral("#000000")).trimmed());
        // An unreadable colour falls back to black instead of failing the load.
        o.Color = color.isValid() ? color : QColor(Qt::black);
        o.Align = ReadAlign(Ini.ReadString(s, QStringLiteral("Align"), QString()));
        o.Frame = Ini.ReadBool(s, QStringLiteral("Frame"), false);
        o.WordWrap = Ini.ReadBool(s, QStringLiteral("WordWrap"), false);
        o.Charset = Ini.ReadInteger(s, QStringLiteral("Charset"), 1);
        bands[it->second].Band.Objects.push_back(std::move(o));
    }

    // Children are moved into their parents from the leaves up (a band after all of its children).
    std::vector<int> depth(bands.size(), -1);
    std::function<int(size_t, int)> depthOf = [&](size_t i, int guard) -> int {
        // A sound chain of n bands never gets beyond guard n - 1. If A and B name each other as
        // parent, depth stays unset and the guard climbs 0, 1, 2, 3 until it exceeds 2 and throws.
        // Known depths return early, so shared ancestors are walked once.
        if (guard > int(bands.size()))
            throw EReportError(QStringLiteral("Band %1: its parents form a cycle").arg(bands[i].Band.Name));
        if (depth[i] >= 0)
            return depth[i];
        if (bands[i].Parent.isEmpty())
            return depth[i] = 0;
        const auto p = byName.find(bands[i].Parent);
        if (p == byName.end())
            throw EReportError(QStringLiteral("Band %1: no parent band \"%2\"").arg(bands[i].Band.Name, bands[i].Parent));
        return depth[i] = depthOf(p->second, guard + 1) + 1;
    };
    int deepest = 0;
    for (size_t i = 0; i < bands.size(); ++i)
        deepest = std::max(deepest, depthOf(i, 0));
    // For A containing B containing C the depths are 0, 1 and 2: C moves into B, then B together
    // with C into A. In the other order C would be added to a B that had already been moved away.
    // Siblings keep the order of their sections.
    for (int d = deepest; d > 0; --d)
        for (size_t i = 0; i < bands.size(); ++i)
            if (depth[i] == d)
                bands[byName[bands[i].Parent]].Band.Children.push_back(std::move(bands[i].Band));

    // A layout without a name leaves the report's present name in place.
    Name = Ini.ReadString(kReport, QStringLiteral("Name"), Name);
    const QString paper = Ini.ReadString(kReport, QStringLiteral("Paper"), QStringLiteral("A4")).trimmed();
    // Any paper other than Letter is taken as A4, and below any orientation other than Landscape
    // as Portrait.
    PaperSize = paper.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0 ? QPageSize::Letter : QPageSize::A4;
    Orientation = Ini.ReadString(kReport, QStringLiteral("Orientation"), QString()).compare(QLatin1String("Landscape"), Qt::CaseInsensitive) == 0
                      ? QPageLayout::Landscape
                      : QPageLayout::Portrait;
    // The order is left, top, right, bottom, matching SaveToLines.
    const QList<double> m = Numbers(Ini.ReadString(kReport, QStringLiteral("Margins"), QStringLiteral("38,38,38,38")), 4,
                                    QStringLiteral("margins"));
    Margins = QMarginsF(m[0], m[1], m[2], m[3]);
    // Only bands without a parent are left to move; the others already sit inside their parents.
    Bands.clear();
    for (size_t i = 0; i < bands.size(); ++i)
        if (depth[i] == 0)
            Bands.push_back(std::move(bands[i].Band));
}

QStringList TBandReport::SaveToLines() const
{
    TMemIniFile ini{QString()};
    ini.WriteString(kReport, QStringLiteral("Name"), Name);
    ini.WriteString(kReport, QStringLiteral("Paper"), PaperSize == QPageSize::Letter ? QStringLiteral("Letter") : QStringLiteral("A4"));
    ini.WriteString(kReport, QStringLiteral("Orientation"),
                    Orientation == QPageLayout::Landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait"));
    ini.WriteString(kReport, QStringLiteral("Margins"), NumbersText({Margins.left(), Margins.top(), Margins.right(), Margins.bottom()}));
    for (const TReportBand &b : Bands)
        WriteBand(ini, b, QString());
    return ini.Lines();
}

void TBandReport::SaveToFile(const QString &FileName) const
{
    TMemIniFile ini(FileName);
    ini.SetLines(SaveToLines());
    try {
        ini.UpdateFile();
    } catch (const EIniFileError &e) {
        throw EReportError(e.Message());
    }
}

// ---- objects ----

namespace {
// Visits a band's own objects before those of its children, bands in list order.
void ForEachIn(std::vector<TReportBand> &Bands, const std::function<void(TReportObject &)> &Fn)
{
    for (TReportBand &b : Bands) {
        for (TReportObject &o : b.Objects)
            Fn(o);
        ForEachIn(b.Children, Fn);
    }
}
} // namespace

void TBandReport::ForEachObject(const std::function<void(TReportObject &)> &Fn)
{
    ForEachIn(Bands, Fn);
}

// Answers the first match in visiting order, compared with letter case, or null. The pointer leads
// into the report's band tree, so loading a layout again invalidates it.
TReportObject *TBandReport::FindObject(const QString &Name)
{
    TReportObject *found = nullptr;
    ForEachObject([&](TReportObject &o) {
        if (!found && o.Name == Name)
            found = &o;
    });
    return found;
}

// Answers null for an unknown name; a Data band or cross band naming such a set then prints
// nothing.
TReportDataSet *TBandReport::FindDataSet(const QString &Name) const
{
    for (TReportDataSet *d : m_dataSets)
        if (d->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

QSizeF TBandReport::PageSizeUnits() const
{
    // Units are 1/96 inch: A4 at 210 by 297 mm gives about 793.7 by 1122.5, swapped for landscape.
    const QSizeF mm = QPageSize(PaperSize).size(QPageSize::Millimeter);
    const QSizeF units(mm.width() / 25.4 * 96, mm.height() / 25.4 * 96);
    return Orientation == QPageLayout::Landscape ? units.transposed() : units;
}

QString TBandReport::ExpandText(const QString &Text, int Page) const
{
    QString out;
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype open = Text.indexOf(QLatin1Char('['), i);
        const qsizetype close = open < 0 ? -1 : Text.indexOf(QLatin1Char(']'), open + 1);
        // An opening bracket without a closing one is ordinary text. On page 3, "Page [PAGE#] of
        // [X" becomes "Page 3 of [X".
        if (close < 0) {
            out += Text.mid(i);
            break;
        }
        out += Text.mid(i, open - i);
        const QString name = Text.mid(open + 1, close - open - 1);
        // Stays empty when no handler fills it, so an unknown variable disappears from the text.
        // Values are appended as they are and not searched for further variables.
        QString value;
        if (name == QLatin1String("PAGE#"))
            value = QString::number(Page);
        else if (OnGetValue)
            OnGetValue(name, value);
        out += value;
        i = close + 1;
    }
    return out;
}

// ---- layout onto pages ----

namespace {

// The layout lines of a document: top and bottom of each, in document coordinates.
std::vector<std::pair<double, double>> DocumentLines(QTextDocument &Doc)
{
    std::vector<std::pair<double, double>> out;
    QAbstractTextDocumentLayout *layout = Doc.documentLayout();
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
        // QTextLine positions count from the top of their block. A line at 12 with height 14 in a
        // block at 40 gives 52 to 66.
        const QRectF br = layout->blockBoundingRect(b);
        const QTextLayout *tl = b.layout();
        for (int i = 0; tl && i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            out.emplace_back(br.top() + line.y(), br.top() + line.y() + line.height());
        }
    }
    return out;
}

// Carries the state of one pass over a report. Run moves the result out, so an instance serves for
// a single run.
class Layouter
{
public:
    Layouter(TBandReport &Report, int FirstPage) : r(Report), firstPage(FirstPage)
    {
        const QSizeF size = r.PageSizeUnits();
        left = r.Margins.left();
        top = r.Margins.top();
        right = size.width() - r.Margins.right();
        bottom = size.height() - r.Margins.bottom();
        // Room for every footer is reserved, visible or not, because visibility is decided page by
        // page. On portrait A4 with margins of 38 and one footer of 30 the body ends near 1054.5.
        for (const TReportBand &b : r.Bands)
            if (b.Kind == TReportBandKind::PageFooter)
                bottom -= b.Height;
        pageBottom = size.height() - r.Margins.bottom();
        // The page layout gets zero margins because the item rectangles already include the
        // report's own.
        out.Layout = QPageLayout(QPageSize(r.PaperSize), r.Orientation, QMarginsF(0, 0, 0, 0));
    }

    TPreparedReport Run()
    {
        // Fires before the first page exists, and so before any header is expanded or data set is
        // walked.
        if (r.OnBeginDoc)
            r.OnBeginDoc();
        NewPage();
        // Titles print first wherever they stand in the layout; sections and data bands follow in
        // layout order.
        for (const TReportBand &b : r.Bands)
            if (b.Kind == TReportBandKind::Title)
                PrintBand(b);
        for (const TReportBand &b : r.Bands)
            if (b.Kind == TReportBandKind::Section || b.Kind == TReportBandKind::Data)
                PrintBand(b);
        // NewPage closes only the page before it, so the last one is closed here. A report without
        // body bands still yields one page.
        FinishPage();
        return std::move(out);
    }

private:
    // The number of the newest page: with firstPage 5 and three pages so far it is 7. It needs at
    // least one page to be meaningful.
    int PageNumber() const { return firstPage + int(out.Pages.size()) - 1; }

    void NewPage()
    {
        // Footers go to the last page in the list, so the old page must be finished before the new
        // one is added.
        if (!out.Pages.empty())
            FinishPage();
        out.Pages.emplace_back();
        // The handler gets a number counted from zero, while PAGE# counts from one.
        if (r.OnBeginPage)
            r.OnBeginPage(PageNumber() - 1);
        // Reset before the headers, which then push y down to where the body begins.
        y = top;
        for (const TReportBand &b : r.Bands)
            if (b.Kind == TReportBandKind::PageHeader && Visible(b))
                PlaceFixed(b);
        // Headers do not count as body; otherwise a tall first band would be sent to yet another
        // page.
        hasBody = false;
    }

    void FinishPage()
    {
        // Footers stack downwards from the end of the body. Their position is kept apart from y
        // because a cross band may advance y by several rows, or not at all when its data set is
        // missing. This overwrites y, so the body can go on only after NewPage has reset it.
        double fy = bottom;
        for (const TReportBand &b : r.Bands)
            if (b.Kind == TReportBandKind::PageFooter && Visible(b)) {
                y = fy;
                PlaceFixed(b);
                fy += b.Height;
            }
    }

    bool Visible(const TReportBand &B) const
    {
        if (B.Visible.trimmed().isEmpty())
            return true;
        // The expression is expanded like any text, then "True" in any letter case or a non-zero
        // number shows the band. "0", "False" or a variable that comes out empty hides it.
        const QString v = r.ExpandText(B.Visible, PageNumber()).trimmed();
        bool number = false;
        const double n = v.toDouble(&number);
        return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || (number && n != 0);
    }

    void PrintBand(const TReportBand &B)
    {
        if (!Visible(B))
            return;
        if (B.Kind != TReportBandKind::Data) {
            Place(B);
            for (const TReportBand &c : B.Children)
                PrintBand(c);
            return;
        }
        TReportDataSet *ds = r.FindDataSet(B.DataSet);
        if (!ds)
            return;
        // Children print once per record, which gives master and detail: a detail band's set
        // starts again at First for each master record. The position lives in the data set, so a
        // child walking the same set as its parent would disturb this loop.
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // Testing hasBody keeps the first record from leaving an empty page behind when
            // nothing has been printed on it yet.
            if (B.NewPage && hasBody)
                NewPage();
            Place(B);
            for (const TReportBand &c : B.Children)
                PrintBand(c);
        }
    }

    // A copy of an object as it prints: the before-print event, then its variables.
    TReportObject Ready(const TReportObject &O, const TReportBand &B)
    {
        // The handler changes this copy, so what it sets for one record does not carry over to the
        // next through the layout.
        TReportObject o = O;
        if (r.OnBeforePrint)
            r.OnBeforePrint(o, B);
        o.Text = r.ExpandText(o.Text, PageNumber());
        if (o.Kind == TReportObjectKind::Rich) {
            // A document that is already set, by the layout or by the handler, is printed instead
            // of Text.
            if (!o.Document) {
                o.Document = std::make_shared<QTextDocument>();
                o.Document->setDefaultFont(o.Font);
                o.Document->setPlainText(o.Text);
            }
            // The document is shared by pointer, not copied, and the printed items refer to it as
            // well, so records with different content need separate documents. A zero margin makes
            // line positions start at the object's edge, and the width must be set before any
            // height is measured. It is kept at 1 or more because Qt takes -1 to mean no wrapping.
            o.Document->setDocumentMargin(0);
            o.Document->setTextWidth(std::max(1.0, o.Rect.width()));
        }
        return o;
    }

    void AddText(const TReportObject &O, double X, double Y)
    {
        TReportItem item;
        item.Rect = QRectF(X + O.Rect.x(), Y + O.Rect.y(), O.Rect.width(), O.Rect.height());
        item.Text = O.Text;
        item.Font = O.Font;
        item.Color = O.Color;
        item.Align = O.Align;
        item.Frame = O.Frame;
        item.WordWrap = O.WordWrap;
        // Items placed side by side in one band carry the same row number.
        item.Row = row;
        out.Pages.back().Items.push_back(std::move(item));
    }

    // Headers and footers: placed where they stand, never breaking a page.
    void PlaceFixed(const TReportBand &B)
    {
        ++row;
        if (!B.CrossDataSet.isEmpty()) {
            PlaceCross(B);
            return;
        }
        for (const TReportObject &src : B.Objects) {
            const TReportObject o = Ready(src, B);
            // Rich text is cut at the band's lower edge here: a document 100 high, at 5 in a band
            // of 40, shows only its first 35.
            if (o.Kind == TReportObjectKind::Rich)
                AddSlice(o, left, y + o.Rect.y(), 0, std::min(o.Document->size().height(), B.Height - o.Rect.y()));
            else
                AddText(o, left, y);
        }
        y += B.Height;
    }

    // Adds the part of a rich document that starts at DocTop and is Height high. Unlike in
    // AddText, Y is the final position and must already include the object's own offset; only the
    // x offset is added here.
    void AddSlice(const TReportObject &O, double X, double Y, double DocTop, double Height)
    {
        TReportItem item;
        item.Rect = QRectF(X + O.Rect.x(), Y, O.Rect.width(), std::max(0.0, Height));
        item.Font = O.Font;
        item.Color = O.Color;
        item.Frame = O.Frame;
        item.Document = O.Document;
        item.DocTop = DocTop;
        item.Row = row;
        out.Pages.back().Items.push_back(std::move(item));
    }

    void Place(const TReportBand &B)
    {
        if (!B.CrossDataSet.isEmpty()) {
            // Only the first row's height is checked here; PlaceCross itself breaks the page for
            // the rows that follow.
            if (y + B.Height > bottom && hasBody)
                NewPage();
            ++row;
            PlaceCross(B);
            hasBody = true;
            return;
        }
        std::vector<TReportObject> objects;
        double needed = B.Height;
        for (const TReportObject &src : B.Objects) {
            // Objects are made ready before the page is chosen, because the height of rich text is
            // known only afterwards. Keeping the results means the before-print event fires once
            // per object.
            objects.push_back(Ready(src, B));
            const TReportObject &o = objects.back();
            if (o.Kind == TReportObjectKind::Rich)
                needed = std::max(needed, o.Rect.y() + o.Document->size().height());
        }
        // A band too tall for the rest of the page moves to a new one, but only if this page has
        // body content. On a fresh page it is placed anyway, since another page would offer no
        // more room.
        if (y + needed > bottom && hasBody)
            NewPage();
        // Counted after a possible page break, because footers and headers take row numbers of
        // their own.
        ++row;
        double end = y + B.Height;
        const double bandTop = y;
        // Plain texts go first, while the page on which the band starts is still the current one;
        // rich text may open new pages.
        for (const TReportObject &o : objects)
            if (o.Kind == TReportObjectKind::Text)
                AddText(o, left, bandTop);
        for (const TReportObject &o : objects)
            if (o.Kind == TReportObjectKind::Rich) {
                const size_t page = out.Pages.size();
                const double richEnd = PlaceRich(o, bandTop + o.Rect.y());
                // On the same page the band ends at the lower of its own edge and the text: from
                // 100 with height 20 and text down to 160, y becomes 160. After a page change the
                // band's edge belongs to an earlier page and no longer counts.
                end = out.Pages.size() == page ? std::max(end, richEnd) : richEnd;
            }
        y = end;
        hasBody = true;
    }

    // Places a rich-text object from Y on, continuing on new pages at line boundaries; answers
    // where it ends on the last page.
    double PlaceRich(const TReportObject &O, double Y)
    {
        const double total = O.Document->size().height();
        const auto lines = DocumentLines(*O.Document);
        double docTop = 0;
        while (true) {
            // With 210 of room, text 500 high in lines of 20 is cut at 200, the last line end that
            // fits, and goes on from there. If the next pages offer the same room they take 200
            // and then the remaining 100. The 0.01 absorbs rounding, so text that just fits is not
            // split.
            const double available = bottom - Y;
            if (total - docTop <= available + 0.01) {
                AddSlice(O, left, Y, docTop, total - docTop);
                return Y + (total - docTop);
            }
            // The last line that ends inside the room; at least one line, so it always advances.
            double cut = docTop;
            for (const auto &[lineTop, lineBottom] : lines)
                if (lineTop >= docTop - 0.01 && lineBottom <= docTop + available + 0.01)
                    cut = std::max(cut, lineBottom);
            if (cut <= docTop) {
                if (Y > top + 0.01 || hasBody) {
                    NewPage();
                    Y = y;
                    hasBody = true;
                    continue;
                }
                for (const auto &[lineTop, lineBottom] : lines)
                    if (lineTop >= docTop - 0.01) {
                        cut = lineBottom;
                        break;
                    }
                if (cut <= docTop)
                    cut = total;
            }
            AddSlice(O, left, Y, docTop, cut - docTop);
            if (cut >= total - 0.01)
                return Y + (cut - docTop);
            docTop = cut;
            // Finishes the old page and leaves y below the new headers, which is where the next
            // slice starts.
            NewPage();
            ++row;
            Y = y;
            hasBody = true;
        }
    }

    void PlaceCross(const TReportBand &B)
    {
        TReportDataSet *ds = r.FindDataSet(B.CrossDataSet);
        // Returns with y unchanged, so a missing set takes no space, whereas an empty one still
        // takes one band height.
        if (!ds)
            return;
        const double width = right - left;
        double x = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // A column is as wide as the band's first object unless the handler changes w.
            double w = B.Objects.empty() ? 0 : B.Objects.front().Rect.width();
            if (r.OnColumnWidth)
                r.OnColumnWidth(ds->RecNo() + 1, w);
            // With 700 of width and columns of 300, two fit and the third starts the next row,
            // since 600 + 300 exceeds 700. Requiring x > 0 lets a column wider than the page stand
            // alone in its row instead of leaving an empty one.
            if (x > 0 && x + w > width + 0.01) {
                // The row goes on below: nothing of it is cut off.
                y += B.Height;
                x = 0;
                ++row;
                if (y + B.Height > bottom) {
                    NewPage();
                    ++row;
                    // The new page's headers may have walked columns of their own.
                    if (r.OnColumnWidth)
                        r.OnColumnWidth(ds->RecNo() + 1, w);
                }
            }
            for (const TReportObject &src : B.Objects) {
                // Made ready for each column, so the event and the variables see the current
                // record and each cell can differ.
                TReportObject o = Ready(src, B);
                if (o.Kind == TReportObjectKind::Rich)
                    AddSlice(o, left + x, y + o.Rect.y(), 0, std::min(o.Document->size().height(), B.Height - o.Rect.y()));
                else
                    AddText(o, left + x, y);
            }
            x += w;
        }
        // Counts the last row, which the loop does not: three rows of 20 advance y by 20 twice in
        // the loop and once here.
        y += B.Height;
    }

    TBandReport &r;
    int firstPage;
    TPreparedReport out;
    // Edges of the body area, measured from the page corner in the units of PageSizeUnits.
    double left = 0, top = 0, right = 0, bottom = 0, pageBottom = 0;
    // Where the next band starts on the current page.
    double y = 0;
    // Whether the current page holds anything besides headers; it guards page breaks against
    // leaving empty pages.
    bool hasBody = false;
    // Runs through the whole report and is not reset on a new page.
    int row = 0;
};

} // namespace

// Uses a fresh Layouter for each call, so nothing of an earlier layout pass is carried over.
// FirstPage is the number that PAGE# shows on the first page.
TPreparedReport TBandReport::Prepare(int FirstPage)
{
    return Layouter(*this, FirstPage).Run();
}

TPreparedReport TCompositeReport::Prepare()
{
    TPreparedReport out;
    bool first = true;
    for (TBandReport *r : Reports) {
        // If the first report fills three pages, the second starts at number 4. The entries must
        // not be null.
        TPreparedReport part = r->Prepare(out.PageCount() + 1);
        // The joined report takes its page layout from the first part only.
        if (first)
            out.Layout = part.Layout;
        first = false;
        out.Append(std::move(part));
    }
    return out;
}
