/*
 * Turns rows into HTML, either as one document on the run's stream or as numbered pages.
 * BeginExport resets the run state and builds the style sheet, WriteDataRow opens pages as rows
 * arrive, and GetColData supplies the attributes and text of each cell. In a split run the shared
 * writer is pointed at one temporary draft after another, with m_pages and m_pageFiles kept in
 * step by index. EndExport writes the index, inserts the navigation bars into the drafts, copies
 * them to their files and gives the writer its first stream back, in that order. Execute drops the
 * drafts however the run ends.
 */
#include "export/ZorbexHTML.h"

#include "export/ZorbexCommon.h"
#include "platform/files/StagedFiles.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

// ---- options --------------------------------------------------------------------------------

THTMLOptions::THTMLOptions()
{
    m_textFont.Name = QStringLiteral("Arial");
}

// A null font leaves the current one alone, whereas a null list given to SetAdvancedAttributes
// empties the list.
void THTMLOptions::SetTextFont(const TFont *Value)
{
    if (Value)
        m_textFont.Assign(Value);
}

namespace {
void AssignLines(TStringList &Target, const TStringList *Source)
{
    if (Source)
        Target.Assign(Source);
    else
        Target.Clear();
}
} // namespace

void THTMLOptions::SetAdvancedAttributes(const TStringList *Value)
{
    AssignLines(m_advancedAttributes, Value);
}

void THTMLOptions::Assign(const TPersistent *Source)
{
    // The cast gives null for a null Source as well as for another class; both cases are left to
    // the base class.
    const auto *other = dynamic_cast<const THTMLOptions *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    BackgroundColor = other->BackgroundColor;
    LinkColor = other->LinkColor;
    VLinkColor = other->VLinkColor;
    ALinkColor = other->ALinkColor;
    BackgroundFileName = other->BackgroundFileName;
    m_textFont.Assign(&other->m_textFont);
    m_advancedAttributes.Assign(&other->m_advancedAttributes);
}

void TTableOptions::SetAdvancedAttributes(const TStringList *Value)
{
    AssignLines(m_advancedAttributes, Value);
}

void TTableOptions::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TTableOptions *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    Border = other->Border;
    CellPadding = other->CellPadding;
    CellSpacing = other->CellSpacing;
    m_advancedAttributes.Assign(&other->m_advancedAttributes);
    HeadersRowBgColor = other->HeadersRowBgColor;
    HeadersRowFontColor = other->HeadersRowFontColor;
    TableBgColor = other->TableBgColor;
    TableFontColor = other->TableFontColor;
    OddRowBgColor = other->OddRowBgColor;
    BorderColor = other->BorderColor;
}

void TZorbexHTMLNavigation::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TZorbexHTMLNavigation *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    IndexLinkTemplate = other->IndexLinkTemplate;
    OnTop = other->OnTop;
    OnBottom = other->OnBottom;
    IndexLinkTitle = other->IndexLinkTitle;
    FirstLinkTitle = other->FirstLinkTitle;
    PriorLinkTitle = other->PriorLinkTitle;
    NextLinkTitle = other->NextLinkTitle;
    LastLinkTitle = other->LastLinkTitle;
}

void TZorbexHTMLWriter::AlignToStr(TZorbexColAlign Align, QString &Text)
{
    switch (Align) {
    case caLeft:
        Text = QStringLiteral("Left");
        break;
    case caCenter:
        Text = QStringLiteral("Center");
        break;
    case caRight:
        Text = QStringLiteral("Right");
        break;
    default:
        Text.clear();
        break;
    }
}

// ---- component ------------------------------------------------------------------------------

namespace {
const QString kHtmlOptions = QStringLiteral("HTML options");
const QString kTableOptions = QStringLiteral("Table options");
const QString kCrLf = QStringLiteral("\r\n");

QString TwoDigits(int Number)
{
    // Pads but never cuts: 7 gives "07" and 123 stays "123".
    return QString::number(Number).rightJustified(2, QLatin1Char('0'));
}

// Name with its extension (from the last dot of the name) replaced by Ext.
QString ChangeFileExt(const QString &Name, const QString &Ext)
{
    // A dot before the last slash belongs to a folder: in "/out.d/page" the dot is at 4 and the
    // slash at 6, so ".css" is appended to give "/out.d/page.css". A name with neither has -1 for
    // both and is extended the same way.
    const qsizetype slash = Name.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        dot = Name.size();
    return Name.left(dot) + Ext;
}
} // namespace

