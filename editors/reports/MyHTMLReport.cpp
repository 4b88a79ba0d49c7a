/*
 * Writes the pages of a database report: a main index, an index for each reported kind that has
 * objects, and a page for each object. Execute loads the object lists, announces the total, writes
 * the main page and then the sections. An object's page is written from within its section's
 * index, right after its row. The lists are the shared state: a position in one identifies the
 * object for the row, the page and the links to its neighbours. Names become files through
 * PageFileName and links through PageHref, and these two must stay in step.
 */
#include "editors/reports/MyHTMLReport.h"

#include "kit/SoClass.h"
#include "model/MySQLMeta.h"
#include "platform/classes/DateTime.h"
#include "shell/MySQLSyn.h"
#include "sql/SQLTokenizer.h"

#include <QUrl>

namespace {

// The main page and the section indexes share this file name. Used as a link inside a section
// folder it therefore leads to that section's index, not to the main page.
const QString IndexPage = QStringLiteral("Index.html");

// The same word serves as the folder on disk, as the section's title and as the name shown in the
// progress window.
QString SectionFolder(int Kind)
{
    return Kind == hokTables ? QStringLiteral("Tables") : QStringLiteral("Functions");
}

// '/' gives "%2F" and a tab gives "%09". Two digits are enough because the callers pass ASCII
// characters only.
QString PercentByte(QChar c)
{
    return QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
}

// A server time as the user's short date and time; empty for none.
QString TimeText(const QDateTime &Value)
{
    // An invalid time and one whose value is zero or below both count as none, so the cell shows
    // no made-up date.
    if (!Value.isValid() || DateTimeToValue(Value) <= 0)
        return QString();
    const TFormatSettings format = TFormatSettings::Current();
    return FormatDateTime(format.ShortDateFormat + QStringLiteral(" ") + format.ShortTimeFormat, DateTimeToValue(Value),
                          format);
}

QString RowFormatText(const TMyTableOptions *Options)
{
    // The text, when there is one, wins over the enumeration, which names just three formats; the
    // others read DEFAULT.
    if (!Options->RowFormatText().isEmpty())
        return Options->RowFormatText();
    switch (Options->GetRowFormat()) {
    case myrfFixed: return QStringLiteral("FIXED");
    case myrfDynamic: return QStringLiteral("DYNAMIC");
    case myrfCompressed: return QStringLiteral("COMPRESSED");
    default: return QStringLiteral("DEFAULT");
    }
}

QString ActionText(TMyReferenceAction Action)
{
    switch (Action) {
    case myraNoAction: return QStringLiteral("No Action");
    case myraCascade: return QStringLiteral("Cascade");
    case myraSetNull: return QStringLiteral("Set Null");
    case myraSetDefault: return QStringLiteral("Set Default");
    default: return QStringLiteral("Restrict");
    }
}

// Opens the table but does not close it: the caller writes the rows, in the order and number of
// these captions, and then the table's end.
void WriteHeaderCells(THTMLWriter &Writer, std::initializer_list<const char *> Captions)
{
    Writer.WriteTableBegin(QStringLiteral("90%"));
    for (const char *caption : Captions)
        Writer.WriteHeaderCell(QStringLiteral("1%"), QLatin1String(caption));
}

// A cell whose content is markup already.
void WriteMarkupCell(THTMLWriter &Writer, const QString &Markup)
{
    // The text goes out as it is, so the caller must have escaped it. An empty one is replaced by
    // a space to keep the cell from being empty.
    Writer.WriteCellBegin();
    Writer.WriteParagraphBegin(QStringLiteral("Base2"));
    if (Markup.isEmpty())
        Writer.WriteSpace();
    else
        Writer.Write(Markup);
    Writer.WriteParagraphEnd();
    Writer.WriteCellEnd();
    Writer.WriteNewLine();
}

void WriteSentence(THTMLWriter &Writer, const QString &Markup)
{
    // Also written unescaped: names and comments must have been through EscapeHTML or
    // FormatDescription before they get here.
    Writer.WriteParagraphBegin(QStringLiteral("Base"));
    Writer.Write(Markup);
    Writer.WriteParagraphEnd();
    Writer.WriteNewLine();
}

TSynAttributeKind AttributeOf(TSQLTokenKind Kind)
{
    switch (Kind) {
    case TSQLTokenKind::Comment: return TSynAttributeKind::Comment;
    case TSQLTokenKind::String: return TSynAttributeKind::String;
    case TSQLTokenKind::Key: return TSynAttributeKind::Key;
    case TSQLTokenKind::DataType: return TSynAttributeKind::DataType;
    case TSQLTokenKind::Number: return TSynAttributeKind::Number;
    case TSQLTokenKind::Symbol: return TSynAttributeKind::Symbol;
    case TSQLTokenKind::Unknown: return TSynAttributeKind::Exception;
    // Kinds without an entry of their own fall back to the identifier style. Space lands here too,
    // but HighlightCode leaves spaces without a style.
    default: return TSynAttributeKind::Identifier;
    }
}

QString StyleOf(const TSynAttribute &Attribute)
{
    // Each part ends in "; " and the last blank is trimmed: pure blue and bold give "color:
    // #0000ff; font-weight: bold;". With nothing set the result is empty, and HighlightCode then
    // writes no span.
    QString style;
    if (Attribute.Foreground != clNone)
        style += QStringLiteral("color: %1; ").arg(ColorToQColor(Attribute.Foreground).name());
    if (Attribute.Background != clNone)
        style += QStringLiteral("background-color: %1; ").arg(ColorToQColor(Attribute.Background).name());
    if (Attribute.Style.contains(fsBold))
        style += QStringLiteral("font-weight: bold; ");
    if (Attribute.Style.contains(fsItalic))
        style += QStringLiteral("font-style: italic; ");
    // Both lines go into one declaration, because in CSS a second text-decoration would replace
    // the first.
    if (Attribute.Style.contains(fsUnderline) || Attribute.Style.contains(fsStrikeOut)) {
        QStringList lines;
        if (Attribute.Style.contains(fsUnderline))
            lines << QStringLiteral("underline");
        if (Attribute.Style.contains(fsStrikeOut))
            lines << QStringLiteral("line-through");
        style += QStringLiteral("text-decoration: %1; ").arg(lines.join(QLatin1Char(' ')));
    }
    return style.trimmed();
}

} // namespace

