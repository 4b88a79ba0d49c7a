/*
 * Turns a report's content into a folder of linked HTML pages with a style sheet and button
 * pictures. The writer half emits tags and text into a device, reducing everything to ASCII on the
 * way out. The report half runs the job: it opens a staged file set, lays down the sheet and
 * pictures, lets a descendant write pages through the shared page frame, then commits the whole
 * set at once. An abort is a flag raised by the caller's handlers and turned into an exception at
 * the next page or at the end of the run. The staged set exists only between the start of a run
 * and its commit, and page writing behaves differently depending on whether it is there.
 */
#include "editors/reports/HTMLReport.h"

#include "editors/ReportResources.h"
#include "kit/SoClass.h"
#include "kit/SoUtils.h"
#include "platform/classes/DateTime.h"
#include "platform/files/StagedFiles.h"

#include <QDateTime>
#include <QFile>
#include <QScopeGuard>

namespace {

const QString CRLF = QStringLiteral("\r\n");
// Ready markup, so it goes out through Write directly; passed through EscapeHTML it would become
// "&amp;nbsp;" and show as text.
const QString Nbsp = QStringLiteral("&nbsp;");

// One opener shared by all reports of the process. Being a local static it is built on first use,
// so it does not depend on the initialization order of other globals.
THTMLReport::TPageOpener &PageOpener()
{
    static THTMLReport::TPageOpener opener;
    return opener;
}

void OpenWithDesktop(const QString &FileName)
{
    // Whether the page could be opened is not the report's concern.
    QString error;
    ShellExecuteFile(FileName, QString(), SW_SHOWNORMAL, false, error);
}

// One file of a run, written beside its target through the run's staged files: it takes the
// target's place only when the whole run has ended well.
class TReportFile
{
public:
    // The set must outlive this object, which keeps only a reference to it and a plain pointer to
    // the file. There is no destructor: leaving scope without Close, as when a body throws, does
    // nothing to the file here.
    TReportFile(TStagedFiles &Files, const QString &FileName) : m_files(Files), m_file(Files.Open(FileName)) {}
    // A copy would share the same file pointer and could close it a second time.
    TReportFile(const TReportFile &) = delete;
    TReportFile &operator=(const TReportFile &) = delete;

    QFile *Device() { return m_file; }
    // The file is written; it waits, closed, for the end of the run.
    void Close() { m_files.Close(m_file); }

private:
    TStagedFiles &m_files;
    QFile *m_file;
};

} // namespace

// ---- THTMLWriter --------------------------------------------------------------------------------

void THTMLWriter::Write(const QString &Text)
{
    // The output is built as bytes, one per ASCII character and a numeric reference for anything
    // else: "é" (U+00E9) becomes "&#233;". Markup characters pass unchanged, so plain text has to
    // be escaped before it gets here.
    QByteArray out;
    out.reserve(Text.size() + 16);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text.at(i).unicode();
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        // A character beyond U+FFFF takes two UTF-16 units and must give a single reference: D83D
        // DE00 joins to 1F600 and is written "&#128512;". The ++i below consumes the second unit.
        // A half without its partner has no valid code and becomes U+FFFD, "&#65533;".
        char32_t code = c;
        if (QChar::isHighSurrogate(c) && i + 1 < Text.size() && QChar::isLowSurrogate(Text.at(i + 1).unicode()))
            code = QChar::surrogateToUcs4(c, Text.at(++i).unicode());
        else if (QChar::isSurrogate(c))
            code = 0xFFFD;
        out += "&#";
        out += QByteArray::number(uint(code));
        out += ';';
    }
    // Only this place touches the device, so every other method of the class reports a failed
    // write through this exception.
    if (!WriteWhole(*m_stream, out))
        throw EInOutError(QStringLiteral("Cannot write the page: %1").arg(m_stream->errorString()));
}

void THTMLWriter::WriteLine(const QString &Text)
{
    Write(Text + CRLF);
}

void THTMLWriter::WriteNewLine()
{
    Write(CRLF);
}

void THTMLWriter::WriteHTMLBegin()
{
    WriteLine(QStringLiteral("<HTML>"));
}

