// Random texts through the import's value conversions: TryStrToDateTime, the field-format
// conversions and SetFieldValue into a field of every kind. A numeric field must never be left
// holding something that is not a number.
#include "import/Zorbin2Common.h"
#include "platform/db/DbMemDataSet.h"
#include "platform/db/DbText.h"
#include "tests/import/BareImport.h"

#include <cstdint>
#include <cstdlib>

namespace {
struct Fixture {
    DbMemDataSet set;
    BareImport import;
    Fixture()
    {
        const DbFieldType types[] = {DbFieldType::String, DbFieldType::Smallint, DbFieldType::Word,
                                     DbFieldType::Integer, DbFieldType::Largeint, DbFieldType::AutoInc,
                                     DbFieldType::Float,  DbFieldType::BCD,      DbFieldType::Date,
                                     DbFieldType::Time,   DbFieldType::DateTime, DbFieldType::Memo,
                                     DbFieldType::Blob,   DbFieldType::Bytes,    DbFieldType::Boolean,
                                     DbFieldType::Unknown};
        int n = 0;
        for (DbFieldType type : types)
            set.AddFieldDef(QStringLiteral("f%1").arg(n++), type);
        set.AddFieldDef(QStringLiteral("unsigned"), DbFieldType::Largeint).Unsigned = true;
        set.Open();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Built on the first input that gets here and kept for the life of the process, so whatever
    // one input sets is still there when the next one arrives.
    static Fixture *fixture = new Fixture;
    if (size == 0)
        return 0;
    const unsigned mode = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    // The run's formats, varied by the first byte.
    TZorbinFormats &formats = fixture->import.Formats();
    static const char *const dateFormats[] = {"dd/MM/yyyy", "MM/dd/yy", "yyyy-MM-dd", "d.M.yyyy"};
    formats.SetShortDateFormat(QString::fromLatin1(dateFormats[mode % 4]));
    // The separator shares the format's index but need not match the format: 1 pairs MM/dd/yy with
    // "-", and 2 pairs yyyy-MM-dd with ".".
    formats.SetDateSeparator(QLatin1Char("/-./"[mode % 4]));
    formats.SetDecimalSeparator(mode & 4 ? QLatin1Char(',') : QLatin1Char('.'));
    // Chosen apart from the decimal separator, so the two may coincide: mode 4 gives a comma for
    // both, mode 20 a decimal comma with a thousands dot.
    formats.SetThousandSeparator(mode & 8 ? QLatin1Char(' ') : mode & 16 ? QLatin1Char('.') : QLatin1Char(','));
    TDateTime value = 0;
    TryStrToDateTime(text, value, formats.Settings());

    TZorbinFieldFormats fieldFormats;
    TZorbinFieldFormat *ff = fieldFormats.Add();
    // Remainders by 5, 3 and 3 reach all 45 combinations of the three settings: mode 52 gives 2, 1
    // and 0.
    ff->CharCase = TZorbinCharCase(mode % 5);
    ff->CharSet = TZorbinCharSet((mode / 5) % 3);
    ff->QuoteAction = TQuoteAction((mode / 15) % 3);
    // Quotes, null text and search text are cut from the input so that they really occur in it:
    // "abcdef" gives "a", "ef", "bc" and "abc".
    ff->LeftQuote = text.left(1);
    ff->RightQuote = text.right(2);
    ff->NullValue = text.mid(1, 2);
    ff->DefaultValue = QStringLiteral("d");
    ff->Replacements().Add()->TextToFind = text.left(3);
    ff->Apply(text);

    DbMemDataSet &set = fixture->set;
    // The row is filled but not posted; the Cancel below drops it, so rows do not pile up from
    // input to input.
    set.Append();
    for (int i = 0; i < set.FieldCount(); ++i) {
        DbField *field = set.Field(i);
        bool written = false;
        try {
            written = fixture->import.SetFieldValue(field, text, false);
        } catch (const EZorbinConvertError &) {
        }
        // A refused text or a null field is a valid outcome; only a value reported as written is
        // held to the number check.
        if (written && !field->IsNull() && DbIsNumericFieldType(field->DataType()) && !DbIsNumberText(field->AsString()))
            std::abort();
    }
    set.Cancel();
    return 0;
}