TZorbexHTML::TZorbexHTML(QObject *Owner)
    : TZorbexFormatText(Owner), m_tableOptions(std::make_unique<TTableOptions>()),
      m_htmlOptions(std::make_unique<THTMLOptions>()), m_navigation(std::make_unique<TZorbexHTMLNavigation>())
{
    Header()->Add(QStringLiteral("<br>"));
    Footer()->Add(QStringLiteral("<br>"));
    // This takes effect because m_template starts as htCustom; SetHTMLTemplate returns early when
    // the value does not change.
    SetHTMLTemplate(htClassic);
}

TZorbexHTML::~TZorbexHTML() = default;

// The values are copied and null is ignored, so a pointer got from TableOptions() stays valid for
// the life of the component. The two setters below work the same way.
void TZorbexHTML::SetTableOptions(TTableOptions *Value)
{
    if (Value)
        m_tableOptions->Assign(Value);
}

void TZorbexHTML::SetHTMLOptions(THTMLOptions *Value)
{
    if (Value)
        m_htmlOptions->Assign(Value);
}

void TZorbexHTML::SetNavigation(TZorbexHTMLNavigation *Value)
{
    if (Value)
        m_navigation->Assign(Value);
}

void TZorbexHTML::SetHTMLTemplate(THTMLTemplate Value)
{
    if (Value == m_template)
        return;
    // The choice is stored before the lookup, so a template without a record still becomes the
    // current one while the options keep their values. Font size, border colour and table measures
    // are not touched in either case.
    m_template = Value;
    const RHTMLTemplate *t = HTMLTemplateRecord(Value);
    if (!t)
        return;
    THTMLOptions &h = *m_htmlOptions;
    h.BackgroundColor = t->BackgroundColor;
    h.LinkColor = t->LinkColor;
    h.VLinkColor = t->VLinkColor;
    h.ALinkColor = t->ALinkColor;
    h.TextFont()->Color = t->FontColor;
    h.TextFont()->Name = QString::fromLatin1(t->FontName);
    TTableOptions &o = *m_tableOptions;
    o.HeadersRowBgColor = t->HeadersRowBgColor;
    o.HeadersRowFontColor = t->HeadersRowFontColor;
    o.TableBgColor = t->TableBgColor;
    o.TableFontColor = t->TableFontColor;
    o.OddRowBgColor = t->OddRowBgColor;
}

// Section and key names must stay the same as in LoadTemplate. "Even_row-bgcolor" holds
// TableBgColor because rows are counted from 1 and the even ones take the TrRows class, which is
// painted in that colour.
void TZorbexHTML::SaveTemplate(const QString &FileName)
{
    TMemIniFile ini(FileName);
    const THTMLOptions &h = *m_htmlOptions;
    const TTableOptions &o = *m_tableOptions;
    ini.WriteInteger(kHtmlOptions, QStringLiteral("Background-color"), int(h.BackgroundColor));
    ini.WriteInteger(kHtmlOptions, QStringLiteral("Font-color"), int(h.TextFontRef().Color));
    ini.WriteString(kHtmlOptions, QStringLiteral("Font-family"), h.TextFontRef().Name);
    ini.WriteInteger(kHtmlOptions, QStringLiteral("LinkColor"), int(h.LinkColor));
    ini.WriteInteger(kHtmlOptions, QStringLiteral("VLinkColor"), int(h.VLinkColor));
    ini.WriteInteger(kHtmlOptions, QStringLiteral("ALinkColor"), int(h.ALinkColor));
    ini.WriteInteger(kTableOptions, QStringLiteral("Header-bgcolor"), int(o.HeadersRowBgColor));
    ini.WriteInteger(kTableOptions, QStringLiteral("Header-color"), int(o.HeadersRowFontColor));
    ini.WriteInteger(kTableOptions, QStringLiteral("Table-color"), int(o.TableFontColor));
    ini.WriteInteger(kTableOptions, QStringLiteral("Even_row-bgcolor"), int(o.TableBgColor));
    ini.WriteInteger(kTableOptions, QStringLiteral("Odd_row-bgcolor"), int(o.OddRowBgColor));
    ini.WriteInteger(kTableOptions, QStringLiteral("Border-color"), int(o.BorderColor));
    ini.UpdateFile();
}

