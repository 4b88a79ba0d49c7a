#pragma once

#include "export/Zorbex.h"
#include "platform/db/DbMemDataSet.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>

// A file format for tests: the caption row and every data row as cells joined by "|", one line
// each, and a log of the hooks and events in the order they came.
class TRecordingExport : public TZorbexFormatText
{
    Q_OBJECT

public:
    explicit TRecordingExport(QObject *Owner = nullptr) : TZorbexFormatText(Owner) { Listen(this, log); }

    QStringList log;
    QStringList rows;

    // Logs every event of Export into Log.
    static void Listen(TZorbex *Export, QStringList &Log)
    {
        Export->OnBeginExport = [&Log](QObject *) { Log << QStringLiteral("Begin"); };
        Export->OnEndExport = [&Log](QObject *) { Log << QStringLiteral("End"); };
        Export->OnSkippedRecord = [&Log](QObject *, int n) { Log << QStringLiteral("Skipped%1").arg(n); };
        Export->OnExportedRecord = [&Log](QObject *, int n) { Log << QStringLiteral("Exported%1").arg(n); };
        Export->OnFetchedRecord = [&Log](QObject *, int n) { Log << QStringLiteral("Fetched%1").arg(n); };
    }

    static QString CellText(TZorbex &Export)
    {
        QStringList cells;
        for (int i = 0; i < Export.Row().Count(); ++i) {
            QString text;
            Export.Row().Cells(i)->GetValue(true, text);
            cells << text;
        }
        return cells.join(QLatin1Char('|'));
    }

    static QString CaptionText(TZorbex &Export)
    {
        QStringList captions;
        for (int i = 0; i < Export.Columns().Count(); ++i) {
            QString text;
            Export.GetColCaption(i, text);
            captions << text;
        }
        return captions.join(QLatin1Char('|'));
    }

    void WriteCaptionRow() override
    {
        log << QStringLiteral("Caption");
        Writer()->WriteLn(CaptionText(*this));
    }
    void WriteDataRow() override
    {
        const QString text = CellText(*this);
        log << QStringLiteral("Row") + Row().Cells(0)->Value;
        rows << text;
        Writer()->WriteLn(text);
    }
    void BeforeExport() override { log << QStringLiteral("Before"); }
    void AfterExport() override { log << QStringLiteral("After"); }
};

// The same format publishing the settings that only some formats publish.
class TRecordingWideExport : public TRecordingExport
{
    Q_OBJECT
    Q_PROPERTY(TStringList *ColumnsWidth READ ColumnsWidth WRITE SetColumnsWidth)
    Q_PROPERTY(TStringList *ColumnsAlign READ ColumnsAlign WRITE SetColumnsAlign)
    Q_PROPERTY(TStringList *ColumnsLength READ ColumnsLength WRITE SetColumnsLength)
    Q_PROPERTY(TExportedRecordEvent OnFetchedRecord READ GetOnFetchedRecord WRITE SetOnFetchedRecord)

public:
    using TRecordingExport::TRecordingExport;
};

// A clipboard format that writes each data row as its cells joined by tabs.
class TRecordingMemory : public TZorbexMemory
{
    Q_OBJECT

public:
    using TZorbexMemory::TZorbexMemory;
    QStringList rows;
    void WriteDataRow() override
    {
        QString text;
        QStringList cells;
        for (int i = 0; i < Row().Count(); ++i) {
            Row().Cells(i)->GetValue(true, text);
            cells << text;
        }
        rows << cells.join(QLatin1Char('\t'));
        Writer()->WriteLn(rows.last());
    }
};

// The URLs the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls << url; }
};

namespace tidewell::test {

// id (Integer) and name (String) records 1..Count, named r1, r2, ...
inline void FillNumbered(DbMemDataSet &Set, int Count)
{
    Set.AddFieldDef(QStringLiteral("id"), DbFieldType::Integer);
    Set.AddFieldDef(QStringLiteral("name"), DbFieldType::String, 20);
    Set.Open();
    for (int i = 1; i <= Count; ++i)
        Set.AppendRecord({i, QStringLiteral("r%1").arg(i)});
    Set.First();
}

inline QByteArray ReadAll(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A folder of its own for one test under the scratch folder.
inline QString FreshDir(const QString &Name)
{
    const QString path = ScratchDir() + QStringLiteral("/") + Name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace tidewell::test
