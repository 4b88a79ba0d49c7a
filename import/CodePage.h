#pragma once

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <string>

class QStringDecoder;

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
    // Every byte alone is one character: a set with lead bytes (Shift_JIS, GB18030) is no page
    // of this kind and is decoded otherwise.
    bool IsSingleByte() const { return m_singleByte; }

private:
    explicit TCodePage(const char *Name);

    std::string m_name;
    char16_t m_chars[256];
    bool m_singleByte = true;
};

// Decodes the bytes of one character set a piece at a time, each piece whole (a line, a field):
// UTF-8 and the sets of more than one byte a character through Qt, a single-byte page by its
// table. Bad tells of bytes that are no text in the set; they read as U+FFFD.
class TTextDecoder
{
public:
    // Name: a character set QStringDecoder knows; for any other IsValid is false.
    explicit TTextDecoder(const QString &Name);
    ~TTextDecoder();
    TTextDecoder(const TTextDecoder &) = delete;
    TTextDecoder &operator=(const TTextDecoder &) = delete;

    bool IsValid() const { return m_valid; }
    const QString &Name() const { return m_name; }
    QString Decode(QByteArrayView Bytes, bool &Bad);

private:
    QString m_name;
    bool m_valid = false;
    bool m_utf8 = false;
    const TCodePage *m_page = nullptr;
    std::unique_ptr<QStringDecoder> m_decoder;
};
