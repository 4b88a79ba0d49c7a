#pragma once

// The rows as a LaTeX source file: a preamble, the Header lines, one ruled table with a row per
// record, and the Footer lines. Lines end with CR LF. Columns have widths that fit the line (text
// wraps in them, a number never splits); columns that do not fit beside the others go into a
// further table below, and a text longer than a page's worth goes on in the rows below its own.

#include "export/Zorbex.h"
#include "export/ZorbexCodePage.h"

#include <memory>

namespace ZorbexLaTeXTypes {
Q_NAMESPACE
enum TLaTeXVersion { LaTeX209, LaTeX2e };
Q_ENUM_NS(TLaTeXVersion)
enum TLaTeXDocStyle { dsArticle, dsBook };
Q_ENUM_NS(TLaTeXDocStyle)
} // namespace ZorbexLaTeXTypes

using ZorbexLaTeXTypes::TLaTeXDocStyle;
using ZorbexLaTeXTypes::TLaTeXVersion;
using enum ZorbexLaTeXTypes::TLaTeXVersion;
using enum ZorbexLaTeXTypes::TLaTeXDocStyle;

class TLaTeXOptions : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(TLaTeXVersion LaTeXVersion READ LaTeXVersion WRITE SetLaTeXVersion)
    Q_PROPERTY(TLaTeXDocStyle DocumentStyle READ DocumentStyle WRITE SetDocumentStyle)
    Q_PROPERTY(QString DocumentParams READ DocumentParams WRITE SetDocumentParams)
    Q_PROPERTY(int CodePage READ CodePage WRITE SetCodePage)
    Q_PROPERTY(QString Languages READ Languages WRITE SetLanguages)

public:
    // The preamble dialect.
    TLaTeXVersion LaTeXVersion() const { return m_version; }
    void SetLaTeXVersion(TLaTeXVersion Value) { m_version = Value; }
    // "article" or "book".
    TLaTeXDocStyle DocumentStyle() const { return m_style; }
    void SetDocumentStyle(TLaTeXDocStyle Value) { m_style = Value; }
    // Options of the document class.
    const QString &DocumentParams() const { return m_params; }
    void SetDocumentParams(const QString &Value) { m_params = Value; }
    // The input encoding: 65001 (UTF-8, the system's) at first and for any value below 1;
    // another code page is written as "cp" and its number, and the file is converted to it.
    int CodePage() const { return m_codePage; }
    void SetCodePage(int Value) { m_codePage = Value < 1 ? kCodePageUtf8 : Value; }
    // Options of the language package.
    const QString &Languages() const { return m_languages; }
    void SetLanguages(const QString &Value) { m_languages = Value; }

    // Copies all five.
    void Assign(const TPersistent *Source) override;

private:
    TLaTeXVersion m_version = LaTeX2e;
    TLaTeXDocStyle m_style = dsArticle;
    QString m_params = QStringLiteral("a4paper");
    int m_codePage = kCodePageUtf8;
    QString m_languages = QStringLiteral("english");
};

class TZorbexLaTeXWriter : public TZorbexWriter
{
public:
    using TZorbexWriter::TZorbexWriter;

    // "\begin{Name}", then "{Params}" when there are any.
    void BeginEnvironment(const QString &Name, const QString &Params = QString());
    // "\end{Name}".
    void EndEnvironment(const QString &Name);
    // "\hline".
    void WriteHLine();
    // Two backslashes.
    void WriteRowEnd();
    // "\usepackage[Params]{Name}".
    void UsePackage(const QString &Name, const QString &Params);
};

class TZorbexLaTeX : public TZorbexFormatText
{
    Q_OBJECT
    Q_PROPERTY(TLaTeXOptions *Options READ Options WRITE SetOptions)
    Q_PROPERTY(TStringList *Preambula READ Preambula WRITE SetPreambula)

public:
    explicit TZorbexLaTeX(QObject *Owner = nullptr);
    ~TZorbexLaTeX() override;