void THTMLWriter::WriteHTMLEnd()
{
    WriteLine(QStringLiteral("</HTML>"));
}

void THTMLWriter::WriteHeadBegin()
{
    WriteLine(QStringLiteral("<HEAD>"));
}

void THTMLWriter::WriteHeadEnd()
{
    WriteLine(QStringLiteral("</HEAD>"));
}

void THTMLWriter::WriteBodyBegin()
{
    WriteLine(QStringLiteral("<BODY>"));
}

void THTMLWriter::WriteBodyEnd()
{
    WriteLine(QStringLiteral("</BODY>"));
}

void THTMLWriter::WriteTitle(const QString &Title)
{
    WriteLine(QStringLiteral("<TITLE>%1</TITLE>").arg(EscapeHTML(Title)));
}

void THTMLWriter::WriteStyleSheetLink(const QString &Href)
{
    WriteLine(QStringLiteral("<LINK HREF=\"%1\" type=text/css rel=STYLESHEET>").arg(EscapeHTML(Href)));
}

void THTMLWriter::WriteCharsetMeta(const QString &Charset)
{
    if (Charset.trimmed().isEmpty())
        WriteLine(QStringLiteral("<META content=\"text/html\" http-equiv=Content-Type>"));
    else
        WriteLine(QStringLiteral("<META content=\"text/html; charset=%1\" http-equiv=Content-Type>").arg(EscapeHTML(Charset)));
}

// The width goes into the tag without quotes, so it has to be a single token such as 100%; a space
// would end the attribute.
void THTMLWriter::WriteTableBegin(const QString &Width)
{
    if (Width.isEmpty())
        WriteLine(QStringLiteral("<TABLE CLASS=\"dtArg\" CELLSPACING=\"0\">"));
    else
        WriteLine(QStringLiteral("<TABLE CLASS=\"dtArg\" CELLSPACING=\"0\" WIDTH=%1>").arg(EscapeHTML(Width)));
}

void THTMLWriter::WriteHeaderCell(const QString &Width, const QString &Caption)
{
    if (Width.isEmpty())
        WriteLine(QStringLiteral("<TH><P CLASS=\"Base2\"><B>%1</B></P></TH>").arg(EscapeHTML(Caption)));
    else
        WriteLine(QStringLiteral("<TH WIDTH=\"%1\"><P CLASS=\"Base2\"><B>%2</B></P></TH>").arg(EscapeHTML(Width), EscapeHTML(Caption)));
}

void THTMLWriter::WriteTableEnd()
{
    WriteLine(QStringLiteral("</TABLE>"));
}

void THTMLWriter::WriteRowBegin()
{
    WriteLine(QStringLiteral("<TR>"));
}

void THTMLWriter::WriteRowEnd()
{
    WriteLine(QStringLiteral("</TR>"));
}

// No line end follows, so the cell's content continues on the same line; the cell methods below
// add one themselves where they want it.
void THTMLWriter::WriteCellBegin()
{
    Write(QStringLiteral("<TD>"));
}

void THTMLWriter::WriteAlignedCellBegin(const QString &Align)
{
    Write(QStringLiteral("<TD ALIGN=\"%1\">").arg(EscapeHTML(Align)));
}

void THTMLWriter::WriteCellEnd()
{
    Write(QStringLiteral("</TD>"));
}

// The two arguments are treated differently: Href is plain and is converted and escaped here,
// while Text goes in untouched. For example, Href "Tables\A&B.html" comes out as
// "Tables/A&amp;B.html". An Href that was already escaped would be escaped twice.
void THTMLWriter::WriteLink(const QString &Href, const QString &Text)
{
    Write(QStringLiteral("<A HREF=\"%1\">%2</A>").arg(EscapeHTML(ToURLPath(Href)), Text));
}

void THTMLWriter::WriteParagraphBegin(const QString &Class)
{
    Write(QStringLiteral("<P CLASS=\"%1\">").arg(EscapeHTML(Class)));
}

void THTMLWriter::WriteParagraphEnd()
{
    Write(QStringLiteral("</P>"));
}

void THTMLWriter::WriteSpace()
{
    Write(Nbsp);
}