void TZorbexHTML::LoadTemplate(const QString &FileName)
{
    const TMemIniFile ini(FileName);
    THTMLOptions &h = *m_htmlOptions;
    TTableOptions &o = *m_tableOptions;
    // The current value serves as the default of the read, which is how an option with a missing
    // key survives loading.
    const auto color = [&ini](const QString &Section, const QString &Key, TColor &Value) {
        Value = TColor(ini.ReadInteger(Section, Key, int(Value)));
    };
    color(kHtmlOptions, QStringLiteral("Background-color"), h.BackgroundColor);
    color(kHtmlOptions, QStringLiteral("Font-color"), h.TextFont()->Color);
    h.TextFont()->Name = ini.ReadString(kHtmlOptions, QStringLiteral("Font-family"), h.TextFontRef().Name);
    color(kHtmlOptions, QStringLiteral("LinkColor"), h.LinkColor);
    color(kHtmlOptions, QStringLiteral("VLinkColor"), h.VLinkColor);
    color(kHtmlOptions, QStringLiteral("ALinkColor"), h.ALinkColor);
    color(kTableOptions, QStringLiteral("Header-bgcolor"), o.HeadersRowBgColor);
    color(kTableOptions, QStringLiteral("Header-color"), o.HeadersRowFontColor);
    color(kTableOptions, QStringLiteral("Table-color"), o.TableFontColor);
    color(kTableOptions, QStringLiteral("Even_row-bgcolor"), o.TableBgColor);
    color(kTableOptions, QStringLiteral("Odd_row-bgcolor"), o.OddRowBgColor);
    color(kTableOptions, QStringLiteral("Border-color"), o.BorderColor);
}

QString TZorbexHTML::ColorText(TColor Color)
{
    // Browsers know nothing of the desktop's colours: a system colour goes out as it looks now.
    const TColor rgb = (Color & clSystemColor) ? QColorToColor(ColorToQColor(Color)) : (Color & 0xFFFFFF);
    // The stored colour has red in its low byte and HTML wants red first, so the outer bytes
    // change places: 0x804020 has red 0x20, green 0x40 and blue 0x80, and gives "#204080".
    return QString::asprintf("#%.6x", unsigned(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)));
}

TZorbexHTMLWriter &TZorbexHTML::HTMLWriter() const
{
    // The cast holds as long as GetWriterClass names TZorbexHTMLWriter or a class derived from it.
    return static_cast<TZorbexHTMLWriter &>(*Writer());
}

// Number counts from 1, so page Number is described by m_pages[Number - 1].
QString TZorbexHTML::PageFileName(int Number) const
{
    return AddNumberToFileName(FileName(), Number, 2);
}

QString TZorbexHTML::PageFolder() const
{
    return QFileInfo(FileName()).absolutePath();
}

QString TZorbexHTML::ResolvedPath(const QString &Name) const
{
    // An absolute Name comes back unchanged; only a relative one is joined to the folder.
    return QDir(PageFolder()).absoluteFilePath(Name);
}

// A name whose file does not exist counts as no picture. The answer decides both whether the row
// classes carry a background colour and whether the table tag gets a Background attribute.
bool TZorbexHTML::TableHasBackground() const
{
    const QString &name = m_tableOptions->BackgroundFileName;
    return !name.isEmpty() && QFileInfo(ResolvedPath(name)).isFile();
}