    TLaTeXOptions *Options() const { return m_options.get(); }
    void SetOptions(TLaTeXOptions *Value);
    // Extra preamble lines (LaTeX2e only).
    TStringList *Preambula() const { return m_preambula.get(); }
    void SetPreambula(TStringList *Value) { AssignList(*m_preambula, Value); }

    QByteArray TextEncoding() const override;

    TZorbexWriterClass GetWriterClass() const override;
    void BeginExport() override;
    void EndExport() override;
    void GetCaptionRowText(QString &Text) override;
    void WriteCaptionRow() override;
    void GetDataRowText(bool Formatted, QString &Text) override;
    void WriteDataRow() override;
    void GetColCaption(int Index, QString &Text) override;
    void GetColData(TZorbexCol &Cell, QString &Text) override;
    // # $ % & \ ^ _ { } ~
    void GetSpecialChars(QString &Chars) override;
    // A backslash becomes "$\backslash$", "^" and "~" "\^{}" and "\~{}" (bare, they would accent
    // the next character), another special character c "\c", "<" and ">" "$<$" and "$>$"; in
    // LaTeX2e a run of Cyrillic letters stands in "\twcyr{...}" (their font encoding). A word of
    // more than 12 characters gets "\twbr{}" after each but its last: a costly break point, so
    // that it can break in a narrow column. With UTF-8 input a run of characters the fonts lack
    // (LaTeXPrints) stands in "\twmiss{?...}{run}", which prints a "?" for each.
    void ConvertText(const QString &Text, QString &Result) override;

private:
    // The columns of one table, and for each the thousandths of the room the numbers and the
    // text columns' least widths leave that a text column takes beyond its least width (0 for a
    // number column) and the characters a cell of it holds in one table row (0: any number).
    struct TTable {
        QList<int> Columns;
        QList<int> Shares;
        QList<int> ChunkChars;
    };

    // "longtable" in LaTeX2e (a table that breaks across pages), "tabular" in LaTeX 2.09.
    QString TableEnvironment() const;
    TZorbexLaTeXWriter &LaTeXWriter() const;
    // A line in the file's code page; a character it lacks raises naming Where.
    void WriteLine(const QString &Text, const QString &Where);
    // The tables of the run: columns side by side while they fit the line (numbers as wide as
    // their widest value, text columns at some width at least), the next ones in a table of their
    // own below, as many as needed.
    void LayOutTables();
    // The lines that measure a table's number columns in the document and begin the table.
    QString TableStart(int Table) const;
    // One row of cells (converted texts) into every table: the first is written, the others are
    // kept for the end of the run.
    void WriteRows(const QStringList &Cells, bool Captions);

    // Counts the characters of Text that the document's fonts cannot print (NoteMissing names
    // them), under Where: a column's name, or the header or footer.
    void TallyMissing(const QString &Where, const QString &Text);
    // One note per place: how many characters pdflatex shows as "?" there, and which.
    void NoteMissing();

    std::unique_ptr<TLaTeXOptions> m_options;
    std::unique_ptr<TStringList> m_preambula;
    QString m_specialChars;
    QList<TTable> m_tables;
    // Per column: the words its width is measured by in the document: a number column is as
    // wide as the widest of them, a text column at least so wide (the words that cannot break).
    QList<QStringList> m_measuredWords;
    // The tables after the first, written as far as the run has come.
    QList<QByteArray> m_pending;
    // Characters the document's fonts lack, per place in the order met: the place, then each
    // character with its count.
    QList<std::pair<QString, QList<std::pair<char32_t, int>>>> m_missing;
};

// Whether pdflatex, with the preamble of the LaTeX export (UTF-8 input, T1, TS1 and T2A fonts),
// prints the character: ASCII, Latin, Cyrillic and the marks and signs those encodings hold; CJK,
// Greek or emoji it does not.
bool LaTeXPrints(char32_t Character);
