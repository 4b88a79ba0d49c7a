/*
 * Writes registry keys as script text. ExportRegistryKeyToStream opens a registry object of its
 * own and passes it to ExportRegistryKey, which writes the header into an empty stream and starts
 * exportKey, the recursive part. The recursion shares one registry object and moves its current
 * key, so every level puts back the key it found.
 */
#include "shell/RegExport.h"

#include <QIODevice>

namespace {

constexpr char kHeader[] = "REGEDIT4";
constexpr char kEol[] = "\r\n";

void writeText(QIODevice *Stream, const QString &Text)
{
    const QByteArray bytes = Text.toUtf8();
    // The count is compared in UTF-8 bytes; a short write raises the exception too, and what was
    // already written stays in the stream.
    if (Stream->write(bytes) != bytes.size())
        throw Exception(Stream->errorString().isEmpty() ? QStringLiteral("Cannot write the registry script")
                                                        : Stream->errorString());
}

QString absoluteKey(const QString &Key)
{
    return Key.startsWith(QLatin1Char('\\')) ? Key : QLatin1Char('\\') + Key;
}

void exportKey(Registry &Reg, QIODevice *Stream, const QString &Key, bool Recursive, const QStringList &SkipValues)
{
    const bool hadKey = Reg.hasCurrentKey();
    const QString saved = Reg.currentPath();
    // Whatever happens below, the caller finds its key open again.
    struct Restore {
        // The destructor also runs on the early return and when a write raises. It reads path by
        // reference, so saved has to be declared before restore.
        Registry &reg;
        bool hadKey;
        const QString &path;
        ~Restore()
        {
            if (hadKey)
                reg.openKey(path, false);
            else
                reg.closeKey();
        }
    } restore{Reg, hadKey, saved};

    if (!Reg.openKey(Key, false))
        return;
    QString path = Reg.currentPath();
    // The separator is added again below; without this step the section would have two. Software\A
    // under HKEY_CURRENT_USER gives [HKEY_CURRENT_USER\Software\A], the root itself
    // [HKEY_CURRENT_USER].
    if (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    QString section = QLatin1String(kEol) + QLatin1Char('[') + RootKeyName(Reg.rootKey());
    if (!path.isEmpty())
        section += QLatin1Char('\\') + path;
    writeText(Stream, section + QLatin1Char(']') + QLatin1String(kEol));
    // Values go out before the subkeys, because a value line belongs to the section header last
    // written.
    for (const QString &name : Reg.getValueNames()) {
        if (SkipValues.contains(name, Qt::CaseInsensitive))
            continue;
        writeText(Stream, RegistryScriptString(name) + QLatin1Char('=') + RegistryValueToText(Reg, name) +
                              QLatin1String(kEol));
    }
    if (Recursive) {
        for (const QString &sub : Reg.getKeyNames()) {
            // Each step restores the open key, so the next name is relative to it again.
            exportKey(Reg, Stream, sub, true, SkipValues);
        }
    }
}

} // namespace

QString RootKeyName(RegistryRoot RootKey)
{
    switch (RootKey) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    }
    return QString();
}

QString RegistryScriptString(const QString &Value)
{
    QString text = Value;
    // Backslashes are doubled first; later, the ones added for quotes and line ends would be
    // doubled as well. The text C:\x "y" becomes "C:\\x \"y\"".
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString RegistryValueToText(const Registry &Reg, const QString &Name)
{
    if (!Reg.valueExists(Name))
        return QString();
    switch (Reg.getDataType(Name)) {
    case RegDataType::String:
        return RegistryScriptString(Reg.readString(Name));
    case RegDataType::Integer:
        // Upper case is applied to the digits alone: 255 gives dword:000000FF, and -1, through the
        // unsigned cast, dword:FFFFFFFF.
        return QStringLiteral("dword:") + QStringLiteral("%1").arg(quint32(Reg.readInteger(Name)), 8, 16, QLatin1Char('0')).toUpper();
    case RegDataType::Binary: {
        const QByteArray data = Reg.readBinaryData(Name);
        QStringList bytes;
        bytes.reserve(data.size());
        // Where char is signed, the cast keeps bytes from 128 up from counting as negative: the
        // bytes 1 and 255 give hex:01,FF.
        for (const char c : data)
            bytes << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0')).toUpper();
        return QStringLiteral("hex:") + bytes.join(QLatin1Char(','));
    }
    case RegDataType::Unknown:
        break;
    }
    return QStringLiteral("\"\"");
}

void ExportRegistryKey(Registry &Reg, QIODevice *Stream, const QString &Key, bool Recursive,
                       const QStringList &SkipValues)
{
    if (!Stream)
        return;
    // Testing the size lets several exports into one stream share a single header.
    if (Stream->size() == 0)
        writeText(Stream, QLatin1String(kHeader) + QLatin1String(kEol));
    exportKey(Reg, Stream, Key, Recursive, SkipValues);
}

void ExportRegistryKeyToStream(QIODevice *Stream, RegistryRoot RootKey, const QString &Key, bool Recursive,
                               const QStringList &SkipValues)
{
    if (!Stream)
        return;
    Registry reg(RootKey);
    ExportRegistryKey(reg, Stream, absoluteKey(Key), Recursive, SkipValues);
}