// Src is escaped but not passed through ToURLPath, so callers give it with forward slashes.
void THTMLWriter::WriteImage(const QString &Src)
{
    Write(QStringLiteral("<IMG SRC=\"%1\" BORDER=\"0\">").arg(EscapeHTML(Src)));
}

void THTMLWriter::WriteTextCell(const QString &Text, const QString &Align)
{
    if (Align.isEmpty())
        WriteCellBegin();
    else
        WriteAlignedCellBegin(Align);
    WriteParagraphBegin(QStringLiteral("Base2"));
    // Without this test a lone zero character would reach EscapeHTML and be shown as the
    // replacement character U+FFFD instead of a blank cell.
    if (Text.isEmpty() || Text == QString(QChar(0)))
        WriteSpace();
    else
        Write(EscapeHTML(Text));
    WriteParagraphEnd();
    WriteCellEnd();
    WriteNewLine();
}

void THTMLWriter::WriteCheckCell(bool Checked)
{
    WriteAlignedCellBegin(QStringLiteral("middle"));
    WriteParagraphBegin(QStringLiteral("Base2"));
    // The path climbs one level, so this cell fits pages that lie in a folder directly below the
    // output folder, next to the "Images" folder that Prepare fills.
    if (Checked)
        WriteImage(QStringLiteral("../Images/Yes.bmp"));
    else
        WriteSpace();
    WriteParagraphEnd();
    WriteCellEnd();
    WriteNewLine();
}

void THTMLWriter::WriteLinkCell(const QString &Href, const QString &Text)
{
    WriteCellBegin();
    WriteParagraphBegin(QStringLiteral("Base2"));
    // EscapeText rather than EscapeHTML keeps the name on one line, and some escaping is required
    // because WriteLink takes its text as markup.
    WriteLink(Href, EscapeText(Text));
    WriteParagraphEnd();
    WriteCellEnd();
}

// With Count 3 and Folder "Tables" the caption links to "Tables/Index.html" and is followed by
// "(3)". With Count 0 the caption is plain text followed by "(0)", so the reader is not sent to an
// index for an empty section.
void THTMLWriter::WriteSectionLink(int Count, const QString &Folder, const QString &Caption)
{
    WriteParagraphBegin(QStringLiteral("Base"));
    if (Count >= 1)
        WriteLink(Folder + QStringLiteral("/Index.html"), EscapeHTML(Caption));
    else
        Write(EscapeHTML(Caption));
    WriteNewLine();
    WriteSpace();
    Write(QStringLiteral("(%1)").arg(Count));
    WriteParagraphEnd();
}

void THTMLWriter::WriteHeader1(const QString &Text)
{
    WriteParagraphBegin(QStringLiteral("Header1"));
    Write(EscapeHTML(Text));
    WriteParagraphEnd();
    WriteNewLine();
}

void THTMLWriter::WriteEmptyLine()
{
    WriteParagraphBegin(QStringLiteral("Base"));
    WriteSpace();
    WriteParagraphEnd();
    WriteNewLine();
}

// ImageDir is joined directly to the picture name, so it must end with a separator: "../Images/"
// gives "../Images/GoPrev.bmp". The hrefs are only escaped, with no backslash conversion.
void THTMLWriter::WriteButtons(const QString &Indent, const QString &PrevHref, const QString &IndexHref,
                               const QString &NextHref, const QString &ImageDir)
{
    // The entries hold references to the parameters, which is fine while the array lives no longer
    // than this call.
    const struct {
        const char *alt;
        const QString &href;
        const char *image;
    } buttons[] = {
        {"Previous topic", PrevHref, "GoPrev.bmp"},
        {"Chapter index", IndexHref, "GoIndex.bmp"},
        {"Next topic", NextHref, "GoNext.bmp"},
    };
    // All four values go in through one arg call, which replaces the markers in a single pass.
    // With chained calls, a "%20" or "%1" inside an href could be taken for a marker of the next
    // call.
    for (const auto &b : buttons)
        WriteLine(QStringLiteral("%1<A HREF=\"%2\"><IMG ALT=\"%3\" SRC=\"%4\" BORDER=\"0\"></A>")
                      .arg(Indent, EscapeHTML(b.href), QLatin1String(b.alt),
                           EscapeHTML(ToURLPath(ImageDir + QLatin1String(b.image)))));
}