// Fills m_css from the options once per run and also sets m_borderColor, which the head and tail
// of every page rely on. It must therefore run before the first page is written.
void TZorbexHTML::BuildStyleSheet()
{
    const THTMLOptions &h = *m_htmlOptions;
    const TTableOptions &t = *m_tableOptions;
    const TFont &font = h.TextFontRef();
    const auto fontLines = [&](int Indent) {
        QStringList lines;
        const QString pad(Indent, QLatin1Char(' '));
        if (!h.DefaultOptions.contains(doFontName))
            lines << pad + QStringLiteral("font-family: ") + font.Name + QLatin1Char(';');
        if (!h.DefaultOptions.contains(doFontSize))
            lines << pad + QStringLiteral("font-size: %1pt;").arg(font.Size);
        return lines;
    };
    const bool picture = TableHasBackground();
    const auto rowClass = [&](const QString &Head, TColor Background, TColor Text, const QStringList &Extra) {
        m_css << Head;
        // With a picture behind the table the row colours are left out, since they would cover it.
        if (!picture)
            m_css << QStringLiteral("            background-color: %1;").arg(ColorText(Background));
        m_css << QStringLiteral("            color: %1;").arg(ColorText(Text));
        m_css << Extra;
        m_css << fontLines(12);
        m_css << QStringLiteral("  }");
    };

    m_css.clear();
    m_css << QStringLiteral("  BODY { background: ") + ColorText(h.BackgroundColor) + QLatin1Char(';') +
                 QStringLiteral(" color: ") + ColorText(font.Color) + QLatin1Char(';');
    m_css << fontLines(9);
    // An external sheet that has no name yet will be named after a page and stand in its folder,
    // so PageFolder is the right base in that case too.
    if (!h.BackgroundFileName.isEmpty()) {
        // Relative to the style sheet, where the browser resolves it.
        const QString sheet = m_usingCSS == usExternal && !m_cssFileName.isEmpty()
                                  ? QFileInfo(ResolvedPath(m_cssFileName)).absolutePath()
                                  : PageFolder();
        m_css << QStringLiteral("background-image: url(%1)").arg(RelativeUrl(sheet, ResolvedPath(h.BackgroundFileName)));
    }
    m_css << QStringLiteral("  }");
    m_css << QStringLiteral("  A:link { color: ") + ColorText(h.LinkColor) + QStringLiteral(" }");
    m_css << QStringLiteral("  A:visited { color: ") + ColorText(h.VLinkColor) + QStringLiteral(" }");
    m_css << QStringLiteral("  A:active { color: ") + ColorText(h.ALinkColor) + QStringLiteral(" }");
    // The ThRows class is used by the caption row alone, which WritePageHead writes under the same
    // condition.
    if (AllowCaptions())
        rowClass(QStringLiteral("  .ThRows { "), t.HeadersRowBgColor, t.HeadersRowFontColor,
                 {QStringLiteral("            font-weight: bold; text-align: center;")});
    rowClass(QStringLiteral("  .TrRows {"), t.TableBgColor, t.TableFontColor, {});
    rowClass(QStringLiteral("  .TrOdd  {"), t.OddRowBgColor, t.TableFontColor, {});
    // Kept in a member so that head and tail agree: each page that opens the wrapper table also
    // closes it.
    m_borderColor = t.BorderColor != clWhite;
    if (m_borderColor)
        m_css << QStringLiteral("  .TrBC { background-color: ") + ColorText(t.BorderColor) + QStringLiteral(" }");
}

void TZorbexHTML::BeginExport()
{
    TZorbexFormatText::BeginExport();
    // Remembered because a split run moves the writer to its drafts. WriteIndex writes to this
    // stream, and EndExport gives it back to the writer.
    m_baseStream = Writer()->Stream();
    // Pages and an external style sheet go beside a file, with it.
    m_toFile = Files() != nullptr;
    DiscardPages();
    // The page list of the previous run stays readable through Pages() until this point.
    m_pages.clear();
    m_written = 0;
    m_pageOpen = false;
    m_cssWritten = false;
    m_finished = false;
    BuildStyleSheet();
}

void TZorbexHTML::WriteCaptionRow()
{
    // The caption row belongs to every page head.
}

// Writes either the sheet itself or a link to it into the head being written to W. The sheet file
// is created at most once per run, while the link goes into every page and the index.
void TZorbexHTML::WriteStyleOrLink(TZorbexWriter &W)
{
    if (m_usingCSS == usInternal) {
        W.WriteLn(QStringLiteral("<Style type=\"text/css\">"));
        for (const QString &line : std::as_const(m_css))
            W.WriteLn(line);
        W.WriteLn(QStringLiteral("</STYLE>"));
        return;
    }
    // Without a file set there is no place for a linked sheet, so the page gets neither a link nor
    // a style block.
    if (!m_toFile)
        return;
    // In a split run WritePageHead has already added the page to m_pages, so the first call sees
    // the first page: "/out/page.html" gives "/out/page.css". The name is stored in the option, so
    // later pages and later runs use it again.
    if (m_cssFileName.isEmpty()) {
        const QString page = m_pages.empty() ? FileName() : m_pages.back().FileName;
        m_cssFileName = ChangeFileExt(QFileInfo(page).absoluteFilePath(), QStringLiteral(".css"));
    }
    const QString css = ResolvedPath(m_cssFileName);
    W.WriteLn(QStringLiteral(" <link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(RelativeUrl(PageFolder(), css)));
    // The link is already out at this point. A later page must not write again, because Open would
    // return the same file and the sheet would be appended a second time. An existing sheet is
    // kept when overwriting is off.
    if (m_cssWritten || (QFileInfo::exists(css) && !m_overwriteCSSFile))
        return;
    // Put in place with the pages, or not at all.
    QFileDevice *file = Files()->Open(css);
    QByteArray bytes;
    for (const QString &line : std::as_const(m_css))
        bytes += (line + kCrLf).toUtf8();
    if (!WriteWhole(*file, bytes))
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(css), file->errorString()));
    m_cssWritten = true;
}

