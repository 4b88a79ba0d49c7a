#pragma once

// Workbook streams built record by record, and loading them, for the workbook reader's tests.
#include "import/XLSFile.h"
#include "TestSourceDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tidewell::test::xls {

// Little-endian fields appended in order.
class Bytes
{
public:
    Bytes &u8(unsigned v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes &u16(unsigned v)
    {
        char b[2];
        qToLittleEndian(quint16(v), b);
        data.append(b, 2);
        return *this;
    }
    Bytes &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Bytes &f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
        return *this;
    }
    Bytes &raw(const QByteArray &b)
    {
        data.append(b);
        return *this;
    }
    // A BIFF8 string: character count (LengthBytes wide), option byte, characters.
    Bytes &str(const QString &text, int lengthBytes = 2)
    {
        const bool wide = std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 255; });
        lengthBytes == 1 ? u8(unsigned(text.size())) : u16(unsigned(text.size()));
        u8(wide ? 1 : 0);
        for (QChar c : text)
            wide ? u16(c.unicode()) : u8(c.unicode());
        return *this;
    }
    operator QByteArray() const { return data; }
    QByteArray data;
};

inline QByteArray Rec(quint16 id, const QByteArray &data = QByteArray())
{
    return Bytes().u16(id).u16(unsigned(data.size())).raw(data);
}
inline QByteArray Bof(unsigned type, unsigned version = 0x0600)
{
    return Rec(0x0809, Bytes().u16(version).u16(type).u16(0x0DBB).u16(0x07CC).u32(0).u32(6));
}
inline QByteArray Eof() { return Rec(0x000A); }
inline QByteArray Xf(unsigned format) { return Rec(0x00E0, Bytes().u16(0).u16(format).raw(QByteArray(16, 0))); }
inline QByteArray Format(unsigned index, const QString &text) { return Rec(0x041E, Bytes().u16(index).str(text)); }
inline QByteArray BoundSheet(const QString &name)
{
    return Rec(0x0085, Bytes().u32(0).u8(0).u8(0).str(name, 1));
}
inline QByteArray Sst(const QStringList &strings)
{
    Bytes b;
    b.u32(quint32(strings.size())).u32(quint32(strings.size()));
    for (const QString &s : strings)
        b.str(s);
    return Rec(0x00FC, b);
}
inline QByteArray DateMode(unsigned mode) { return Rec(0x0022, Bytes().u16(mode)); }
inline QByteArray Number(int r, int c, int xf, double v) { return Rec(0x0203, Bytes().u16(r).u16(c).u16(xf).f64(v)); }
inline QByteArray Rk(int r, int c, int xf, quint32 rk) { return Rec(0x027E, Bytes().u16(r).u16(c).u16(xf).u32(rk)); }
inline QByteArray LabelSst(int r, int c, int xf, quint32 i) { return Rec(0x00FD, Bytes().u16(r).u16(c).u16(xf).u32(i)); }
inline QByteArray Blank(int r, int c, int xf) { return Rec(0x0201, Bytes().u16(r).u16(c).u16(xf)); }
inline QByteArray BoolErr(int r, int c, unsigned value, bool error)
{
    return Rec(0x0205, Bytes().u16(r).u16(c).u16(0).u8(value).u8(error ? 1 : 0));
}
// A FORMULA record with the 8 result bytes and the tokens.
inline QByteArray Formula(int r, int c, int xf, const QByteArray &result, const QByteArray &tokens = QByteArray("\x1e\x01\x00", 3))
{
    return Rec(0x0006, Bytes().u16(r).u16(c).u16(xf).raw(result).u16(0).u32(0).u16(unsigned(tokens.size())).raw(tokens));
}
inline QByteArray NumberResult(double v) { return Bytes().f64(v); }
// The special result forms: 0 text, 1 boolean, 2 error, 3 empty text.
inline QByteArray SpecialResult(unsigned kind, unsigned value = 0)
{
    return Bytes().u8(kind).u8(0).u8(value).u8(0).u8(0).u8(0).u16(0xFFFF);
}
inline QByteArray StringRec(const QString &text) { return Rec(0x0207, Bytes().str(text)); }

// A workbook stream: globals with the XFs, FORMATs, the shared strings and one BOUNDSHEET per
// sheet, then the sheets' records.
struct Book {
    std::vector<unsigned> xfs{0};
    std::vector<std::pair<unsigned, QString>> formats;
    QStringList strings;
    QByteArray extraGlobals;
    std::vector<std::pair<QString, QByteArray>> sheets;

    QByteArray Stream() const
    {
        QByteArray s = Bof(0x0005) + extraGlobals;
        for (const auto &[index, text] : formats)
            s += Format(index, text);
        for (unsigned f : xfs)
            s += Xf(f);
        for (const auto &sheet : sheets)
            s += BoundSheet(sheet.first);
        if (!strings.isEmpty())
            s += Sst(strings);
        s += Eof();
        for (const auto &sheet : sheets)
            s += Bof(0x0010) + sheet.second + Eof();
        return s;
    }
};

// The path of a workbook made for the reader's tests and fuzz target.
inline QString Seed(const char *name)
{
    return QStringLiteral(TIDEWELL_SOURCE_DIR "/tests/fuzz/import/seeds/XLSFileFuzz/") + QLatin1String(name);
}

// Loads files and streams, keeping what it wrote in a temporary folder.
class Loader
{
public:
    // The file loaded, with the given formats when set.
    std::unique_ptr<XLSFile::TxlsFile> File(const QString &path, const TFormatSettings *settings = nullptr)
    {
        auto file = std::make_unique<XLSFile::TxlsFile>();
        if (settings)
            file->SetFormatSettings(*settings);
        file->SetFileName(path);
        file->Load();
        return file;
    }
    std::unique_ptr<XLSFile::TxlsFile> Stream(const QByteArray &stream, const TFormatSettings *settings = nullptr)
    {
        return File(Write(stream), settings);
    }
    // The message of what loading raises, with whether it is an ExlsFileError; nothing when it loads.
    std::optional<std::pair<QString, bool>> Failure(const QString &path)
    {
        try {
            File(path);
        } catch (const XLSFile::ExlsFileError &e) {
            return std::make_pair(e.Message(), true);
        } catch (const Exception &e) {
            return std::make_pair(e.Message(), false);
        }
        return std::nullopt;
    }
    std::optional<std::pair<QString, bool>> StreamFailure(const QByteArray &stream) { return Failure(Write(stream)); }
    QString Write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("book%1.xls").arg(m_count++));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_count = 0;
};

// Fixed formats, so that texts do not depend on the machine's locale.
inline TFormatSettings GermanFormats()
{
    TFormatSettings s = TFormatSettings::FromLocale(QLocale(QLocale::German, QLocale::Germany));
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.DateSeparator = QLatin1Char('.');
    s.LongTimeFormat = QStringLiteral("HH:mm:ss");
    s.TimeSeparator = QLatin1Char(':');
    return s;
}

} // namespace tidewell::test::xls
