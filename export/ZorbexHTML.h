#pragma once

// The rows as HTML pages: a head with the title and a style sheet (in each page or in one linked
// file), the Header lines, a table of a caption row and the data rows, and the Footer lines. A
// large export is split into numbered pages of MaxRecords records each, with an optional index
// page and navigation bars that are put into the finished pages. Pages are UTF-8 and say so.

#include "export/Zorbex.h"
#include "export/ZorbexHTMLTemplates.h"

#include <QTemporaryFile>
#include <memory>
#include <vector>

namespace ZorbexHTMLTypes {
Q_NAMESPACE
enum TUsingCSS { usInternal, usExternal };
Q_ENUM_NS(TUsingCSS)
// A member leaves that font property to the browser: the style sheet omits its line.
enum TDefaultOption { doFontName, doFontSize };
Q_ENUM_NS(TDefaultOption)
} // namespace ZorbexHTMLTypes

using ZorbexHTMLTypes::TDefaultOption;
using ZorbexHTMLTypes::TUsingCSS;
using enum ZorbexHTMLTypes::TUsingCSS;
using enum ZorbexHTMLTypes::TDefaultOption;
using TDefaultOptions = TEnumSet<TDefaultOption>;

// The stored form of TDefaultOptions.
namespace ZorbexHTMLSets {
Q_NAMESPACE
enum TDefaultOption { doFontName = 1 << ZorbexHTMLTypes::doFontName, doFontSize = 1 << ZorbexHTMLTypes::doFontSize };
Q_DECLARE_FLAGS(TDefaultOptions, TDefaultOption)
Q_FLAG_NS(TDefaultOptions)
} // namespace ZorbexHTMLSets

// Page colours and the text font.
class THTMLOptions : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TColor BackgroundColor MEMBER BackgroundColor)
    Q_PROPERTY(TColor LinkColor MEMBER LinkColor)
    Q_PROPERTY(TColor VLinkColor MEMBER VLinkColor)
    Q_PROPERTY(TColor ALinkColor MEMBER ALinkColor)
    Q_PROPERTY(QString BackgroundFileName MEMBER BackgroundFileName)
    Q_PROPERTY(TFont *TextFont READ TextFont WRITE SetTextFont)
    Q_PROPERTY(TStringList *AdvancedAttributes READ AdvancedAttributes WRITE SetAdvancedAttributes)
    Q_PROPERTY(ZorbexHTMLSets::TDefaultOptions DefaultOptions READ StoredDefaultOptions WRITE SetStoredDefaultOptions)

public:
    // Colours black until a template applies; the font Arial; DefaultOptions [doFontSize].
    THTMLOptions();

    TColor BackgroundColor = clBlack;
    TColor LinkColor = clBlack;
    TColor VLinkColor = clBlack;
    TColor ALinkColor = clBlack;
    QString BackgroundFileName;
    TDefaultOptions DefaultOptions{doFontSize};

    TFont *TextFont() { return &m_textFont; }
    const TFont &TextFontRef() const { return m_textFont; }
    void SetTextFont(const TFont *Value);
    // Carried, not written.
    TStringList *AdvancedAttributes() { return &m_advancedAttributes; }
    void SetAdvancedAttributes(const TStringList *Value);

    // Copies the colours, the background file name, the font and the attribute lines, not
    // DefaultOptions.
    void Assign(const TPersistent *Source) override;

private:
    ZorbexHTMLSets::TDefaultOptions StoredDefaultOptions() const
    {
        return ToStoredSet<ZorbexHTMLSets::TDefaultOptions>(DefaultOptions);
    }
    void SetStoredDefaultOptions(ZorbexHTMLSets::TDefaultOptions Value) { DefaultOptions = FromStoredSet<TDefaultOption>(Value); }

    TFont m_textFont;
    TStringList m_advancedAttributes;
};

// The data table's look.
class TTableOptions : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(int Border MEMBER Border)
    Q_PROPERTY(int CellPadding MEMBER CellPadding)
    Q_PROPERTY(int CellSpacing MEMBER CellSpacing)
    Q_PROPERTY(TStringList *AdvancedAttributes READ AdvancedAttributes WRITE SetAdvancedAttributes)
    Q_PROPERTY(TColor HeadersRowBgColor MEMBER HeadersRowBgColor)
    Q_PROPERTY(TColor HeadersRowFontColor MEMBER HeadersRowFontColor)
    Q_PROPERTY(TColor TableBgColor MEMBER TableBgColor)
    Q_PROPERTY(TColor TableFontColor MEMBER TableFontColor)
    Q_PROPERTY(TColor OddRowBgColor MEMBER OddRowBgColor)
    Q_PROPERTY(TColor BorderColor MEMBER BorderColor)
    Q_PROPERTY(QString BackgroundFileName MEMBER BackgroundFileName)