// Starts a document on the writer's stream and stops after the caption row, with the table still
// open for data rows. In a split run it first closes the previous page and moves the writer to a
// new draft.
void TZorbexHTML::WritePageHead()
{
    if (Split()) {
        // This has to come before the new page is added, because WritePageTail works on the last
        // entries of m_pages and m_pageFiles.
        if (m_pageOpen)
            WritePageTail();
        const QString name = PageFileName(int(m_pages.size()) + 1);
        // A draft, which gets its navigation once every page is known and then goes to the
        // page's file (PlacePages).
        auto page = std::make_unique<QTemporaryFile>();
        if (!page->open())
            throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(name), page->errorString()));
        // The pointer stays good after the move below, which hands over ownership without moving
        // the file object itself.
        HTMLWriter().SetStream(page.get());
        m_pageFiles.push_back(std::move(page));
        THTMLPageOption option;
        option.FileName = name;
        // Added before anything is written, since WriteStyleOrLink and the TopPosition step below
        // both use the last entry.
        m_pages.push_back(option);
    }
    TZorbexWriter &w = *Writer();
    w.WriteLn(QStringLiteral("<HTML>"));
    w.WriteLn(QStringLiteral("<HEAD>"));
    w.WriteLn(QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    QString title;
    ConvertText(Title(), title);
    w.WriteLn(QStringLiteral(" <Title>") + title + QStringLiteral("</Title>"));
    WriteStyleOrLink(w);
    w.WriteLn(QStringLiteral("</HEAD>"));
    w.WriteLn(QStringLiteral("<BODY>"));
    // A byte offset in the draft, taken before the Header lines so that a top navigation bar
    // stands above them.
    if (Split())
        m_pages.back().TopPosition = w.Stream()->pos();
    // Header lines go out unescaped, so they may hold markup, as the "<br>" set by the constructor
    // does.
    for (int i = 0; i < Header()->Count(); ++i)
        w.WriteLn((*Header())[i]);
    if (m_borderColor) {
        w.WriteLn(QStringLiteral("<Table cellspacing=0 cellpadding=0 class=\"TrBC\">"));
        w.WriteLn(QStringLiteral("<tr><td>"));
    }
    const TTableOptions &t = *m_tableOptions;
    // The path is filled in last, so a percent sign with a digit in it cannot be mistaken for one
    // of the placeholders of the numbers.
    if (TableHasBackground())
        w.WriteLn(QStringLiteral("<Table Border=\"%1\" Cellpadding=\"%2\" Cellspacing=\"%3\" Background=\"%4\">")
                      .arg(t.Border)
                      .arg(t.CellPadding)
                      .arg(t.CellSpacing)
                      .arg(RelativeUrl(PageFolder(), ResolvedPath(t.BackgroundFileName))));
    else
        w.WriteLn(QStringLiteral("<Table Border=\"%1\" Cellpadding=\"%2\" Cellspacing=\"%3\">")
                      .arg(t.Border)
                      .arg(t.CellPadding)
                      .arg(t.CellSpacing));
    if (AllowCaptions()) {
        w.WriteLn(QStringLiteral("  <tr>"));
        for (int i = 0; i < Columns().Count(); ++i) {
            QString caption;
            GetColCaption(i, caption);
            w.WriteLn(QStringLiteral("    <td class=\"ThRows\">") + caption + QStringLiteral("</td>"));
        }
        w.WriteLn(QStringLiteral("  </tr>"));
    }
    m_pageOpen = true;
}

// Closes what WritePageHead opened, and in a split run closes the draft too. It needs an open
// page; its callers check m_pageOpen or have just written a head.
void TZorbexHTML::WritePageTail()
{
    TZorbexWriter &w = *Writer();
    w.WriteLn(QStringLiteral("</Table>"));
    if (m_borderColor)
        w.WriteLn(QStringLiteral("</Table>"));
    for (int i = 0; i < Footer()->Count(); ++i)
        w.WriteLn((*Footer())[i]);
    // Taken after the Footer lines, so a bottom navigation bar follows them and still stands
    // inside the body.
    if (Split())
        m_pages.back().BottomPosition = w.Stream()->pos();
    w.WriteLn(QStringLiteral("</BODY>"));
    w.WriteLn(QStringLiteral("</HTML>"));
    m_pageOpen = false;
    // The draft keeps its content until its object is destroyed; InsertNavigation and PlacePages
    // open it again.
    if (Split())
        m_pageFiles.back()->close();
}

