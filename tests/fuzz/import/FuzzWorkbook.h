#pragma once

// A small workbook built record by record for the formula and map fuzz targets, loaded once:
// sheet "S" with a number, a text, a date, a blank, an error, a boolean and two formula cells
// (one with a cached error) in A1:D4, a defined name; sheet "T" with one number.
#include "import/XLSFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <unistd.h>

namespace fuzz {

inline QByteArray Le(quint64 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}
inline QByteArray Rec(quint16 id, const QByteArray &data) { return Le(id, 2) + Le(quint64(data.size()), 2) + data; }
inline QByteArray Bof(unsigned type) { return Rec(0x0809, Le(0x0600, 2) + Le(type, 2) + Le(0x0DBB, 2) + Le(0x07CC, 2) + Le(0, 4) + Le(6, 4)); }
inline QByteArray Eof() { return Rec(0x000A, QByteArray()); }
inline QByteArray Cell(int r, int c, int xf) { return Le(quint64(r), 2) + Le(quint64(c), 2) + Le(quint64(xf), 2); }
inline QByteArray Number(int r, int c, int xf, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    return Rec(0x0203, Cell(r, c, xf) + Le(bits, 8));
}
// A formula whose 8 result bytes are Result, with the tokens of =1.
inline QByteArray Formula(int r, int c, const QByteArray &Result)
{
    return Rec(0x0006, Cell(r, c, 0) + Result + Le(0, 2) + Le(0, 4) + Le(3, 2) + QByteArray("\x1e\x01\x00", 3));
}

inline XLSFile::TxlsFile &Workbook()
{
    static XLSFile::TxlsFile *file = [] {
        const QString sst = QStringLiteral("t");
        QByteArray globals = Bof(0x0005);
        globals += Rec(0x0018, Le(0, 2) + Le(0, 1) + Le(5, 1) + Le(0, 6) + Le(0, 4) + Le(0, 1) + "Total");
        globals += Rec(0x00E0, Le(0, 2) + Le(0, 2) + QByteArray(16, 0));
        globals += Rec(0x00E0, Le(0, 2) + Le(14, 2) + QByteArray(16, 0));
        globals += Rec(0x0085, Le(0, 4) + Le(0, 2) + Le(1, 1) + Le(0, 1) + "S");
        globals += Rec(0x0085, Le(0, 4) + Le(0, 2) + Le(1, 1) + Le(0, 1) + "T");
        globals += Rec(0x00FC, Le(1, 4) + Le(1, 4) + Le(1, 2) + Le(0, 1) + "t");
        globals += Eof();
        QByteArray sheet = Bof(0x0010);
        sheet += Number(0, 0, 0, 1) + Number(0, 1, 0, 2) + Formula(0, 2, Le(0x4024000000000000ull, 8));
        sheet += Rec(0x00FD, Cell(1, 0, 0) + Le(0, 4));
        sheet += Rec(0x0205, Cell(1, 1, 0) + Le(42, 1) + Le(1, 1));
        sheet += Number(2, 0, 1, 45352) + Rec(0x0205, Cell(2, 1, 0) + Le(1, 1) + Le(0, 1));
        sheet += Formula(2, 2, Le(2, 1) + Le(0, 1) + Le(7, 1) + Le(0, 3) + Le(0xFFFF, 2));
        sheet += Rec(0x0201, Cell(3, 0, 0)) + Formula(3, 3, Le(0, 8)) + Eof();
        const QByteArray other = Bof(0x0010) + Number(4, 4, 0, 5) + Eof();
        const QString path = QDir::temp().filePath(QStringLiteral("xls-fuzz-book-%1.xls").arg(getpid()));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(globals + sheet + other);
        f.close();
        auto *loaded = new XLSFile::TxlsFile;
        loaded->SetFileName(path);
        loaded->Load();
        QFile::remove(path);
        return loaded;
    }();
    return *file;
}

} // namespace fuzz
