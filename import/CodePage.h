#pragma once

#include <QByteArrayView>
#include <QString>
#include <string>

// A single-byte code page: every byte stands for one character. Text files and dBASE tables from
// 8-bit writers are read through one.
class TCodePage
{
public:
    // By a name that QStringDecoder knows ("windows-1252", "IBM850"); windows-1252 for a name it
    // does not know. The pages live as long as the program.
    static const TCodePage &ByName(const char *Name);

    QString Decode(QByteArrayView Bytes) const;
    const char *Name() const { return m_name.c_str(); }

private:
    explicit TCodePage(const char *Name);

    std::string m_name;
    char16_t m_chars[256];
};
