// Random dBASE tables and memo files through the dBASE reader: every field of every record the
// table holds is read. The input is the table, optionally followed by "\n--memo--\n" and its memo
// file (".dbt" for version byte 0x83, else ".fpt"). The reader's own failures (EDBFError) are
// expected; anything else fails.
#include "import/DBFFile.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    static const QByteArray separator = QByteArrayLiteral("\n--memo--\n");
    const qsizetype split = input.indexOf(separator);
    auto table = std::make_unique<QBuffer>();
    table->setData(split < 0 ? input : input.left(split));
    table->open(QIODevice::ReadOnly);
    std::unique_ptr<QBuffer> memo;
    if (split >= 0) {
        memo = std::make_unique<QBuffer>();
        memo->setData(input.mid(split + separator.size()));
        memo->open(QIODevice::ReadOnly);
    }
    try {
        TDBFRead reader(std::move(table), std::move(memo));
        if (reader.StoredRecordCount() > reader.RecordCount())
            std::abort();
        for (int i = -1; i <= reader.FieldCount(); ++i) {
            reader.FieldName(i);
            reader.FieldType(i);
            reader.FieldLength(i);
        }
        while (!reader.Eof()) {
            reader.ReadRecord();
            for (int i = 0; i < reader.FieldCount(); ++i)
                reader.FieldText(i);
        }
    } catch (const EDBFError &) {
    }
    return 0;
}
