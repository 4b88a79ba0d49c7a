#pragma once

// The PDF export: the rows as a ruled table on PDF pages, with header lines, a caption row, one
// line of text per record and footer lines, breaking to a new page when a row would cross the
// bottom margin. A table wider than the page's print box is scaled down to fit it.

#include "export/Zorbex.h"
#include "export/ZorbexPDFDocument.h"
#include "export/ZorbexPDFOptions.h"

#include <QList>
#include <memory>

Q_DECLARE_METATYPE(TPDFOptions *)

// Owns the document written into the run's output stream.
class TZorbexPDFWriter : public TZorbexWriter
{
public:
    TZorbexPDFWriter(TZorbex *Owner, QIODevice *Stream);
    ~TZorbexPDFWriter() override;

    TPDFDocument &Document() { return *m_document; }

private:
    std::unique_ptr<TPDFDocument> m_document;
};

class TZorbexPDF : public TZorbexFormatText
{
    Q_OBJECT
    Q_PROPERTY(TPDFOptions *Options READ Options WRITE SetOptions)
    Q_PROPERTY(TStringList *ColumnsWidth READ ColumnsWidth WRITE SetColumnsWidth)
    Q_PROPERTY(TStringList *ColumnsAlign READ ColumnsAlign WRITE SetColumnsAlign)
    Q_PROPERTY(TGetCellParamsEvent OnGetCellParams READ GetOnGetCellParams WRITE SetOnGetCellParams)

public:
    explicit TZorbexPDF(QObject *Owner = nullptr);
    ~TZorbexPDF() override;

    TPDFOptions *Options() const { return m_options.get(); }
    // Copies the options.
    void SetOptions(TPDFOptions *Value);

    TZorbexWriterClass GetWriterClass() const override { return ZorbexWriterClass<TZorbexPDFWriter>(); }
    void BeginExport() override;
    void WriteCaptionRow() override;
    void WriteDataRow() override;
    void GetColData(TZorbexCol &Cell, QString &Text) override;
    void EndExport() override;
    void GetSpecialChars(QString &Chars) override;
    // A backslash before each backslash, "(" and ")".
    void ConvertText(const QString &Text, QString &Result) override;

    // The box the layout of the last run was made on: the print box, enlarged by the factor the
    // table was scaled down by when it was wider.
    const TPDFBox &LayoutBox() const { return m_box; }
    // The column positions of the last run, one more than there are columns.
    const QList<int> &ColumnPositions() const { return m_x; }

private:
    TPDFDocument &Document() const;
    int LineHeight(const TPDFFont &Font) const;
    int HalfSpacing(const TPDFFont &Font) const;
    int CellInset(const TPDFFont &Font) const;
    void HorizontalLine();
    void VerticalLines();
    // A new page while header or footer lines are written in Font.
    void TextLines(const TStrings &Lines, const TPDFFont &Font);
    void StartPage(TColor FillColor);

    std::unique_ptr<TPDFOptions> m_options;
    TPDFBox m_box;
    QList<int> m_x;
    int m_y = 0;
    int m_tableTop = 0;
    bool m_begun = false;
};
