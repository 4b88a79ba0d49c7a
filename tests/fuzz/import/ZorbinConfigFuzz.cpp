// Random settings files through LoadConfiguration. What a loaded component saves must load back to
// the same: saving, loading into a fresh component and saving again gives the same file.
#include "platform/ini/IniFile.h"
#include "tests/import/BareImport.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

namespace {
class ConfigImport : public BareImport
{
public:
    ConfigImport() { SetImportDestination(zidDataSet); }

    int GetColumnCount() const override { return 3; }
    QString GetColumnName(int Index) const override
    {
        static const char *const names[] = {"id", "Name", "price"};
        return Index >= 0 && Index < 3 ? QString::fromLatin1(names[Index]) : QString();
    }
};

QStringList Saved(ConfigImport &import)
{
    TMemIniFile ini{QString()};
    import.SaveConfiguration(ini);
    return ini.Lines();
}

// Map keys that an INI file cannot hold as keys (a section header, a comment) are left out of the
// comparison: the settings file has no quoting for them.
bool HasUnwritableMapKey(const ConfigImport &import)
{
    for (int i = 0; i < import.Map().Count(); ++i) {
        const QString name = import.Map().Names(i);
        if (name.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1Char(';')) || name.contains(QLatin1Char('\n')) ||
            name.contains(QLatin1Char('\r')))
            return true;
    }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = TMemIniFile::DecodeText(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    TMemIniFile ini{QString()};
    ini.SetLines(text.split(QLatin1Char('\n')));
    ConfigImport first;
    first.LoadConfiguration(ini);
    if (HasUnwritableMapKey(first))
        return 0;
    const QStringList once = Saved(first);

    TMemIniFile again{QString()};
    again.SetLines(once);
    ConfigImport second;
    second.LoadConfiguration(again);
    if (Saved(second) != once)
        std::abort();
    return 0;
}