void TZorbexHTML::WriteDataRow()
{
    // Pages and row classes count the rows written, not the records read: a record that
    // OnBeforeExportRow refused takes no place on a page.
    if (m_written == 0 || (Split() && m_written % m_maxRecords == 0))
        WritePageHead();
    // The place of the row on its page, from 1. With MaxRecords 3 the rows at m_written 0, 3 and 6
    // open pages and each has p = 1, so every page begins with a TrOdd row.
    const int p = Split() ? m_written % m_maxRecords + 1 : m_written + 1;
    // The tag is left without its ">" because the cell text built by GetColData begins with
    // further attributes and closes it.
    const QString open = p % 2 == 1 ? QStringLiteral("    <td class=\"TrOdd\"") : QStringLiteral("    <td class=\"TrRows\"");
    QString text = QStringLiteral("  <tr>") + kCrLf;
    for (int i = 0; i < Row().Count(); ++i) {
        QString cell;
        Row().Cells(i)->GetValue(true, cell);
        text += open + cell + QStringLiteral("</td>") + kCrLf;
    }
    text += QStringLiteral("  </tr>");
    Writer()->WriteLn(text);
    // Raised only after the cells are done, since GetColData reads m_written as the index of the
    // current row.
    ++m_written;
}

// Builds the rest of a cell from its attributes on: alignment, an optional style, ">" and the
// text. Only differences from the options go into the style, because the row class covers the
// rest.
void TZorbexHTML::GetColData(TZorbexCol &Cell, QString &Text)
{
    TZorbexFormatText::GetColData(Cell, Text);
    if (CellSkipsConversion(Cell))
        ConvertText(Text, Text);
    // Done after the escaping, which would otherwise turn the entity into "&amp;nbsp;". Empty
    // cells thus still have content.
    if (Text.isEmpty())
        Text = QStringLiteral("&nbsp;");

    const THTMLOptions &h = *m_htmlOptions;
    const TTableOptions &t = *m_tableOptions;
    const TFont &textFont = h.TextFontRef();
    // A cell whose index matches no column is aligned left.
    TZorbexColAlign align =
        Cell.ColumnIndex >= 0 && Cell.ColumnIndex < Columns().Count() ? Columns().Items(Cell.ColumnIndex)->Align : caLeft;
    // A copy, so that changes made for one cell do not reach the font in the options.
    TFont font;
    font.Assign(&textFont);
    const TColor defaultBackground = m_written % 2 == 0 ? t.OddRowBgColor : t.TableBgColor;
    TColor background = defaultBackground;
    // The handler may change text, alignment, font and background for this cell. Text is already
    // escaped here and is not escaped again below, so a replacement has to be valid markup.
    DoGetCellParams(RecordCounter(), Cell.ColumnIndex, Text, align, font, background);

    QString alignText;
    HTMLWriter().AlignToStr(align, alignText);
    QString style;
    if (background != defaultBackground)
        style += QStringLiteral("background-color: %1; ").arg(ColorText(background));
    // Font names are compared without regard to case. The name is escaped because it ends up
    // inside a quoted attribute.
    if (font.Name.compare(textFont.Name, Qt::CaseInsensitive) != 0)
        style += QStringLiteral("font-family: %1; ").arg(EscapeMarkup(font.Name, TMarkupBreaks::HtmlBreak));
    if (font.Size != textFont.Size)
        style += QStringLiteral("font-size: %1pt; ").arg(font.Size);
    if (font.Color != textFont.Color)
        style += QStringLiteral("color: %1; ").arg(ColorText(font.Color));
    // Writes a property only when cell and base font differ, in either direction: an italic cell
    // over an upright base gives "font-style: italic; ", the reverse gives "font-style: normal; ".
    const auto styleFlag = [&](TFontStyle Style, const QString &Property, const QString &On, const QString &Off) {
        const bool cell = font.Style.contains(Style), base = textFont.Style.contains(Style);
        if (cell != base)
            style += Property + QStringLiteral(": ") + (cell ? On : Off) + QStringLiteral("; ");
    };
    styleFlag(fsBold, QStringLiteral("font-weight"), QStringLiteral("bold"), QStringLiteral("normal"));
    styleFlag(fsItalic, QStringLiteral("font-style"), QStringLiteral("italic"), QStringLiteral("normal"));
    styleFlag(fsUnderline, QStringLiteral("text-decoration"), QStringLiteral("underline"), QStringLiteral("none"));
    if (!style.isEmpty()) {
        // Every part ends in "; ", so the last two characters go: "color: #ff0000; " becomes
        // style="color: #ff0000".
        style.chop(2);
        style = QStringLiteral(" style=\"") + style + QLatin1Char('"');
    }
    // A right-aligned red 12 gives: align=Right style="color: #ff0000">12, which WriteDataRow puts
    // straight after the class attribute.
    Text = QStringLiteral(" align=") + alignText + style + QLatin1Char('>') + Text;
}