public:
    int Border = 1;
    int CellPadding = 4;
    int CellSpacing = 1;
    TColor HeadersRowBgColor = clBlack;
    TColor HeadersRowFontColor = clBlack;
    TColor TableBgColor = clBlack;
    TColor TableFontColor = clBlack;
    TColor OddRowBgColor = clBlack;
    // White means no border colour; any other turns on a wrapper table in that colour.
    TColor BorderColor = clWhite;
    QString BackgroundFileName;

    // Carried, not written.
    TStringList *AdvancedAttributes() { return &m_advancedAttributes; }
    void SetAdvancedAttributes(const TStringList *Value);

    // Copies everything but BackgroundFileName.
    void Assign(const TPersistent *Source) override;

private:
    TStringList m_advancedAttributes;
};

// The navigation bars of a split export.
class TZorbexHTMLNavigation : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString IndexLinkTemplate MEMBER IndexLinkTemplate)
    Q_PROPERTY(bool OnTop MEMBER OnTop)
    Q_PROPERTY(bool OnBottom MEMBER OnBottom)
    Q_PROPERTY(QString IndexLinkTitle MEMBER IndexLinkTitle)
    Q_PROPERTY(QString FirstLinkTitle MEMBER FirstLinkTitle)
    Q_PROPERTY(QString PriorLinkTitle MEMBER PriorLinkTitle)
    Q_PROPERTY(QString NextLinkTitle MEMBER NextLinkTitle)
    Q_PROPERTY(QString LastLinkTitle MEMBER LastLinkTitle)

public:
    // Link text of the index page's entries: this and the page number; empty: the page's file name.
    QString IndexLinkTemplate;
    bool OnTop = true;
    bool OnBottom = true;
    QString IndexLinkTitle = QStringLiteral("Index");
    QString FirstLinkTitle = QStringLiteral("First");
    QString PriorLinkTitle = QStringLiteral("Prior");
    QString NextLinkTitle = QStringLiteral("Next");
    QString LastLinkTitle = QStringLiteral("Last");

    // Copies all eight.
    void Assign(const TPersistent *Source) override;
};

// One written page of a split export: where its navigation bars go (-1 until known).
class THTMLPageOption
{
public:
    qint64 TopPosition = -1;    // just after the "<BODY>" line
    qint64 BottomPosition = -1; // just before the "</BODY>" line
    QString FileName;
};

class TZorbexHTMLWriter : public TZorbexWriter
{
public:
    using TZorbexWriter::TZorbexWriter;
    // The page being written; the export moves the writer from page to page.
    using TZorbexWriter::SetStream;

    // "Left", "Center", "Right"; the empty text for another value.
    void AlignToStr(TZorbexColAlign Align, QString &Text) override;
};

class TZorbexHTML : public TZorbexFormatText
{
    Q_OBJECT
    Q_PROPERTY(TUsingCSS UsingCSS READ UsingCSS WRITE SetUsingCSS)
    Q_PROPERTY(QString CSSFileName READ CSSFileName WRITE SetCSSFileName)
    Q_PROPERTY(bool OverwriteCSSFile READ OverwriteCSSFile WRITE SetOverwriteCSSFile)
    Q_PROPERTY(TTableOptions *TableOptions READ TableOptions WRITE SetTableOptions)
    Q_PROPERTY(THTMLOptions *HTMLOptions READ HTMLOptions WRITE SetHTMLOptions)
    Q_PROPERTY(THTMLTemplate HTMLTemplate READ HTMLTemplate WRITE SetHTMLTemplate)
    Q_PROPERTY(int MaxRecords READ MaxRecords WRITE SetMaxRecords)
    Q_PROPERTY(bool GenerateIndex READ GenerateIndex WRITE SetGenerateIndex)
    Q_PROPERTY(TZorbexHTMLNavigation *Navigation READ Navigation WRITE SetNavigation)
    Q_PROPERTY(bool BoolAsCheckBox READ BoolAsCheckBox WRITE SetBoolAsCheckBox)
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(TStringList *ColumnsAlign READ ColumnsAlign WRITE SetColumnsAlign)
    Q_PROPERTY(TGetCellParamsEvent OnGetCellParams READ GetOnGetCellParams WRITE SetOnGetCellParams)

public:
    // Header and Footer start with one "<br>" line each; the Classic template applies.
    explicit TZorbexHTML(QObject *Owner = nullptr);
    ~TZorbexHTML() override;

