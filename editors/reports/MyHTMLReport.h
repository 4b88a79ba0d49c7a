#pragma once

// The HTML report of one registered MySQL database: a main page linking the Tables and Functions
// sections, a section index page for each, and a page per table (description, columns, indices,
// foreign keys, options, coloured CREATE statement) and per user-defined function. The objects
// are read from the server as the run goes.
//
// Page files are named after their objects; a name that could leave the section folder or
// collide with the section's own index page is percent-encoded (see PageFileName).

#include "editors/reports/HTMLReport.h"

class TMyDatabase;

class TmyHTMLReport : public THTMLReport
{
public:
    // Reports tables and functions.
    explicit TmyHTMLReport(TMyDatabase *Database);

    // A name as one path component that stays inside its folder: "/", "\", "%", control
    // characters and a leading "." as %XX.
    static QString SafeFileName(const QString &Name);
    // The page file of an object: SafeFileName, with the first letter as %XX for a name that
    // reads "Index" in any case; then ".html".
    static QString PageFileName(const QString &Name);
    // The page file's name percent-encoded, for an href.
    static QString PageHref(const QString &Name);
    // Escaped text whose line feeds become "<br>".
    static QString FormatDescription(const QString &Text);
    // "host/database - alias"; empty without a database.
    QString GetRunningHead() const override;

    // Not owned.
    TMyDatabase *Database = nullptr;

protected:
    void Execute() override;
    void WriteDatabaseIndex(THTMLWriter &Writer, int Index) override;
    void LoadTables() override;
    void LoadFunctions() override;
    void WriteTablesIndex(THTMLWriter &Writer, int Index) override;
    void WriteFunctionsIndex(THTMLWriter &Writer, int Index) override;
    void WriteTablePage(THTMLWriter &Writer, int Index) override;
    void WriteFunctionPage(THTMLWriter &Writer, int Index) override;
    // Each token of the SQL text in a span styled as a fresh highlighter draws its kind.
    void HighlightCode(QStringList &Lines) override;
    // Only the tables and functions lists.
    void CreateObjectLists() override;

private:
    int ListedCount(int Kind) const;
    void WriteSection(int Kind);
    // The object's page, with the previous and next objects of its list as neighbours.
    void WriteObjectPageFile(int Kind, int Index);

    QString m_runningHead;
};
