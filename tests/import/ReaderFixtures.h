#pragma once

#include "TestSourceDir.h"
#include "import/Zorbin2.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <vector>

namespace tidewell::test {

// A reader whose rows go into a table in memory with the columns Columns (one QStringList per
// inserted row, by column position).
template <class Reader>
class TableImport : public Reader
{
public:
    TableImport() { this->SetImportDestination(zidDataSet); }

    QStringList Columns;
    std::vector<QStringList> Rows;

protected:
    void CheckDestination() const override {}
    int GetColumnCount() const override { return int(Columns.size()); }
    QString GetColumnName(int Index) const override { return Columns.value(Index); }
    int FindColumnIndex(const QString &Name) const override
    {
        for (int i = 0; i < Columns.size(); ++i)
            if (Columns[i].compare(Name.trimmed(), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void InsertDestinationRow() override
    {
        Reader::InsertDestinationRow();
        Rows.push_back(QStringList(Columns.size(), QString()));
    }
    void WriteRowToDestination() override
    {
        for (const auto &col : this->Row())
            if (col->ColumnIndex >= 0)
                Rows.back()[col->ColumnIndex] = col->Value;
    }
};

// Runs Import into a user-defined destination and gives each row's column values in Map order.
inline std::vector<QStringList> RunUserDefined(TZorbin2 &Import)
{
    std::vector<QStringList> rows;
    Import.SetImportDestination(zidUserDefined);
    Import.OnUserDefinedImport = [&rows](TZorbin2 *, TZorbinRow &Row) {
        QStringList values;
        for (const auto &col : Row)
            values << col->Value;
        rows.push_back(values);
    };
    Import.Execute();
    return rows;
}

// The message of what Run raises ("(none)" when it raises nothing).
template <class Fn>
QString MessageOf(Fn &&Run)
{
    try {
        Run();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(none)");
}

inline void WriteBytes(const QString &Path, const QByteArray &Bytes)
{
    QFile f(Path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(Bytes) != Bytes.size())
        throw std::runtime_error("cannot write " + Path.toStdString());
}

// The files that tests/import/data/write_sources.py writes with Python's csv module and
// python3-dbf, once per test program, and its manifest. Error says why there are none.
struct PythonSources {
    QString Folder;
    QJsonObject Manifest;
    QString Error;
};

inline const PythonSources &WrittenSources()
{
    static const PythonSources sources = [] {
        PythonSources s;
        s.Folder = ScratchDir() + QStringLiteral("/python-sources");
        QProcess python;
        python.setProcessChannelMode(QProcess::MergedChannels);
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/import/data/write_sources.py"), s.Folder});
        if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
            s.Error = QStringLiteral("write_sources.py failed: ") + QString::fromUtf8(python.readAll()) + python.errorString();
            return s;
        }
        QFile manifest(s.Folder + QStringLiteral("/manifest.json"));
        if (!manifest.open(QIODevice::ReadOnly)) {
            s.Error = QStringLiteral("no manifest.json");
            return s;
        }
        s.Manifest = QJsonDocument::fromJson(manifest.readAll()).object();
        return s;
    }();
    return sources;
}

} // namespace tidewell::test
