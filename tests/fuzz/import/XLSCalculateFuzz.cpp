// Random token streams through the formula evaluator, as formulas of a small sheet: evaluation
// ends with a value of a kind the preview shows, or with the reader's own failure.
#include "import/XLSCalculate.h"
#include "tests/fuzz/import/FuzzWorkbook.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XLSFile::TxlsWorkSheet &sheet = *fuzz::Workbook().Workbook()->WorkSheets(0);
    const QByteArray tokens(reinterpret_cast<const char *>(data), qsizetype(size));
    // The formula at D4, or the one at C1 when the first byte is odd.
    XLSFile::TbiffCell *cell = size > 0 && (data[0] & 1) ? sheet.GetCell(0, 2) : sheet.GetCell(3, 3);
    try {
        const QVariant value = XLSFile::EvaluateFormula(cell, tokens, int(tokens.size()));
        switch (value.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Double:
        case QMetaType::Int:
        case QMetaType::Bool:
        case QMetaType::QString:
            break;
        default:
            if (!XLSFile::IsErrorValue(value))
                std::abort();
        }
        XLSFile::FormulaValueText(value, TFormatSettings::Current());
    } catch (const XLSFile::ExlsFileError &) {
    }
    return 0;
}