TmyHTMLReport::TmyHTMLReport(TMyDatabase *Database) : Database(Database)
{
    // The base constructor made the base's lists; this report keeps only its own.
    ClearObjectLists();
    // While the base constructor runs, C++ does not dispatch to a derived class, so this class's
    // lists can only be made here.
    CreateObjectLists();
    ReportedKinds = (1u << hokTables) | (1u << hokFunctions);
}

void TmyHTMLReport::CreateObjectLists()
{
    // LoadTables and LoadFunctions dereference their list without a test, so both lists must exist
    // before a run.
    CreateObjectList(hokTables);
    CreateObjectList(hokFunctions);
}

// Makes one file or folder name of a free text. '%' is escaped as well, which keeps results
// distinct: "a/b" becomes "a%2Fb", while a name that already reads "a%2Fb" becomes "a%252Fb". A
// leading dot is escaped so that ".." turns into "%2E." and cannot mean the parent folder.
QString TmyHTMLReport::SafeFileName(const QString &Name)
{
    QString out;
    // An escape adds two characters, so this leaves room for four of them; with more the string
    // simply grows.
    out.reserve(Name.size() + 8);
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const QChar c = Name.at(i);
        if (c == u'/' || c == u'\\' || c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7F || (i == 0 && c == u'.'))
            out += PercentByte(c);
        else
            out += c;
    }
    return out;
}

QString TmyHTMLReport::PageFileName(const QString &Name)
{
    // "Index" becomes "%49ndex.html" and "index" becomes "%69ndex.html". Case is ignored because
    // some file systems ignore it, and the object's page would then overwrite the section's index.
    // A name that really starts with "%49" does not collide, since its '%' has been escaped.
    QString out = SafeFileName(Name);
    // The section's own index page has this name.
    if (out.compare(QLatin1String("Index"), Qt::CaseInsensitive) == 0)
        out = PercentByte(out.at(0)) + out.mid(1);
    return out + QStringLiteral(".html");
}

QString TmyHTMLReport::PageHref(const QString &Name)
{
    // The file name is encoded a second time. "a/b" is stored as "a%2Fb.html" and linked as
    // "a%252Fb.html"; the browser decodes once and arrives at the stored name. The encoded text is
    // pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(PageFileName(Name)));
}