// RunningHead and Title are plain text and are escaped here. The three hrefs and ImageDir go on to
// WriteButtons and follow its rules.
void THTMLWriter::WriteBanner(const QString &RunningHead, const QString &Title, const QString &PrevHref,
                              const QString &IndexHref, const QString &NextHref, const QString &ImageDir)
{
    WriteLine(QStringLiteral("<DIV ID=\"nsbanner\">"));
    WriteLine(QStringLiteral("  <DIV ID=\"bannerrow1\">"));
    WriteLine(QStringLiteral("    <TABLE CLASS=\"bannerparthead\" CELLSPACING=0>"));
    WriteLine(QStringLiteral("      <TR ID=\"hdr\" VALIGN=\"middle\">"));
    WriteLine(QStringLiteral("        <TD CLASS=\"runninghead\">%1</TD>").arg(EscapeHTML(RunningHead)));
    WriteLine(QStringLiteral("        <TD ALIGN=\"left\" WIDTH=\"54px\" NOWRAP>"));
    WriteButtons(QStringLiteral("          "), PrevHref, IndexHref, NextHref, ImageDir);
    WriteLine(QStringLiteral("        </TD>"));
    WriteLine(QStringLiteral("      </TR>"));
    WriteLine(QStringLiteral("    </TABLE>"));
    WriteLine(QStringLiteral("  </DIV>"));
    WriteLine(QStringLiteral("  <DIV ID=\"TitleRow\">"));
    WriteLine(QStringLiteral("    <P CLASS=\"dtH1\">%1</P>").arg(EscapeHTML(Title)));
    WriteLine(QStringLiteral("  </DIV>"));
    WriteLine(QStringLiteral("</DIV>"));
    WriteLine(QStringLiteral("<P CLASS=\"Base\">&nbsp;</P>"));
}

void THTMLWriter::WriteFooter(const QString &Text, const QString &LinkHref, const QString &LinkText,
                              const QString &PrevHref, const QString &IndexHref, const QString &NextHref,
                              const QString &ImageDir)
{
    const TFormatSettings format = TFormatSettings::Current();
    // Read once, so that the date and the time printed below belong to the same moment even when
    // the page is written at midnight.
    const TDateTime now = Now();
    QString line = QStringLiteral("      <TD>&nbsp;&nbsp;&nbsp;&nbsp;") + EscapeHTML(Text);
    if (!LinkHref.isEmpty())
        line += QStringLiteral(" (<A HREF=\"%1\">%2</A>)").arg(EscapeHTML(LinkHref), EscapeHTML(LinkText));
    // The markers are filled in this fragment before it is appended, so a percent sign in Text or
    // in the link cannot be mistaken for one.
    line += QStringLiteral(" at %1 %2</TD>")
                .arg(EscapeHTML(FormatDateTime(format.ShortDateFormat, now, format)),
                     EscapeHTML(FormatDateTime(format.ShortTimeFormat, now, format)));
    WriteLine(QStringLiteral("<DIV CLASS=\"footer\"><BR><HR></DIV>"));
    WriteLine(QStringLiteral("  <TABLE BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\" WIDTH=\"100%\">"));
    WriteLine(QStringLiteral("    <TR VALIGN=\"middle\">"));
    WriteLine(line);
    WriteLine(QStringLiteral("      <TD ALIGN=\"left\" WIDTH=\"54px\" NOWRAP>"));
    WriteButtons(QStringLiteral("        "), PrevHref, IndexHref, NextHref, ImageDir);
    WriteLine(QStringLiteral("      </TD>"));
    WriteLine(QStringLiteral("    </TR>"));
    WriteLine(QStringLiteral("  </TABLE>"));
    WriteParagraphBegin(QStringLiteral("Base"));
    WriteSpace();
    WriteParagraphEnd();
}

