#pragma once

#include "import/Zorbin2.h"
#include "platform/Exception.h"
#include "platform/classes/Classes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>
#include <memory>
#include <string>
#include <vector>

// XML data packets: a small parser of its own for what such packets need (a declaration,
// elements with attributes, no text content), and the import component that reads them.
//
// A packet is a DATAPACKET element whose METADATA > FIELDS part lists the columns (one element
// each, named by its attribute "attrname" or "FieldName") and whose ROWDATA part holds one
// element per record, the values being attributes named like the columns.

// A file that is no such XML text: the message says what and where.
class EXMLError : public Exception
{
public:
    using Exception::Exception;
};

class TXMLTagList;

// One element: its name, its attributes (name=value pairs; lookups ignore case) and its children.
// A packet's rows are most of its tree, so a tag is kept small: its attributes are one block of
// UTF-8 text, its name is shared with the other tags of that name, and a tag without children
// holds no list for them.
class TXMLTag
{
public:
    // A tag in List (nullptr: a detached tag).
    explicit TXMLTag(TXMLTagList *List = nullptr);
    ~TXMLTag();
    TXMLTag(const TXMLTag &) = delete;
    TXMLTag &operator=(const TXMLTag &) = delete;

    QString Name;
    // The attributes as lines name=value, in order.
    TStringList Attributes() const;
    int AttributeCount() const;
    // The value of an attribute (name without regard to case), empty when it has none.
    QString Attribute(const QString &Name) const;
    // Whether the tag has the attribute (an empty value counts), and its value.
    bool FindAttribute(const QString &Name, QString &Value) const;
    // Replaces the attributes by these, already in the form of AttributeData: each name and
    // value in UTF-8 followed by a zero byte.
    void SetAttributeData(QByteArray Data);
    const QByteArray &AttributeData() const { return m_attributes; }
    TXMLTagList &Children();
    const TXMLTagList &Children() const;
    TXMLTagList *List() const { return m_list; }
    // The owner of the list the tag stands in; nullptr at the top level or for a detached tag.
    TXMLTag *Parent() const;

private:
    friend class TXMLTagList;
    QByteArray m_attributes;
    std::unique_ptr<TXMLTagList> m_children;
    TXMLTagList *m_list;
};

// The elements of one level, owned. Freeing a list frees its whole tree without recursion, so
// that no depth of nesting exhausts the stack.
class TXMLTagList
{
public:
    explicit TXMLTagList(TXMLTag *Owner = nullptr) : m_owner(Owner) {}
    ~TXMLTagList();
    TXMLTagList(const TXMLTagList &) = delete;
    TXMLTagList &operator=(const TXMLTagList &) = delete;

    TXMLTag *Owner() const { return m_owner; }
    int Count() const { return int(m_items.size()); }
    TXMLTag *Items(int Index) const { return const_cast<TXMLTag *>(&m_items.at(size_t(Index))); }
    TXMLTag *operator[](int Index) const { return Items(Index); }
    // A new last tag.
    TXMLTag *Add();
    void Clear();

private:
    TXMLTag *m_owner;
    // Tags stand where they were made (a deque never moves them) with no allocation of their own.
    std::deque<TXMLTag> m_items;
};

// The parser. The text is decoded by the declaration's encoding (UTF-8 when it names none) and
// read in blocks as the scan goes, so neither mode holds the file in memory. Messages give the
// line and column in the file (columns count characters from 1; CR LF, LF and a lone CR end a
// line). A tag's text, attributes included, is at most MaxTagBytes in UTF-8.
class TXMLFile
{
public:
    // Elements nest at most this deep.
    static constexpr int MaxDepth = 256;
    static constexpr qint64 MaxTagBytes = qint64(64) << 20;

    TXMLFile();
    ~TXMLFile();
    TXMLFile(const TXMLFile &) = delete;
    TXMLFile &operator=(const TXMLFile &) = delete;

    const QString &FileName() const { return m_fileName; }
    void SetFileName(const QString &Value) { m_fileName = Value; }

    // Opens FileName for reading from its start; EXMLError when it has no name, does not exist
    // or cannot be read.
    void Open();
    void Close();
    // Opens, parses the whole text into Root and Tags, and closes. With StopAfterFields the scan
    // ends after the end tag of the FIELDS element.
    void Load(bool StopAfterFields);
    // Parses on from the current position to the end of the next tag and gives that start tag
    // as a detached element; nullptr for an end tag or at the end of the text.
    std::unique_ptr<TXMLTag> NextElement();
    // Empties Root and Tags.
    void Clear();