QString TmyHTMLReport::FormatDescription(const QString &Text)
{
    // Escaping has to come first, or the line-break tags put in here would be escaped too and show
    // up as text.
    return THTMLWriter::EscapeHTML(Text).replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

// Serves the head of the pages and the title of the progress window; for example "localhost/shopdb
// - shop".
QString TmyHTMLReport::GetRunningHead() const
{
    if (!Database)
        return QString();
    return QStringLiteral("%1/%2 - %3").arg(Database->GetHost(), Database->GetName(), Database->Alias());
}

// Gives 0 for a kind that is not reported, even if its list holds objects, so Execute can decide
// by the count alone.
int TmyHTMLReport::ListedCount(int Kind) const
{
    const THTMLObjectList *list = ObjectList(Kind);
    return IsReported(Kind) && list ? int(list->size()) : 0;
}

void TmyHTMLReport::Execute()
{
    // Loading comes first because the total, the links and the pages are all taken from the lists.
    if (IsReported(hokTables))
        LoadObjects(hokTables);
    if (IsReported(hokFunctions))
        LoadObjects(hokFunctions);
    const int tables = ListedCount(hokTables);
    const int functions = ListedCount(hokFunctions);
    // The total counts object pages and not index pages, matching the single OnObject call made
    // for an object.
    if (OnStart)
        OnStart(this, tables + functions);

    // Set before the first WritePage, since the section and object pages take their head from this
    // field.
    m_runningHead = GetRunningHead();
    // The main page leads on to the first section that has objects: to the functions if there are
    // no tables, and nowhere if both are missing.
    QString next;
    if (tables > 0)
        next = QStringLiteral("Tables/Index.html");
    else if (functions > 0)
        next = QStringLiteral("Functions/Index.html");
    const QString title = Database ? QStringLiteral("Database %1").arg(Database->GetName()) : QStringLiteral("Database");
    // The -1 stands for "no object": the method that fills this page ignores its index.
    WritePage(OutputDir + IndexPage, title, QStringLiteral("HTMLReport.css"), m_runningHead, title, IndexPage, IndexPage,
              next, QStringLiteral("Images/"), [this](THTMLWriter &w, int i) { WriteDatabaseIndex(w, i); }, -1);
    // WriteSection takes the first object of its list, so it must not be called for an empty one.
    // A reported kind without objects gets no folder.
    if (tables > 0)
        WriteSection(hokTables);
    if (functions > 0)
        WriteSection(hokFunctions);
}

// Writing the section's index also writes its object pages, because the index methods call
// WriteObjectPageFile row by row.
void TmyHTMLReport::WriteSection(int Kind)
{
    const QString folder = SectionFolder(Kind);
    const THTMLObjectList &list = *ObjectList(Kind);
    if (OnSection)
        OnSection(this, int(list.size()), folder);
    // Made before the index page, as the object pages written along with it go into the same
    // folder.
    MakeFolder(OutputDir + folder);
    // The page lies one folder down, hence the "../" before the style sheet, the pictures and the
    // main page. Its way back is the main page and its way on is the first object.
    WritePage(OutputDir + folder + QStringLiteral("/Index.html"), folder, QStringLiteral("../HTMLReport.css"),
              m_runningHead, folder, QStringLiteral("../Index.html"), QStringLiteral("../Index.html"),
              PageHref(list.first().Name), QStringLiteral("../Images/"),
              [this, Kind](THTMLWriter &w, int i) { WriteObjectsIndex(Kind, w, i); }, -1);
}

void TmyHTMLReport::WriteObjectPageFile(int Kind, int Index)
{
    const THTMLObjectList &list = *ObjectList(Kind);
    const QString &name = list.at(Index).Name;
    // The pages form a chain that starts and ends at the section's index. With tables a, b and c,
    // page b links to a.html and c.html, while a goes back and c goes on to Index.html; a single
    // object has the index on both sides.
    const QString prev = Index == 0 ? IndexPage : PageHref(list.at(Index - 1).Name);
    const QString next = Index == list.size() - 1 ? IndexPage : PageHref(list.at(Index + 1).Name);
    // Told before the page is written, so the progress window names the object being worked on.
    if (OnObject)
        OnObject(this, name);
    // The file is opened under PageFileName, whereas the links above use PageHref, its encoded
    // form.
    WritePage(OutputDir + SectionFolder(Kind) + QLatin1Char('/') + PageFileName(name), name,
              QStringLiteral("../HTMLReport.css"), m_runningHead, name, prev, QStringLiteral("../Index.html"), next,
              QStringLiteral("../Images/"), [this, Kind](THTMLWriter &w, int i) { WriteObjectPage(Kind, w, i); }, Index);
}

void TmyHTMLReport::WriteDatabaseIndex(THTMLWriter &Writer, int)
{
    Writer.WriteEmptyLine();
    // Goes by IsReported and not by the count, so a reported kind without objects still has its
    // entry here, with 0 passed as its number.
    if (IsReported(hokTables))
        Writer.WriteSectionLink(ListedCount(hokTables), SectionFolder(hokTables), QStringLiteral("Tables"));
    if (IsReported(hokFunctions))
        Writer.WriteSectionLink(ListedCount(hokFunctions), SectionFolder(hokFunctions), QStringLiteral("Functions"));
}

// Takes the tables in the model's order. The list keeps pointers to the model's objects and does
// not own them, so they are good for as long as the database keeps this collection.
void TmyHTMLReport::LoadTables()
{
    THTMLObjectList &list = *ObjectList(hokTables);
    // Cleared before the database test, so a repeated run adds no duplicates and a report without
    // a database ends up with an empty list.
    list.clear();
    if (!Database)
        return;
    const TMyTables *tables = Database->GetTables(true);
    for (int i = 0; i < tables->Count(); ++i)
        list.append({tables->GetItem(i)->GetName(), tables->GetItem(i)});
}

// Works as LoadTables does, with the server's user-defined functions; here too the pointers belong
// to the model.
void TmyHTMLReport::LoadFunctions()
{
    THTMLObjectList &list = *ObjectList(hokFunctions);
    list.clear();
    if (!Database)
        return;
    const TMyUDFs *udfs = Database->GetUDFs(true);
    for (int i = 0; i < udfs->Count(); ++i)
        list.append({udfs->GetItem(i)->GetName(), udfs->GetItem(i)});
}

// The cells of a row must follow the eight captions in order and number; nothing else ties a value
// to its column.
void TmyHTMLReport::WriteTablesIndex(THTMLWriter &Writer, int)
{
    WriteHeaderCells(Writer, {"Table", "Type", "Cols", "Rows", "Create Time", "Update Time", "Check Time", "Description"});
    const THTMLObjectList &list = *ObjectList(hokTables);
    for (int i = 0; i < list.size(); ++i) {
        // The cast relies on LoadTables, which puts table objects into this list and nothing else.
        const auto *table = static_cast<const TMyTable *>(list.at(i).Object);
        Writer.WriteRowBegin();
        Writer.WriteLinkCell(PageHref(list.at(i).Name), list.at(i).Name);
        Writer.WriteNewLine();
        Writer.WriteTextCell(table->Engine());
        Writer.WriteTextCell(QString::number(table->Fields()->Count()));
        Writer.WriteTextCell(QString::number(table->Rows()));
        Writer.WriteTextCell(TimeText(table->CreateTime()));
        Writer.WriteTextCell(TimeText(table->UpdateTime()));
        Writer.WriteTextCell(TimeText(table->CheckTime()));
        // FormatDescription returns escaped text with line-break tags, so it needs the cell that
        // writes markup unchanged.
        WriteMarkupCell(Writer, FormatDescription(table->Comment()));
        Writer.WriteRowEnd();
        // Writes the table's page to a file of its own while this index is still being built. The
        // position i is what WriteTablePage uses to find the same table again.
        WriteObjectPageFile(hokTables, i);
    }
    Writer.WriteTableEnd();
    Writer.WriteNewLine();
}

// Built like the tables' index: a row of four cells, then the page of that function.
void TmyHTMLReport::WriteFunctionsIndex(THTMLWriter &Writer, int)
{
    WriteHeaderCells(Writer, {"UDF", "Library Name", "Returns", "Aggregate"});
    const THTMLObjectList &list = *ObjectList(hokFunctions);
    for (int i = 0; i < list.size(); ++i) {
        const auto *udf = static_cast<const TMyUDF *>(list.at(i).Object);
        Writer.WriteRowBegin();
        Writer.WriteLinkCell(PageHref(list.at(i).Name), list.at(i).Name);
        Writer.WriteNewLine();
        Writer.WriteTextCell(udf->LibName());
        Writer.WriteTextCell(udf->GetReturnsText());
        Writer.WriteCheckCell(udf->Aggregate());
        Writer.WriteRowEnd();
        WriteObjectPageFile(hokFunctions, i);
    }
    Writer.WriteTableEnd();
    Writer.WriteNewLine();
}

// The columns, indices and foreign keys are those LoadTables read for this run: the tables' load
// reads them in bulk, so reading each table's again would double the run's time.
void TmyHTMLReport::WriteTablePage(THTMLWriter &Writer, int Index)
{
    const QString name = ObjectList(hokTables)->at(Index).Name;
    auto *table = static_cast<TMyTable *>(ObjectList(hokTables)->at(Index).Object);
    // Escaped here because the sentences below are written as markup, and a table name may contain
    // characters such as an ampersand.
    const QString subject = THTMLWriter::EscapeHTML(QStringLiteral("table ") + name);

    Writer.WriteEmptyLine();
    Writer.WriteHeader1(QStringLiteral("Descriptions"));
    WriteSentence(Writer, table->Comment().isEmpty() ? QStringLiteral("There is no description for ") + subject
                                                     : FormatDescription(table->Comment()));

    Writer.WriteEmptyLine();
    Writer.WriteHeader1(QStringLiteral("Fields"));
    WriteHeaderCells(Writer, {"PK", "Name", "Data type", "Size", "Precision", "Values", "Default", "Auto Increment",
                              "Binary", "Not null", "Unsigned", "Zero Fill", "Unique"});
    // Without fields the table keeps its header row alone. It is closed below in either case,
    // since WriteHeaderCells has already opened it.
    if (const TMyFields *fields = Database->GetTableFields(name, false))
        for (int i = 0; i < fields->Count(); ++i) {
            const TMyField *field = fields->GetItem(i);
            const TMyFieldFlags flags = field->Flags();
            Writer.WriteRowBegin();
            Writer.WriteCheckCell(flags.contains(myffPriKey));
            Writer.WriteTextCell(field->GetName());
            Writer.WriteTextCell(field->GetTypeName());
            Writer.WriteTextCell(QString::number(field->Size()));
            Writer.WriteTextCell(QString::number(field->Precision()));
            Writer.WriteTextCell(field->Values());
            Writer.WriteTextCell(field->DefaultValue());
            // The order of these flags is that of the last six captions, "Auto Increment" to
            // "Unique"; with the seven cells before them they fill the thirteen columns.
            for (const TMyFieldFlag flag : {myffAutoIncrement, myffBinary, myffNotNull, myffUnsigned, myffZeroFill, myffUnique})
                Writer.WriteCheckCell(flags.contains(flag));
            Writer.WriteRowEnd();
        }
    Writer.WriteTableEnd();
    Writer.WriteNewLine();

    Writer.WriteEmptyLine();
    const TMyIndices *indices = Database->GetTableIndices(name, false);
    Writer.WriteHeader1(QStringLiteral("Indices"));
    // The table is opened and closed inside this branch, so an empty or absent collection leaves a
    // sentence and no bare header.
    if (indices && indices->Count() > 0) {
        WriteHeaderCells(Writer, {"Name", "Fields", "Unique", "Collation", "Full Text"});
        for (int i = 0; i < indices->Count(); ++i) {
            const TMyIndex *index = indices->GetItem(i);
            // A key over several columns is shown in one cell, in the order of its parts: city and
            // zip read "city, zip".
            QStringList columns;
            for (int p = 0; p < index->Parts()->Count(); ++p)
                columns << index->Parts()->GetItem(p)->FieldName();
            Writer.WriteRowBegin();
            Writer.WriteTextCell(index->GetName());
            Writer.WriteTextCell(columns.join(QStringLiteral(", ")));
            Writer.WriteCheckCell(index->Unique());
            // Only an ascending index is named as such; another value reads "Not Sorted".
            Writer.WriteTextCell(index->Collation() == icAscending ? QStringLiteral("Ascending") : QStringLiteral("Not Sorted"));
            Writer.WriteCheckCell(index->FullText());
            Writer.WriteRowEnd();
        }
        Writer.WriteTableEnd();
        Writer.WriteNewLine();
    } else {
        WriteSentence(Writer, QStringLiteral("There are no indices for ") + subject);
    }
    Writer.WriteEmptyLine();

    // The whole section, heading included, is left out for other engines. Case is ignored, so
    // "innodb" counts as well.
    if (table->Engine().compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) == 0) {
        const TMyForeignKeys *keys = Database->GetTableForeignKeys(name, false);
        Writer.WriteHeader1(QStringLiteral("Foreign Keys"));
        if (keys && keys->Count() > 0) {
            WriteHeaderCells(Writer, {"Fields", "Foreign Database", "Foreign Table", "Foreign Fields", "Update Action",
                                      "Delete Action"});
            for (int i = 0; i < keys->Count(); ++i) {
                const TMyForeignKey *key = keys->GetItem(i);
                // A key into the table's own database names none.
                const QString database = key->ReferenceDatabase().isEmpty() ? Database->GetName() : key->ReferenceDatabase();
                Writer.WriteRowBegin();
                Writer.WriteTextCell(key->GetFieldList());
                Writer.WriteTextCell(database);
                Writer.WriteTextCell(key->ReferenceTable());
                Writer.WriteTextCell(key->GetReferenceFieldList());
                Writer.WriteTextCell(ActionText(key->OnUpdate()));
                Writer.WriteTextCell(ActionText(key->OnDelete()));
                Writer.WriteRowEnd();
            }
            Writer.WriteTableEnd();
            Writer.WriteNewLine();
        } else {
            WriteSentence(Writer, QStringLiteral("There are no foreign keys for ") + subject);
        }
        Writer.WriteEmptyLine();
    }

    // The options fill a single row, whose ten cells must keep to the order of the ten captions.
    const TMyTableOptions *options = table->Options();
    Writer.WriteHeader1(QStringLiteral("Options"));
    WriteHeaderCells(Writer, {"TransactSafe", "TableType", "Row Format", "Check Sum", "Delay Key Write", "Pack Keys",
                              "Temporary", "Min Rows", "Max Rows", "Union"});
    Writer.WriteRowBegin();
    Writer.WriteCheckCell(table->IsTransactional());
    Writer.WriteTextCell(table->Engine());
    Writer.WriteTextCell(RowFormatText(options));
    Writer.WriteCheckCell(options->GetCheckSum());
    Writer.WriteCheckCell(options->GetDelayKeyWrite());
    Writer.WriteCheckCell(options->GetPackKeys());
    Writer.WriteCheckCell(table->Temporary);
    Writer.WriteTextCell(QString::number(options->GetMinRows()));
    Writer.WriteTextCell(QString::number(options->GetMaxRows()));
    Writer.WriteTextCell(options->GetUnion());
    Writer.WriteRowEnd();
    Writer.WriteTableEnd();
    Writer.WriteNewLine();
    Writer.WriteEmptyLine();

    Writer.WriteHeader1(QStringLiteral("Definition"));
    // The server's own text, as SHOW CREATE TABLE gives it; the model's text where the server has none.
    WriteCode(Writer, table->CreateStatement().isEmpty() ? table->GetCreateSQL() : table->CreateStatement());
}