// Each input character is looked at once, so the ampersands of the references produced here are
// not escaped again. Text that is already escaped is: "&lt;" becomes "&amp;lt;". Call it exactly
// once per value.
QString THTMLWriter::EscapeHTML(const QString &Text)
{
    QString out;
    out.reserve(Text.size() + Text.size() / 8);
    for (const QChar c : Text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            // Control characters have no place in an HTML document; tabs and line ends do.
            if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
                out += QChar(0xFFFD);
            else
                out += c;
        }
    }
    return out;
}

QString THTMLWriter::EscapeText(const QString &Text)
{
    // The order matters: replacing the spaces first would have the "&" of each "&nbsp;" escaped.
    // "a b<c" gives "a&nbsp;b&lt;c".
    return EscapeHTML(Text).replace(QLatin1Char(' '), Nbsp);
}

QString THTMLWriter::ToURLPath(const QString &Text)
{
    return QString(Text).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

// ---- THTMLReport --------------------------------------------------------------------------------

THTMLReport::THTMLReport()
{
    // The resources have to be registered before the loop below reads pictures from ":/reports/".
    InitReportResources();
    // During construction this runs the base version, even when a descendant overrides it.
    CreateObjectLists();
    // The resource name is the output name with its last three letters exchanged: "GoPrev.bmp" is
    // cut to "GoPrev." and becomes "GoPrev.xpm". A picture that cannot be loaded stays a null
    // image, which goes unnoticed until Prepare tries to save it.
    for (int i = 0; i < HTMLPictureCount; ++i)
        Pictures[i] = QImage(QStringLiteral(":/reports/") + PictureFileName(THTMLPicture(i)).chopped(3) + QStringLiteral("xpm"));
}

// Defined here and not in the header because destroying m_files needs the full TStagedFiles type,
// which the header only declares.
THTMLReport::~THTMLReport() = default;

QString THTMLReport::PictureFileName(THTMLPicture Picture)
{
    // Indexed by THTMLPicture, so the order must follow the enum: hpYes is 3 and picks "Yes.bmp".
    // WriteButtons and WriteCheckCell spell some of these names out again, so a renamed picture
    // has to be changed there too.
    static const char *const names[HTMLPictureCount] = {"GoPrev.bmp", "GoIndex.bmp", "GoNext.bmp",
                                                        "Yes.bmp",    "PK.bmp",      "FK.bmp"};
    return QLatin1String(names[Picture]);
}

QByteArray THTMLReport::StyleSheetText()
{
    InitReportResources();
    QFile f(QStringLiteral(":/reports/HTMLReport.css"));
    // A sheet that cannot be opened yields an empty array, not an error.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

THTMLReport::TPageOpener THTMLReport::SetPageOpener(TPageOpener Opener)
{
    // The moved-from function is left in an unspecified state, so the assignment on the next line
    // must follow at once. The caller can hand the returned opener back later to undo the change.
    TPageOpener previous = std::move(PageOpener());
    PageOpener() = std::move(Opener);
    return previous;
}

void THTMLReport::CreateObjectList(int Kind)
{
    // A kind outside 0 to 18 is ignored, and an existing list is kept with its contents, so
    // calling this again for the same kind is harmless.
    if (Kind >= 0 && Kind < HTMLObjectKindCount && !m_lists[Kind])
        m_lists[Kind] = std::make_unique<THTMLObjectList>();
}

void THTMLReport::CreateObjectLists()
{
    // Kinds 12 to 18 get no list here; ObjectList answers nullptr for them until a descendant
    // calls CreateObjectList.
    for (int kind = 0; kind <= 11; ++kind)
        CreateObjectList(kind);
}

void THTMLReport::ClearObjectLists()
{
    // The lists themselves are destroyed, not just emptied: pointers obtained from ObjectList
    // dangle afterwards, and the kinds must be created again before use.
    for (auto &list : m_lists)
        list.reset();
}

THTMLObjectList *THTMLReport::ObjectList(int Kind) const
{
    return Kind >= 0 && Kind < HTMLObjectKindCount ? m_lists[Kind].get() : nullptr;
}

void THTMLReport::Generate()
{
    // Every file of the run takes its place at the end, or none does: an aborted or failed run
    // leaves the report that was in the folder as it was (the staged files go with the set).
    m_files = std::make_unique<TStagedFiles>();
    // Runs on every way out, including exceptions from Prepare, Execute or a handler. After a
    // normal end the pointer is already null and the second reset does nothing.
    auto dropFiles = qScopeGuard([this] { m_files.reset(); });
    Prepare();
    if (OnPrepared)
        OnPrepared(this);
    Execute();
    // An abort answered while the last page was being written ends the run as any abort does.
    if (Aborted)
        throw HTMLReportException();
    // Has to come before OnFinish and Finish, since until now the pages, among them the Index.html
    // that Finish opens, are not yet in their places.
    m_files->Commit();
    // With the set gone, a WritePage called from OnFinish counts as outside a run and commits its
    // page by itself, instead of adding it to a set that was already committed.
    m_files.reset();
    if (OnFinish)
        OnFinish(this);
    Finish();
}

void THTMLReport::MakeFolder(const QString &Path)
{
    // During a run the folder belongs to the staged set, so it shares the fate of the run's files;
    // outside a run it is made directly and stays.
    if (m_files)
        m_files->MakeFolder(Path);
    else if (!CreateDirectoryPath(Path))
        throw EFCreateError(QStringLiteral("Cannot create folder \"%1\".").arg(Path));
}

void THTMLReport::QueryAbort()
{
    // The handler receives this by reference and stops the run by setting it to false.
    bool goOn = true;
    if (OnAbortQuery)
        OnAbortQuery(this, goOn);
    if (goOn)
        Continue();
    else
        Abort();
}

void THTMLReport::Abort()
{
    // Nothing is thrown here: code already running carries on until WritePage or the end of
    // Generate sees the flag. It is set before the handler is called, so the handler already finds
    // the report aborted.
    Aborted = true;
    if (OnAbort)
        OnAbort(this);
}

void THTMLReport::Continue()
{
    if (OnContinue)
        OnContinue(this);
}

QString THTMLReport::GetOutputDir() const
{
    if (OutputDir.endsWith(QLatin1Char('/')))
        return OutputDir;
    return OutputDir + QLatin1Char('/');
}

// Relies on m_files, which Generate sets just before; called on its own it would dereference a
// null pointer. A descendant that overrides it should call this version first if it needs the
// output folder.
void THTMLReport::Prepare()
{
    // Clears the abort of an earlier run so the same report can be generated again; it also
    // discards an Abort called before Generate.
    Aborted = false;
    // Stored back because the paths below and in Finish are built by plain joining. A second run
    // finds the slash already there and changes nothing.
    OutputDir = GetOutputDir();
    MakeFolder(OutputDir);

    // The sheet is kept with LF line ends; the report's files end their lines with CR LF.
    QByteArray css = StyleSheetText();
    // Every LF gains a CR, so a sheet stored with CR LF would end up with two CRs per line.
    css.replace("\n", "\r\n");
    TReportFile sheet(*m_files, OutputDir + QStringLiteral("HTMLReport.css"));
    sheet.Device()->write(css);
    sheet.Close();

    const QString images = OutputDir + QStringLiteral("Images/");
    MakeFolder(images);
    for (int i = 0; i < HTMLPictureCount; ++i) {
        const QString name = images + PictureFileName(THTMLPicture(i));
        TReportFile file(*m_files, name);
        // The format is named because a device gives save no file extension to go by here. Saving
        // a null image fails, so one missing picture ends the whole run with this exception.
        if (!Pictures[i].save(file.Device(), "BMP"))
            throw EFCreateError(QStringLiteral("Cannot write file \"%1\".").arg(name));
        file.Close();
    }
}

void THTMLReport::Execute() {}

void THTMLReport::Finish()
{
    // Aborted can still turn true in an OnFinish handler; the files are committed by then, and the
    // only effect is that the page is not opened.
    if (Aborted || !ShowReport)
        return;
    const QString page = OutputDir + QStringLiteral("Index.html");
    if (const TPageOpener &opener = PageOpener())
        opener(page);
    else
        OpenWithDesktop(page);
}

void THTMLReport::WriteDatabaseIndex(THTMLWriter &, int) {}

// This and the two methods below choose by the same kinds, 1 for tables and 7 for functions. A
// further kind needs its branch in all three, or an override of each; otherwise it is silently
// skipped.
void THTMLReport::LoadObjects(int Kind)
{
    if (Kind == hokTables)
        LoadTables();
    else if (Kind == hokFunctions)
        LoadFunctions();
}

void THTMLReport::WriteObjectsIndex(int Kind, THTMLWriter &Writer, int Index)
{
    if (Kind == hokTables)
        WriteTablesIndex(Writer, Index);
    else if (Kind == hokFunctions)
        WriteFunctionsIndex(Writer, Index);
}

void THTMLReport::WriteObjectPage(int Kind, THTMLWriter &Writer, int Index)
{
    if (Kind == hokTables)
        WriteTablePage(Writer, Index);
    else if (Kind == hokFunctions)
        WriteFunctionPage(Writer, Index);
}

void THTMLReport::WritePage(const QString &FileName, const QString &Title, const QString &StyleSheetHref,
                            const QString &RunningHead, const QString &BannerTitle, const QString &PrevHref,
                            const QString &IndexHref, const QString &NextHref, const QString &ImageDir,
                            const TBodyWriter &BodyWriter, int Index)
{
    // Tested before any file is opened, so an aborted run starts no further page.
    if (Aborted)
        throw HTMLReportException();
    // Outside a run the page is a run of its own.
    std::unique_ptr<TStagedFiles> own;
    // Inside a run the page joins the common set and appears with the others; otherwise the local
    // set takes its place and is committed at the end of this method.
    TStagedFiles *files = m_files.get();
    if (!files) {
        own = std::make_unique<TStagedFiles>();
        files = own.get();
    }
    TReportFile file(*files, FileName);
    THTMLWriter writer(file.Device());
    writer.WriteHTMLBegin();
    writer.WriteHeadBegin();
    writer.WriteTitle(Title);
    writer.WriteCharsetMeta(PageCharset);
    writer.WriteStyleSheetLink(StyleSheetHref);
    writer.WriteHeadEnd();
    writer.WriteBodyBegin();
    writer.WriteBanner(RunningHead, BannerTitle, PrevHref, IndexHref, NextHref, ImageDir);
    // A body ended by an abort still closes its page; any other failure leaves no half page.
    bool aborted = false;
    // Only the abort exception is held back so that the footer and closing tags can follow. Any
    // other exception leaves at once, before Close and Commit.
    try {
        if (BodyWriter)
            BodyWriter(writer, Index);
    } catch (const HTMLReportException &) {
        aborted = true;
    }
    writer.WriteFooter(QStringLiteral("This file was generated with %1").arg(GeneratorName), GeneratorLinkHref,
                       GeneratorLinkText, PrevHref, IndexHref, NextHref, ImageDir);
    writer.WriteBodyEnd();
    writer.WriteHTMLEnd();
    file.Close();
    // An aborted page written outside a run is still committed, complete with its footer, before
    // the exception goes on. Inside a run Generate drops it with the rest.
    if (own)
        own->Commit();
    // The held-back abort is raised again so that the caller's page loop stops too.
    if (aborted)
        throw HTMLReportException();
}

void THTMLReport::WriteCode(THTMLWriter &Writer, const QString &Text)
{
    QString text = Text;
    // Only CR LF pairs are reduced, to keep a stray CR off the end of each line handed to the
    // highlighter. "a\r\nb\n" gives three lines, the last one empty.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    HighlightCode(lines);
    Writer.WriteLine(QStringLiteral("<DIV CLASS=\"Base\">"));
    Writer.WriteLine(QStringLiteral("<blockquote><code><pre><basefont size=1 face=\"Courier New\"><font size= +2>"));
    // The lines go out as markup without escaping, so HighlightCode must itself escape characters
    // such as "<" in the source text.
    for (const QString &line : lines)
        Writer.WriteLine(line);
    Writer.WriteLine(QStringLiteral("</font></pre></code></blockquote>"));
    Writer.WriteLine(QStringLiteral("</DIV>"));
}