void TZorbexHTML::FinishPages()
{
    // A run that wrote no row still gives a whole page: head, captions and tail.
    if (m_written == 0 && !m_pageOpen)
        WritePageHead();
    if (m_pageOpen)
        WritePageTail();
    // Set last, so an exception in the steps above leaves it false and EndExport does not treat
    // the pages as whole.
    m_finished = true;
}

void TZorbexHTML::AfterExport()
{
    FinishPages();
    TZorbexFormatText::AfterExport();
}

// The order matters: the bars are put into the drafts, so this must happen before PlacePages
// copies them, and the writer must leave the last draft before Execute destroys it.
void TZorbexHTML::EndExport()
{
    // An aborted run keeps what it wrote, closed as whole pages; a failed one is thrown away, so
    // nothing more is written for it.
    if (!m_finished && Aborted())
        FinishPages();
    if (m_finished && m_maxRecords > 0) {
        if (m_generateIndex && m_toFile)
            WriteIndex();
        // A single page has nowhere to lead and gets no bars. An export that was not split has an
        // empty m_pages and is passed over too.
        if ((m_navigation->OnTop || m_navigation->OnBottom) && m_pages.size() > 1)
            InsertNavigation();
    }
    // An aborted run writes no file at all.
    if (Split() && m_finished && !Aborted())
        PlacePages();
    HTMLWriter().SetStream(m_baseStream);
    TZorbexFormatText::EndExport();
}

void TZorbexHTML::WriteIndex()
{
    // A writer of its own, because the shared one still points at the last draft while the index
    // belongs in the base file.
    TZorbexHTMLWriter w(this, m_baseStream);
    w.WriteLn(QStringLiteral("<HTML>"));
    w.WriteLn(QStringLiteral("<HEAD>"));
    w.WriteLn(QStringLiteral("<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"));
    // The first page head has already settled the name of an external sheet and dealt with its
    // file, so here only the link is added.
    WriteStyleOrLink(w);
    w.WriteLn(QStringLiteral("</HEAD>"));
    w.WriteLn(QStringLiteral("<BODY>"));
    w.WriteLn(QStringLiteral("<UL>"));
    for (int i = 1; i <= int(m_pages.size()); ++i) {
        const QString page = m_pages[i - 1].FileName;
        QString text;
        // With the template "Page " the third entry reads "Page 03"; without one it shows the file
        // name of the page.
        ConvertText(m_navigation->IndexLinkTemplate.isEmpty() ? QFileInfo(page).fileName()
                                                              : m_navigation->IndexLinkTemplate + TwoDigits(i),
                    text);
        w.WriteLn(QStringLiteral("<LI>"));
        w.WriteLn(QStringLiteral("<a href=\"%1\">%2</a>").arg(RelativeUrl(PageFolder(), page), text));
    }
    w.WriteLn(QStringLiteral("</UL>"));
    w.WriteLn(QStringLiteral("</BODY>"));
    w.WriteLn(QStringLiteral("</HTML>"));
}

// Gives the lines of one bar for page Page, counted from 1. It needs the complete m_pages, since
// it links to every other page and to the last one.
QStringList TZorbexHTML::NavigationBar(int Page, bool Bottom) const
{
    const int n = int(m_pages.size());
    const QString folder = PageFolder();
    const auto link = [&](const QString &Target, const QString &Title) {
        QString text;
        // ConvertText is not const in the base interface, but the version here changes nothing
        // except its result.
        const_cast<TZorbexHTML *>(this)->ConvertText(Title, text);
        return QStringLiteral("    <td><a href=\"%1\">%2</a></td>").arg(RelativeUrl(folder, Target), text);
    };
    const auto page = [&](int Number) { return m_pages[Number - 1].FileName; };
    const TZorbexHTMLNavigation &nav = *m_navigation;
    QStringList lines;
    if (Bottom)
        lines << QStringLiteral("<br>");
    lines << QStringLiteral("<Table Border=\"0\" Cellpadding=\"4\" Cellspacing=\"1\">") << QStringLiteral("  <tr>");
    if (m_generateIndex)
        lines << link(FileName(), nav.IndexLinkTitle);
    lines << link(page(1), nav.FirstLinkTitle);
    // Prior and Next run in a circle: of 5 pages, page 1 has page 5 as its prior one, and page 5
    // has page 1 as its next.
    lines << link(page(Page == 1 ? n : Page - 1), nav.PriorLinkTitle);
    for (int j = 1; j <= n; ++j)
        lines << (j == Page ? QStringLiteral("    <td><b>") + TwoDigits(j) + QStringLiteral("</b></td>") : link(page(j), TwoDigits(j)));
    lines << link(page(Page == n ? 1 : Page + 1), nav.NextLinkTitle);
    lines << link(page(n), nav.LastLinkTitle);
    lines << QStringLiteral("  </tr>") << QStringLiteral("</Table>");
    if (!Bottom)
        lines << QStringLiteral("<br>");
    return lines;
}

