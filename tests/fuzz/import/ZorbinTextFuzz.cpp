// Random text files through the text reader and the text import. The first byte picks the
// delimiter (or the fixed-width layout), the second the quote character and the lines to skip; the
// rest is the file. Whatever the reader makes of delimited text must read back the same when its
// fields are written again as quoted CSV.
#include "import/Zorbin2ASCII.h"
#include "import/ZorbinTextReader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
std::vector<QStringList> ReadAll(const QByteArray &Bytes, QChar Quote, QChar Delimiter)
{
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    TZorbinTextReader reader(buffer);
    std::vector<QStringList> records;
    while (!reader.AtEnd()) {
        QStringList fields;
        reader.ReadRecord(Quote, Delimiter, fields);
        records.push_back(fields);
    }
    return records;
}

QByteArray AsCsv(const std::vector<QStringList> &Records, QChar Quote, QChar Delimiter)
{
    QString text;
    for (const QStringList &fields : Records) {
        QStringList cells;
        for (QString field : fields)
            cells << Quote + field.replace(Quote, QString(2, Quote)) + Quote;
        text += cells.join(Delimiter) + QStringLiteral("\r\n");
    }
    // The mark keeps it UTF-8 whatever the first 64 KB hold.
    return "\xEF\xBB\xBF" + text.toUtf8();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const char delimiters[] = {',', ';', '\t', ' ', '|', '\0'};
    static const char quotes[] = {'"', '\'', '\0'};
    const QChar delimiter = QLatin1Char(delimiters[data[0] % sizeof delimiters]);
    const QChar quote = QLatin1Char(quotes[data[1] % sizeof quotes]);
    const QByteArray file(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    if (!delimiter.isNull() && !quote.isNull()) {
        const std::vector<QStringList> records = ReadAll(file, quote, delimiter);
        if (ReadAll(AsCsv(records, quote, delimiter), quote, delimiter) != records)
            std::abort();
    }

    static QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/source.txt");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    out.write(file);
    out.close();

    TZorbin2ASCII import;
    import.SetFileName(path);
    import.SetComma(delimiter);
    import.SetQuote(quote);
    import.SetSkipFirstRows(data[1] / 3 % 3);
    const char *const map[] = {"a=0;3", "b=2;100", "c=-5;2", "d=70000;5"};
    const char *const fields[] = {"a=1", "b=2", "c=7", "d=-1"};
    for (int i = 0; i < 4; ++i)
        import.Map().Add(QString::fromLatin1(delimiter.isNull() ? map[i] : fields[i]));
    import.SetImportDestination(zidUserDefined);
    qsizetype total = 0;
    import.OnUserDefinedImport = [&total](TZorbin2 *, TZorbinRow &Row) {
        for (const auto &col : Row)
            total += col->Value.size();
    };
    import.Execute();
    // Delimited values are distinct pieces of the file: at most one character per byte.
    if (!delimiter.isNull() && total > qsizetype(size))
        std::abort();
    return 0;
}