    TUsingCSS UsingCSS() const { return m_usingCSS; }
    void SetUsingCSS(TUsingCSS Value) { m_usingCSS = Value; }
    // The external style sheet; a run with an empty name sets it to the first page's name with
    // ".css". A relative name stands in the pages' folder.
    const QString &CSSFileName() const { return m_cssFileName; }
    void SetCSSFileName(const QString &Value) { m_cssFileName = Value; }
    bool OverwriteCSSFile() const { return m_overwriteCSSFile; }
    void SetOverwriteCSSFile(bool Value) { m_overwriteCSSFile = Value; }
    // The setters copy into the component's own objects.
    TTableOptions *TableOptions() const { return m_tableOptions.get(); }
    void SetTableOptions(TTableOptions *Value);
    THTMLOptions *HTMLOptions() const { return m_htmlOptions.get(); }
    void SetHTMLOptions(THTMLOptions *Value);
    // Setting another template copies its colours and font name into the options; htCustom and
    // the current template change nothing.
    THTMLTemplate HTMLTemplate() const { return m_template; }
    void SetHTMLTemplate(THTMLTemplate Value);
    // Records per page; 0 writes one page (a negative value is stored as 0).
    int MaxRecords() const { return m_maxRecords; }
    void SetMaxRecords(int Value) { m_maxRecords = std::max(0, Value); }
    bool GenerateIndex() const { return m_generateIndex; }
    void SetGenerateIndex(bool Value) { m_generateIndex = Value; }
    TZorbexHTMLNavigation *Navigation() const { return m_navigation.get(); }
    void SetNavigation(TZorbexHTMLNavigation *Value);
    // Kept for the settings; the pages do not use it.
    bool BoolAsCheckBox() const { return m_boolAsCheckBox; }
    void SetBoolAsCheckBox(bool Value) { m_boolAsCheckBox = Value; }

    // The colour template files (".htf"): the page and table colours and the font name. Loading
    // keeps an option whose key is missing and leaves HTMLTemplate as it is.
    void SaveTemplate(const QString &FileName);
    void LoadTemplate(const QString &FileName);

    // "#rrggbb" of a stored colour; a system colour is taken from the application's palette.
    static QString ColorText(TColor Color);

    // The lines of the style sheet of the last run.
    const QStringList &StyleSheet() const { return m_css; }
    // The pages of the last split run.
    const std::vector<THTMLPageOption> &Pages() const { return m_pages; }

    TZorbexWriterClass GetWriterClass() const override { return ZorbexWriterClass<TZorbexHTMLWriter>(); }
    void Execute() override;
    void BeginExport() override;
    void WriteCaptionRow() override;
    void WriteDataRow() override;
    void AfterExport() override;
    void EndExport() override;
    void GetColData(TZorbexCol &Cell, QString &Text) override;
    void GetSpecialChars(QString &Chars) override;
    // The four special characters as entity references; CR LF, a lone CR and a lone LF each one
    // "<br>"; other control characters U+FFFD.
    void ConvertText(const QString &Text, QString &Result) override;
    // The first page when the export was split without an index, else FileName.
    void GetShowFileName(QString &Name) override;
    void GetPrintFileName(QString &Name) override;

private:
    TZorbexHTMLWriter &HTMLWriter() const;
    bool Split() const { return m_maxRecords > 0 && m_toFile; }
    QString PageFileName(int Number) const;
    QString PageFolder() const;
    // A file named by an option, relative names standing in the pages' folder.
    QString ResolvedPath(const QString &Name) const;
    bool TableHasBackground() const;
    void BuildStyleSheet();
    void WriteStyleOrLink(TZorbexWriter &Writer);
    void WritePageHead();
    void WritePageTail();
    void WriteIndex();
    void InsertNavigation();
    // The drafts of the pages into their files, which the run puts in place with FileName.
    void PlacePages();
    QStringList NavigationBar(int Page, bool Bottom) const;
    // The tail of the open page, after a whole page when no row was written.
    void FinishPages();
    void DiscardPages();

    TUsingCSS m_usingCSS = usInternal;
    QString m_cssFileName;
    bool m_overwriteCSSFile = true;
    std::unique_ptr<TTableOptions> m_tableOptions;
    std::unique_ptr<THTMLOptions> m_htmlOptions;
    THTMLTemplate m_template = htCustom;
    int m_maxRecords = 0;
    bool m_generateIndex = false;
    std::unique_ptr<TZorbexHTMLNavigation> m_navigation;
    bool m_boolAsCheckBox = false;

    // Run state.
    QStringList m_css;
    bool m_borderColor = false;
    bool m_toFile = false;
    bool m_pageOpen = false;
    bool m_cssWritten = false;
    bool m_finished = false;
    int m_written = 0;
    QIODevice *m_baseStream = nullptr;
    std::vector<THTMLPageOption> m_pages;
    // The drafts of the pages, each copied into its file when the run succeeds.
    std::vector<std::unique_ptr<QTemporaryFile>> m_pageFiles;
};