void TmyHTMLReport::WriteFunctionPage(THTMLWriter &Writer, int Index)
{
    // The position refers to the list that LoadFunctions filled, which is what makes this cast
    // valid.
    const auto *udf = static_cast<const TMyUDF *>(ObjectList(hokFunctions)->at(Index).Object);
    Writer.WriteHeader1(QStringLiteral("Definition"));
    WriteCode(Writer, udf->GetCreateSQL());
}

// Turns the lines of SQL into markup in place: on return they are escaped and coloured, so they
// must not be escaped again.
void TmyHTMLReport::HighlightCode(QStringList &Lines)
{
    const TMySQLSyn syn;
    // Worked out once, before the lines, and then looked up by the number of the attribute kind.
    QString styles[TMySQLSyn::AttributeCount];
    for (int k = 0; k < TMySQLSyn::AttributeCount; ++k)
        styles[k] = StyleOf(syn.Attribute(TSynAttributeKind(k)));
    // Carried from line to line: when a comment opens on one line and closes two lines later, the
    // line between starts out inside the comment and gets its style.
    TSQLRange range = rsNormal;
    for (QString &line : Lines) {
        QString out;
        // The tokenizer is given the line's own characters, so the line must stay unchanged while
        // it reads; the result is gathered in a separate string.
        TSQLTokenizer tokens(line.constData(), int(line.size()), range);
        TSQLToken token;
        while (tokens.Next(token)) {
            // Escaped token by token, after the splitting. Escaping the whole line first would
            // give the tokenizer entities in place of the SQL characters.
            const QString text = THTMLWriter::EscapeHTML(line.mid(token.Start, token.Length));
            const QString &style = styles[int(AttributeOf(token.Kind))];
            // Blanks and tokens without a style are written bare, which saves a span that would
            // change nothing. For the others style and text go in with one arg call, so a "%1" in
            // the SQL itself is not replaced.
            if (token.Kind == TSQLTokenKind::Space || style.isEmpty())
                out += text;
            else
                out += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, text);
        }
        // Taken after the last token, when the tokenizer knows the state in which the line ends.
        range = tokens.Range();
        line = out;
    }
}