    // The children of the last FIELDS element under a top-level DATAPACKET > METADATA, and of
    // the last ROWDATA under a top-level DATAPACKET (names without regard to case); nullptr
    // when there is none, and the counts 0.
    TXMLTagList *FieldList() const;
    int FieldCount() const;
    TXMLTagList *RowList() const;
    int RowCount() const;

    // The declaration's attributes.
    TXMLTag &Root() { return m_root; }
    // The top-level elements.
    TXMLTagList &Tags() { return m_tags; }
    // Set before Open, after Close and when the scan reached the end of the text.
    bool Eof() const { return m_eof; }
    bool Loaded() const { return m_loaded; }

public:
    // A place in the file: line and column from 1.
    struct Location {
        qint64 Line = 1;
        qint64 Column = 1;
    };

private:
    class Reader;
    enum class Mode { Tree, TreeUntilFields, Detached };
    struct TagResult;

    std::unique_ptr<TXMLTag> Scan(Mode ScanMode);
    void ProcessDeclaration(const std::string &Text, Location Start);
    TagResult ProcessTag(const std::string &Text, Location Start, Mode ScanMode);
    // The tag name of those bytes, shared with the earlier tags of that name.
    QString SharedName(const char *Bytes, qsizetype Size);

    QString m_fileName;
    std::unique_ptr<Reader> m_reader;
    qint64 m_position = 0; // characters consumed
    Location m_next;       // where the next character stands
    bool m_afterCR = false;
    QHash<QByteArray, QString> m_names;
    bool m_eof = true;
    bool m_loaded = false;
    TXMLTag m_root;
    TXMLTagList m_tags;
    TXMLTag *m_open = nullptr;
    int m_depth = 0;
};

// The column name a FIELDS element gives: its attribute "attrname", else "FieldName". False when
// it has neither.
bool XMLFieldName(const TXMLTag &Field, QString &Name);
// When FileName is an XML document whose root element is not DATAPACKET: a message that says so,
// naming the root and what it holds, and what a data packet is; empty for a packet, and for a
// file that is no XML up to its root (the packet parser says what is wrong there).
QString XMLNotPacketMessage(const QString &FileName);
// Xml.Load(StopAfterFields), where an ordinary XML document, which fails the packet's rules
// somewhere inside, is refused as no packet at all (EXMLError with XMLNotPacketMessage).
void LoadXMLPacket(TXMLFile &Xml, bool StopAfterFields);

// The type a FIELDS element gives its column ("fieldtype" or "FieldType"), lower case; empty when
// it names none.
QString XMLFieldType(const TXMLTag &Field);
// The exact form (TZorbinValueKind::Exact) of a value of a typed packet field: numbers, booleans,
// and dates and times written as packets write them ("20240115", "20240115T10:20:30000",
// "10:20:30500") or in ISO 8601. False for a string field and for a value that is not of its type.
bool XMLExactValue(const QString &FieldType, const QString &Value, QString &Exact);

// The import component for XML data packets. Map source parts are attribute names of the row
// elements. Whole document (the default): the file is parsed first, and every child of ROWDATA
// is a row; WriteOnFly: the rows are read while importing, and every element named ROW is a row
// wherever it stands. A value is the attribute's text as it stands, blanks included; a value of
// a typed field (a number, date, time or boolean in FIELDS) goes in as that value, and such a
// field without a value as none; a value of a binary field ("bin.hex": hexadecimal digits, two a
// byte) goes in as its bytes, the empty value as no bytes.
class TZorbin2XML : public TZorbin2
{
    Q_OBJECT
public:
    explicit TZorbin2XML(QObject *Owner = nullptr);
    ~TZorbin2XML() override;

    bool WriteOnFly() const { return m_writeOnFly; }
    void SetWriteOnFly(bool Value) { m_writeOnFly = Value; }

    // The base's settings and the section XML_OPTIONS (SkipLines, WriteOnFly).
    void LoadConfiguration(TMemIniFile &Ini) override;
    void SaveConfiguration(TMemIniFile &Ini) override;

protected:
    void StartImport() override;
    void OpenSource() override;
    bool HasMoreRows() override;
    bool SkipRow() override;
    void FillRow() override;
    void NextRow() override;
    void CloseSource() override;
    void FinishImport() override;

private:
    // The packet's field types by name, read from FIELDS.
    void ReadFieldTypes(const TXMLTagList *Fields);
    void AddFieldType(const TXMLTag &Field);

    bool m_writeOnFly = false;
    QHash<QString, QString> m_fieldTypes;
    // Per column of Row: the type of its source field.
    std::vector<QString> m_columnTypes;
    std::unique_ptr<TXMLFile> m_xml;
    std::unique_ptr<TXMLTag> m_flyRow;
    TXMLTagList *m_rows = nullptr;
    int m_rowIndex = 0;
};