void TZorbexHTML::InsertNavigation()
{
    // Inserts by reading everything after At into memory and writing the bar and then that rest
    // from At on. It returns the length in bytes of the encoded bar, not its characters, because
    // the page positions are byte offsets.
    const auto insert = [this](QTemporaryFile &File, const QString &Name, qint64 At, const QStringList &Lines) {
        const QByteArray bar = Writer()->Encode(Lines.join(kCrLf) + kCrLf);
        if (!File.seek(At))
            throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(Name), File.errorString()));
        const QByteArray rest = File.readAll();
        if (!File.seek(At) || !WriteWhole(File, bar) || !WriteWhole(File, rest))
            throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(Name), File.errorString()));
        return qint64(bar.size());
    };
    for (int i = 1; i <= int(m_pages.size()); ++i) {
        THTMLPageOption &option = m_pages[i - 1];
        QTemporaryFile &file = *m_pageFiles[i - 1];
        file.close();
        if (!file.open())
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(option.FileName), file.errorString()));
        if (m_navigation->OnTop) {
            // The top bar pushes the end of the page down: with BottomPosition 5000 and a bar of
            // 900 bytes the bottom bar belongs at 5900. Without the correction it would land in
            // the middle of earlier content.
            const qint64 added = insert(file, option.FileName, option.TopPosition, NavigationBar(i, false));
            option.BottomPosition += added;
        }
        if (m_navigation->OnBottom)
            insert(file, option.FileName, option.BottomPosition, NavigationBar(i, true));
        file.close();
    }
}

// Copies each finished draft into a file of the run's set. The targets themselves change only when
// that set is committed.
void TZorbexHTML::PlacePages()
{
    for (size_t i = 0; i < m_pageFiles.size(); ++i) {
        QTemporaryFile &draft = *m_pageFiles[i];
        const QString name = m_pages[i].FileName;
        // Closing and opening again takes the draft back to its start, so that the whole page is
        // read.
        draft.close();
        if (!draft.open())
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(name), draft.errorString()));
        QFileDevice *page = Files()->Open(name);
        while (!draft.atEnd()) {
            // Reads at most 1 MiB at a time, so a 2.5 MiB page takes three rounds. An empty chunk
            // before the end means that reading failed, and it is raised as an error rather than
            // looping for ever.
            const QByteArray chunk = draft.read(1 << 20);
            if (chunk.isEmpty() || !WriteWhole(*page, chunk))
                throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(QDir::toNativeSeparators(name), page->errorString()));
        }
    }
    // A split export without an index writes all into its pages: an empty base file is no use,
    // and one left from before goes.
    if (!m_generateIndex)
        Files()->Withdraw(FileName());
}

// Destroying the objects removes the temporary files. m_pages is left alone, so Pages() still
// describes the run.
void TZorbexHTML::DiscardPages()
{
    m_pageFiles.clear();
}

void TZorbexHTML::Execute()
{
    try {
        TZorbexFormatText::Execute();
    } catch (...) {
        // The drafts go on failure as well, and the exception travels on to the caller unchanged.
        DiscardPages();
        throw;
    }
    DiscardPages();
}

void TZorbexHTML::GetShowFileName(QString &Name)
{
    Name = FileName();
    // The first page is named only if it is on disk, so a run that produced no pages falls back to
    // FileName().
    if (m_maxRecords >= 1 && !m_generateIndex && QFileInfo::exists(PageFileName(1)))
        Name = PageFileName(1);
}

void TZorbexHTML::GetPrintFileName(QString &Name)
{
    GetShowFileName(Name);
}

void TZorbexHTML::GetSpecialChars(QString &Chars)
{
    Chars = QStringLiteral("\"&<>");
}

// Text and Result may be the same string, as in GetColData, because the escaped text is complete
// before it is assigned.
void TZorbexHTML::ConvertText(const QString &Text, QString &Result)
{
    Result = EscapeMarkup(Text, TMarkupBreaks::HtmlBreak);
}
