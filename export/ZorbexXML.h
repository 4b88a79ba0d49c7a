#pragma once

// The rows as an XML data packet: a declaration, then DATAPACKET with a METADATA block that
// describes the columns and a ROWDATA block with one empty ROW element per record, whose
// attributes carry the values. The import reads this format back.

#include "export/Zorbex.h"

#include <functional>
#include <vector>
#include <iconv.h>

class TXMLOptions : public TPersistent
{
    Q_GADGET
    TW_GADGET
    Q_PROPERTY(QString Version MEMBER Version)
    Q_PROPERTY(QString Encoding MEMBER Encoding)
    Q_PROPERTY(bool StandAlone MEMBER StandAlone)

public:
    QString Version = QStringLiteral("1.0");
    // The file's character encoding, a name iconv knows; empty: UTF-8, undeclared.
    QString Encoding;
    bool StandAlone = true;

    // Copies all three.
    void Assign(const TPersistent *Source) override;
};

// Writes XML text in the packet's encoding: a character the encoding lacks goes out as a
// character reference ("&#N;").
class TZorbexXMLWriter : public TZorbexWriter
{
public:
    // Raises when the owner's Encoding is a name iconv does not know.
    TZorbexXMLWriter(TZorbex *Owner, QIODevice *Stream);
    ~TZorbexXMLWriter() override;

    // S in the packet's encoding.
    QByteArray Convert(const QString &S);
    // Whether the encoding holds the character itself.
    bool CanEncode(char32_t Char);
    void WriteText(const QString &S);
    void WriteTextLn(const QString &S);

    // "</Name>".
    void WriteEndTag(const QString &Name);
    void WriteEndTagLn(const QString &Name);
    // "<Name Attributes/>".
    void WriteEmptyElement(const QString &Name, const QString &Attributes);
    void WriteEmptyElementLn(const QString &Name, const QString &Attributes);
    // "<Name Attributes>", or "<Name>" without attributes.
    void WriteStartTag(const QString &Name, const QString &Attributes);
    void WriteStartTagLn(const QString &Name, const QString &Attributes);

    // Raises unless Encoding (not empty) is a name iconv knows.
    static void CheckEncoding(const QString &Encoding);

private:
    iconv_t m_cd = iconv_t(-1);
};

class TZorbexXML : public TZorbexText
{
    Q_OBJECT
    Q_PROPERTY(TXMLOptions *Options READ Options WRITE SetOptions)
    Q_PROPERTY(TStringList *Captions READ Captions WRITE SetCaptions)
    Q_PROPERTY(TZorbexFormats *Formats READ Formats WRITE SetFormats)
    Q_PROPERTY(TStringList *UserFormats READ UserFormats WRITE SetUserFormats)

public:
    explicit TZorbexXML(QObject *Owner = nullptr);
    ~TZorbexXML() override;

    TXMLOptions *Options() const { return m_options.get(); }
    // Copies into the component's own options.
    void SetOptions(TXMLOptions *Value);

    // The element and attribute name of each column of the last run, as FIELD and ROW use it.
    const QStringList &FieldNames() const { return m_names; }

    // Names that XML holds for the columns Names: blanks around a name dropped, every character a
    // name cannot hold (or CanEncode refuses) as "_", "_" before a name that does not start with
    // a letter or "_", and "_2", "_3" ... after a name given already.
    static QStringList XmlNames(const QStringList &Names, const std::function<bool(char32_t)> &CanEncode);

    // An unknown Encoding is refused before any file is touched.
    void Execute() override;
    TZorbexWriterClass GetWriterClass() const override { return ZorbexWriterClass<TZorbexXMLWriter>(); }
    void BeginExport() override;
    void WriteCaptionRow() override;
    void GetColCaption(int Index, QString &Text) override;
    void BeforeExport() override;
    void GetDataRowText(bool Formatted, QString &Text) override;
    void WriteDataRow() override;
    void AfterExport() override;
    void EndExport() override;
    void GetColData(TZorbexCol &Cell, QString &Text) override;
    void GetSpecialChars(QString &Chars) override;
    // The four special characters as entity references; CR, LF and tab as character references
    // (attribute values keep them only so); other control characters U+FFFD.
    void ConvertText(const QString &Text, QString &Result) override;

private:
    TZorbexXMLWriter &XMLWriter() const;

    std::unique_ptr<TXMLOptions> m_options;
    QStringList m_names;
    // By column: its values are bytes (FieldType "bin.hex", the values hexadecimal digits).
    std::vector<bool> m_bytes;
    QString m_rowText;
    bool m_metadata = false;
    bool m_rowData = false;
    bool m_closed = false;
};
