// Random files through the workbook reader, bare streams and compound documents alike: loading
// ends with the reader's own failure or a workbook whose every cell answers its value.
#include "import/XLSFile.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The process id keeps fuzzers running side by side off each other's file. Within one process
    // each input overwrites the last, and truncation removes the tail of a longer one.
    static const QString path = QDir::temp().filePath(QStringLiteral("xls-fuzz-%1.xls").arg(getpid()));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    XLSFile::TxlsFile file;
    file.SetFileName(path);
    // Only failures derived from Exception are expected; another exception type escapes and ends
    // the process.
    try {
        file.Load();
        XLSFile::TxlsWorkbook &workbook = *file.Workbook();
        for (int s = 0; s < workbook.WorkSheetCount(); ++s) {
            XLSFile::TxlsWorkSheet &sheet = *workbook.WorkSheets(s);
            sheet.SheetName();
            for (int r = 0; r < sheet.RowCount(); ++r) {
                for (int i = 0; i < sheet.Rows(r).Count(); ++i) {
                    XLSFile::TbiffCell *cell = sheet.Rows(r).Items(i);
                    // Lookup by position must give the very cell found by index, so two listed
                    // cells of a row cannot share one position.
                    if (sheet.GetCell(cell->Row(), cell->Col()) != cell)
                        std::abort();
                    // The results are dropped: the calls only have to return or raise an expected
                    // failure.
                    cell->CellKind();
                    cell->AsString();
                    cell->AsVariant();
                    if (cell->IsFormula())
                        static_cast<XLSFile::TbiffFormula *>(cell)->Tokens();
                }
            }
        }
        XLSFile::SheetIndexByName(workbook, QStringLiteral("Sheet1"));
    } catch (const Exception &) {
    }
    return 0;
}
