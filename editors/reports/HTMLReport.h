#pragma once

// A database's metadata as a small static web site: a main page, a section index page per kind of
// object and a page per object, all sharing a style sheet, button pictures and a page frame
// (banner with previous / index / next buttons, title row, footer). THTMLReport is the generic
// machinery; a descendant supplies the content through the per-kind hooks.
//
// Every page is 7-bit text: characters outside ASCII are written as numeric character references,
// so the page reads right whatever charset its META line names.

#include "platform/Exception.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QIODevice;
class TPersistent;
class TStagedFiles;

// Ends a run after an abort; its message is empty.
class HTMLReportException : public Exception
{
public:
    HTMLReportException() : Exception(QString()) {}
};

// Writes HTML text into a device it does not own. A failed write raises EInOutError.
class THTMLWriter
{
public:
    explicit THTMLWriter(QIODevice *Stream) : m_stream(Stream) {}

    // The text as it is, except that characters outside ASCII become "&#N;".
    void Write(const QString &Text);
    // The same followed by CR LF.
    void WriteLine(const QString &Text);
    void WriteNewLine();

    void WriteHTMLBegin();
    void WriteHTMLEnd();
    void WriteHeadBegin();
    void WriteHeadEnd();
    void WriteBodyBegin();
    void WriteBodyEnd();
    void WriteTitle(const QString &Title);
    void WriteStyleSheetLink(const QString &Href);
    // A charset that is blank after trimming gives the META line without one; any other is
    // written as given.
    void WriteCharsetMeta(const QString &Charset);
    // Width empty: no WIDTH attribute.
    void WriteTableBegin(const QString &Width);
    void WriteHeaderCell(const QString &Width, const QString &Caption);
    void WriteTableEnd();
    void WriteRowBegin();
    void WriteRowEnd();
    void WriteCellBegin();
    void WriteAlignedCellBegin(const QString &Align);
    void WriteCellEnd();
    // Text is markup (the callers escape what they pass); Href passes through ToURLPath.
    void WriteLink(const QString &Href, const QString &Text);
    void WriteParagraphBegin(const QString &Class);
    void WriteParagraphEnd();
    void WriteSpace();
    void WriteImage(const QString &Src);
    // An empty text or the single character 0 is written as a non-breaking space.
    void WriteTextCell(const QString &Text, const QString &Align = QString());
    void WriteCheckCell(bool Checked);
    void WriteLinkCell(const QString &Href, const QString &Text);
    // Caption linked to Folder/Index.html when Count is at least 1, then "(Count)".
    void WriteSectionLink(int Count, const QString &Folder, const QString &Caption);
    void WriteHeader1(const QString &Text);
    void WriteEmptyLine();

    void WriteBanner(const QString &RunningHead, const QString &Title, const QString &PrevHref, const QString &IndexHref,
                     const QString &NextHref, const QString &ImageDir);
    // LinkHref empty: the parenthesised link is left out.
    void WriteFooter(const QString &Text, const QString &LinkHref, const QString &LinkText, const QString &PrevHref,
                     const QString &IndexHref, const QString &NextHref, const QString &ImageDir);

    // & < > " ' as character references.
    static QString EscapeHTML(const QString &Text);
    // EscapeHTML, and every space as "&nbsp;" so that a name never breaks.
    static QString EscapeText(const QString &Text);
    // Every backslash as a slash.
    static QString ToURLPath(const QString &Text);

private:
    void WriteButtons(const QString &Indent, const QString &PrevHref, const QString &IndexHref, const QString &NextHref,
                      const QString &ImageDir);

    QIODevice *m_stream;
};

// Object kinds 0 to 18; the report of a MySQL database knows tables and user-defined functions.
enum THTMLObjectKind : int {
    hokTables = 1,
    hokFunctions = 7,
};
inline constexpr int HTMLObjectKindCount = 19;

// The pictures a report writes into its "Images" folder.
enum THTMLPicture : int { hpGoPrev, hpGoIndex, hpGoNext, hpYes, hpPK, hpFK };
inline constexpr int HTMLPictureCount = 6;

// One object of a kind's list: its name and the model object it stands for.
struct THTMLReportItem {
    QString Name;
    TPersistent *Object = nullptr;
};
using THTMLObjectList = QList<THTMLReportItem>;

class THTMLReport
{
public:
    using TBodyWriter = std::function<void(THTMLWriter &Writer, int Index)>;
    // Opens the main page when a run ends (the desktop's program for HTML files by default).
    using TPageOpener = std::function<void(const QString &FileName)>;

    THTMLReport();
    virtual ~THTMLReport();
    THTMLReport(const THTMLReport &) = delete;
    THTMLReport &operator=(const THTMLReport &) = delete;

