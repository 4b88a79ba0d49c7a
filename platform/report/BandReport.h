#pragma once

#include "platform/Exception.h"
#include "platform/report/ReportPages.h"

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QTextDocument;
class TMemIniFile;

// A layout that cannot be read or written.
class EReportError : public Exception
{
public:
    using Exception::Exception;
};

// A band report: bands of text and rich-text objects laid out onto pages.
//
// Units are 1/96 inch ("pixels" of a 96 dpi screen) throughout; positions of a band's objects are
// relative to the band. Text objects hold text in which each bracketed name ("[TABLE_NAME]") is
// replaced by the report's OnGetValue; "[PAGE#]" is the page number (from 1, counted over a
// composite of reports). Rich-text objects print a QTextDocument that a before-print handler
// gives them (or their text, plain).
//
// Bands: page headers at the top and page footers at the bottom of every page; a title once at
// the start; a section once where it stands; a data band once per record of its data set. A band
// prints its children after itself (after each record, for a data band). A band with a cross
// data set repeats its objects across the page, once per record of that set (the grid report's
// columns); a row too wide for the page continues below. A band whose Visible text resolves to
// anything but "True" (any letter case) or a non-zero number is skipped with its children.

enum class TReportBandKind { PageHeader, PageFooter, Title, Section, Data };
enum class TReportObjectKind { Text, Rich };

struct TReportObject {
    QString Name;
    TReportObjectKind Kind = TReportObjectKind::Text;
    QRectF Rect;
    QString Text;
    QFont Font;
    QColor Color = Qt::black;
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    bool Frame = false;
    bool WordWrap = false;
    // The font's character set code, kept for layouts that name one; Qt's fonts are Unicode, so
    // it changes no glyph.
    int Charset = 1;
    // A rich-text object's content (shared with the prepared pages that print it).
    std::shared_ptr<QTextDocument> Document;
};

struct TReportBand {
    QString Name;
    TReportBandKind Kind = TReportBandKind::Section;
    double Height = 20;
    QString DataSet;
    QString CrossDataSet;
    QString Visible;
    // Each record of a data band starts on a new page (unless the page holds nothing yet).
    bool NewPage = false;
    std::vector<TReportObject> Objects;
    std::vector<TReportBand> Children;
};

// A data set that a report walks through callbacks: OnFirst and OnNext move, OnCheckEof answers
// whether the set is past its last record. A counted set (RangeEnd >= 0) ends by itself when
// RecNo reaches RangeEnd.
class TReportDataSet
{
public:
    explicit TReportDataSet(QString Name = QString()) : m_name(std::move(Name)) {}

    const QString &Name() const { return m_name; }
    int RangeEnd = -1;
    std::function<void()> OnFirst;
    std::function<void()> OnNext;
    std::function<bool()> OnCheckEof;

    int RecNo() const { return m_recNo; }
    void First();
    void Next();
    bool Eof() const;

private:
    QString m_name;
    int m_recNo = 0;
};

class TBandReport
{
public:
    explicit TBandReport(QString Name = QString()) : Name(std::move(Name)) {}

    QString Name;
    QPageSize::PageSizeId PaperSize = QPageSize::A4;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF Margins{38, 38, 38, 38};
    std::vector<TReportBand> Bands;

    // The data sets the bands name; not owned.
    void AddDataSet(TReportDataSet *DataSet) { m_dataSets.push_back(DataSet); }
    TReportDataSet *FindDataSet(const QString &Name) const;

    // The value of a bracketed name; Value comes in empty.
    std::function<void(const QString &Name, QString &Value)> OnGetValue;
    std::function<void()> OnBeginDoc;
    // A page begins (its index from 0 within the prepared document), before its headers print.
    std::function<void(int PageIndex)> OnBeginPage;
    // An object of Band is about to print (a copy; its text still holds the bracketed names).
    std::function<void(TReportObject &Object, const TReportBand &Band)> OnBeforePrint;
    // A cross band's column (from 1) is about to print: Width comes in as the first object's width.
    std::function<void(int Column, double &Width)> OnColumnWidth;

    // ---- layout ----
    // Reads a layout file (raises EReportError when it is missing or not a layout); the report
    // keeps its layout on failure.
    void LoadFromFile(const QString &FileName);
    void LoadFromLines(const QStringList &Lines);
    QStringList SaveToLines() const;
    void SaveToFile(const QString &FileName) const;

    // Every object of every band, in layout order.
    void ForEachObject(const std::function<void(TReportObject &)> &Fn);
    TReportObject *FindObject(const QString &Name);
    // Page size in units and the printable area inside the margins.
    QSizeF PageSizeUnits() const;

    // Text with its bracketed names replaced ([PAGE#] by Page).
    QString ExpandText(const QString &Text, int Page) const;

    // Lays the report out: OnBeginDoc, then the bands. FirstPage is the number of the first page.
    TPreparedReport Prepare(int FirstPage = 1);

private:
    void ReadLayout(TMemIniFile &Ini);

    std::vector<TReportDataSet *> m_dataSets;
};

// Reports printed one after another, each from a new page, as one document.
class TCompositeReport
{
public:
    std::vector<TBandReport *> Reports;
    TPreparedReport Prepare();
};
