#pragma once

#include "platform/Exception.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TStrings;

// A file that cannot be read or written.
class EIniFileError : public Exception
{
public:
    using Exception::Exception;
};

// An INI file held in memory, as the class library's in-memory INI file reads and writes it.
//
// Reading takes each line unchanged (nothing is trimmed). Empty lines and lines beginning with
// ';' are skipped; a line that begins with '[' and ends with ']' opens the section named between
// them; any other line belongs to the current section (lines before the first section are
// ignored) and is a key, '=' and a value: the key is the text before the first '='. A line
// without '=' is kept as it stands but holds no key. Section names and keys are compared without
// regard to case; a section met twice is one section, and of two equal keys the first counts.
//
// Writing (UpdateFile) puts every section, in the order in which it was first met or created,
// as "[name]", its lines in order and one empty line; a new key is appended to its section, a new
// section at the end. The file is written as UTF-8 with CR LF line ends, through a temporary
// file that replaces it only when complete.
class TMemIniFile
{
public:
    // Turns a file's bytes into text.
    using TTextDecoder = std::function<QString(const QByteArray &Bytes)>;

    // Reads FileName; a file that does not exist gives an empty INI file (the first UpdateFile
    // creates it). A file that exists but cannot be read raises EIniFileError. The bytes are
    // read as UTF-8 when they are valid UTF-8, else as Windows-1252.
    explicit TMemIniFile(const QString &FileName);
    virtual ~TMemIniFile();
    TMemIniFile(const TMemIniFile &) = delete;
    TMemIniFile &operator=(const TMemIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    // Default when the section or key is missing.
    virtual QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const;
    virtual void WriteString(const QString &Section, const QString &Ident, const QString &Value);
    // Decimal, or hexadecimal after "$" or "0x"; Default when missing or not a number.
    int ReadInteger(const QString &Section, const QString &Ident, int Default) const;
    void WriteInteger(const QString &Section, const QString &Ident, int Value);
    // A number other than 0 is True; Default when missing or not a number. Written as 1 or 0.
    bool ReadBool(const QString &Section, const QString &Ident, bool Default) const;
    void WriteBool(const QString &Section, const QString &Ident, bool Value);

    bool SectionExists(const QString &Section) const;
    bool ValueExists(const QString &Section, const QString &Ident) const;
    // Replaces Strings' lines with the section names, in file order.
    void ReadSections(TStrings &Strings) const;
    // Replaces Strings' lines with the keys of a section, in order.
    void ReadSection(const QString &Section, TStrings &Strings) const;
    // Replaces Strings' lines with the key=value lines of a section, in order.
    virtual void ReadSectionValues(const QString &Section, TStrings &Strings) const;
    virtual void EraseSection(const QString &Section);
    void DeleteKey(const QString &Section, const QString &Ident);
    // Empties the contents in memory; the file is untouched until UpdateFile.
    void Clear();

    // The whole contents as the lines UpdateFile writes; SetLines replaces the contents by
    // reading lines with the rules above.
    QStringList Lines() const;
    void SetLines(const QStringList &Lines);

    // Writes the contents to FileName; raises EIniFileError when the file cannot be written.
    void UpdateFile() const;

    // Reads text as UTF-8 when it is valid UTF-8, else by the Windows code page of that name
    // (Windows-1252 when the name is unknown here).
    static QString DecodeText(const QByteArray &Bytes, const char *CodePage = "windows-1252");

protected:
    // Reads FileName with Decoder instead of DecodeText.
    TMemIniFile(const QString &FileName, const TTextDecoder &Decoder);

private:
    struct IniLine {
        QString key;   // the text before the first '='
        QString value; // the text after it
        bool raw;      // a line without '=': key holds the whole line
    };
    struct IniSection {
        QString name;
        std::vector<IniLine> lines;
        QHash<QString, int> index; // folded key -> its first line
        void reindex();
        int find(const QString &ident) const;
    };

    void load(const TTextDecoder &Decoder);
    const IniSection *findSection(const QString &name) const;
    IniSection *findSection(const QString &name);
    IniSection &sectionFor(const QString &name);
    void reindex();

    QString m_fileName;
    std::vector<IniSection> m_sections;
    QHash<QString, int> m_index; // folded section name -> position
};