    // Prepare, OnPrepared, Execute, OnFinish, Finish. Any exception ends the run; after an abort
    // (also one answered while the last page was written) that is HTMLReportException. Every file
    // is written beside its target and all take their places only after Execute has ended well,
    // before OnFinish: an aborted or failed run leaves the folder's files as they were and nothing
    // of its own, not even the folders it made.
    void Generate();
    // Asks OnAbortQuery (Continue preset to true; no handler continues), then Continue or Abort.
    void QueryAbort();
    // Sets Aborted, then OnAbort; the next WritePage raises.
    void Abort();
    void Continue();
    // OutputDir with a trailing "/".
    QString GetOutputDir() const;

    // Writes one page file (in place with the run's other files, or at once outside a run):
    // head, banner, the body, footer. Raises
    // HTMLReportException without writing when Aborted is set. A body that ends by an abort still
    // gets its footer, so the page that was being written is complete.
    void WritePage(const QString &FileName, const QString &Title, const QString &StyleSheetHref,
                   const QString &RunningHead, const QString &BannerTitle, const QString &PrevHref,
                   const QString &IndexHref, const QString &NextHref, const QString &ImageDir,
                   const TBodyWriter &BodyWriter, int Index);
    // Text as a coloured code block.
    void WriteCode(THTMLWriter &Writer, const QString &Text);

    // The list of a kind; nullptr for a kind whose list was not created.
    THTMLObjectList *ObjectList(int Kind) const;
    bool IsReported(int Kind) const { return Kind >= 0 && Kind < 32 && (ReportedKinds >> Kind & 1u) != 0; }

    // The style sheet every report writes, as stored (LF line ends).
    static QByteArray StyleSheetText();
    // The opener Finish calls; returns the one it replaces. An empty opener restores the default.
    static TPageOpener SetPageOpener(TPageOpener Opener);

    // Folder that receives the report; Prepare adds the trailing "/".
    QString OutputDir;
    // The content-type META tag's charset; blank: none.
    QString PageCharset;
    // Open the main page when the run ends normally.
    bool ShowReport = false;
    // Saved by Prepare as "Images/GoPrev.bmp" ... "FK.bmp"; the program's own pictures until the
    // caller sets others.
    std::array<QImage, HTMLPictureCount> Pictures;
    // Bit k: kind k is reported.
    quint32 ReportedKinds = 0;
    bool Aborted = false;
    // The footer line: "This file was generated with <name>", then the link when it has an address.
    QString GeneratorLinkHref;
    QString GeneratorLinkText;
    QString GeneratorName = QStringLiteral("Tidewell");

    std::function<void(THTMLReport *Sender, bool &Continue)> OnAbortQuery;
    std::function<void(THTMLReport *Sender)> OnAbort;
    std::function<void(THTMLReport *Sender)> OnContinue;
    // Before each object page.
    std::function<void(THTMLReport *Sender, const QString &Name)> OnObject;
    // Before each section index page.
    std::function<void(THTMLReport *Sender, int Count, const QString &Name)> OnSection;
    // Once, before the first page, with the number of objects listed.
    std::function<void(THTMLReport *Sender, int Total)> OnStart;
    // After Execute returns normally.
    std::function<void(THTMLReport *Sender)> OnFinish;
    // After Prepare returns.
    std::function<void(THTMLReport *Sender)> OnPrepared;

    static QString PictureFileName(THTMLPicture Picture);

protected:
    // Makes the output folder and writes the style sheet and the pictures into it.
    virtual void Prepare();
    // Makes a folder of the run with its missing parents (removed again when the run does not
    // end well); EFCreateError when it cannot be made.
    void MakeFolder(const QString &Path);
    // Writes the pages; nothing in the base.
    virtual void Execute();
    // Opens the main page when the run was not aborted and ShowReport is on.
    virtual void Finish();
    virtual void WriteDatabaseIndex(THTMLWriter &Writer, int Index);

    // The hooks of each kind: list loader, section index body, object page body. The base calls
    // the named hooks for tables and functions and does nothing for the other kinds.
    virtual void LoadObjects(int Kind);
    virtual void WriteObjectsIndex(int Kind, THTMLWriter &Writer, int Index);
    virtual void WriteObjectPage(int Kind, THTMLWriter &Writer, int Index);
    virtual void LoadTables() {}
    virtual void LoadFunctions() {}
    virtual void WriteTablesIndex(THTMLWriter &, int) {}
    virtual void WriteFunctionsIndex(THTMLWriter &, int) {}
    virtual void WriteTablePage(THTMLWriter &, int) {}
    virtual void WriteFunctionPage(THTMLWriter &, int) {}

    // Lines of SQL text turned into HTML markup in place.
    virtual void HighlightCode(QStringList &Lines) = 0;
    // The base makes the lists of kinds 0 to 11. Descendants call it from their constructors
    // (a constructor cannot reach an override).
    virtual void CreateObjectLists();
    void CreateObjectList(int Kind);
    void ClearObjectLists();
    // The text in every page's banner; empty in the base.
    virtual QString GetRunningHead() const { return QString(); }

private:
    std::array<std::unique_ptr<THTMLObjectList>, HTMLObjectKindCount> m_lists;
    // The files of the run in progress.
    std::unique_ptr<TStagedFiles> m_files;
};
