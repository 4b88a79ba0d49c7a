// The query builder's stored diagram: the SQL text, the boxes' places and sizes and the links'
// points, in an INI file or under a registry key.
#include "visual/querybuilder/QBStorage.h"

#include "platform/classes/Classes.h"
#include "platform/ini/IniFile.h"
#include "visual/querybuilder/QBUtils.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QMap>
#include <QRegularExpression>

// Copies storage settings between objects, and moves a diagram between the work area and a store
// through two matching save and load pairs. Both pairs use the same box keys, link keys and point
// numbers, so a change to one of these must be made on the saving and the loading side alike.
// Apart from setting the SQL, loading adds no boxes or links: it walks those the work area holds
// after that step and gives each its stored place. Exceptions raised while a store is read or
// written end in a false result.
void TQBStorage::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBStorage *>(Source);
    if (!other) {
        TPersistent::Assign(Source);
        return;
    }
    StorageType = other->StorageType;
    RegistryRoot = other->RegistryRoot;
    RegistryPath = other->RegistryPath;
    IniFileName = other->IniFileName;
    IncludeSQL = other->IncludeSQL;
}

namespace {
const QString DiagramSection = QStringLiteral("Diagram properties");
// The position in this list is the Key that BoxValue and SetBoxValue switch on, so the order here
// and the cases there must change together.
const char *const BoxKeys[] = {"Left", "Top", "Height", "Width"};

// A box is stored under its name, which is unique on the work area; two boxes of one table thus
// keep two places. A link is stored under its boxes' names and its lines.
QString LinkKey(const TQBLink *Link)
{
    // Line ID of box Orders linked to line OrderID of box Items gives Orders_ID-Items_OrderID.
    // Swapping the two ends gives another key.
    return Link->Line1()->Table()->GetName() + QLatin1Char('_') + Link->Line1()->Name() + QLatin1Char('-') +
           Link->Line2()->Table()->GetName() + QLatin1Char('_') + Link->Line2()->Name();
}

int BoxValue(const TQBTable *Box, int Key)
{
    switch (Key) {
    case 0:
        return Box->Left();
    case 1:
        return Box->Top();
    case 2:
        return Box->Height();
    default:
        return Box->Width();
    }
}

void SetBoxValue(TQBTable *Box, int Key, int Value)
{
    switch (Key) {
    case 0:
        Box->SetLeft(Value);
        break;
    case 1:
        Box->SetTop(Value);
        break;
    case 2:
        Box->SetHeight(Value);
        break;
    default:
        Box->SetWidth(Value);
        break;
    }
}

// The number after Prefix in Name (PointX12 gives 12); -1 when Name is not Prefix and digits.
int NumberAfter(const QString &Name, const QString &Prefix)
{
    if (!Name.startsWith(Prefix, Qt::CaseInsensitive) || Name.size() == Prefix.size())
        return -1;
    bool ok = false;
    const int n = Name.mid(Prefix.size()).toInt(&ok);
    // toInt also accepts a sign and blanks around the number, so +1 would pass without this check.
    // A number too large for int clears ok and gives -1 too.
    for (QChar c : Name.mid(Prefix.size()))
        if (!c.isDigit())
            return -1;
    return ok ? n : -1;
}

// Ends the builder's update however the load ends.
struct TUpdateScope {
    TCustomQueryBuilder *Builder;
    explicit TUpdateScope(TCustomQueryBuilder *B) : Builder(B) { Builder->BeginUpdate(); }
    ~TUpdateScope() { Builder->EndUpdate(); }
};
} // namespace

bool TCustomQueryBuilder::SaveToIniFile(const QString &FileName, bool IncludeSQL)
{
    try {
        TMemIniFile ini(FileName);
        // Erased even without IncludeSQL, so that the SQL of an earlier save does not stay beside
        // a newer layout.
        ini.EraseSection(DiagramSection);
        // The encoding keeps a text of several lines on one INI line: a, line feed, b is stored as
        // ""a"#10"b"", with the control character written as its code.
        if (IncludeSQL)
            ini.WriteString(DiagramSection, QStringLiteral("SQL"),
                            EncodeSQLText(GetSQL(), QLatin1Char('"'), QLatin1Char('#')));
        for (const TQBTable *box : m_workArea->Tables()) {
            ini.EraseSection(box->GetName());
            for (int k = 0; k < 4; ++k)
                ini.WriteInteger(box->GetName(), QLatin1String(BoxKeys[k]), BoxValue(box, k));
        }
        for (const TQBLink *link : m_workArea->Links()) {
            const QString section = LinkKey(link);
            // Without this, a link that went from five points to three would keep PointX3 and
            // PointX4, and the next load would take them as points.
            ini.EraseSection(section);
            const QList<QPoint> &points = link->Points();
            for (int n = 0; n < points.size(); ++n) {
                ini.WriteInteger(section, QStringLiteral("PointX%1").arg(n), points.at(n).x());
                ini.WriteInteger(section, QStringLiteral("PointY%1").arg(n), points.at(n).y());
            }
        }
        // Until here the changes are only in memory, so an exception further up leaves the file as
        // it was.
        ini.UpdateFile();
        return true;
    } catch (...) {
        return false;
    }
}

bool TCustomQueryBuilder::LoadFromIniFile(const QString &FileName, bool IncludeSQL)
{
    // Stands outside the try block, so the update is ended on the error path as well as on
    // success.
    const TUpdateScope update(this);
    try {
        TMemIniFile ini(FileName);
        if (IncludeSQL) {
            QString value = ini.ReadString(DiagramSection, QStringLiteral("SQL"), QString());
            // The stored value is the encoded text in one more pair of quotes.
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            // Set before the loops below, so that the places go to the boxes and links that are
            // there after the SQL has changed. A missing key reads as an empty text, which is set
            // too.
            SetSQL(DecodeSQLText(value, QLatin1Char('"'), QLatin1Char('#')));
        }
        for (TQBTable *box : m_workArea->Tables()) {
            // A diagram stored by table name names its box by the table.
            const QString section = ini.SectionExists(box->GetName()) ? box->GetName() : box->TableName();
            for (int k = 0; k < 4; ++k) {
                // -1 stands for a missing key. Negative values are skipped, so the box keeps what
                // it has for that side.
                const int value = ini.ReadInteger(section, QLatin1String(BoxKeys[k]), -1);
                if (value >= 0)
                    SetBoxValue(box, k, value);
            }
        }
        for (TQBLink *link : m_workArea->Links()) {
            const QString section = ini.SectionExists(LinkKey(link)) ? LinkKey(link) : link->LinkName();
            TStringList keys;
            ini.ReadSection(section, keys);
            // The map sorts by number: PointX10 comes after PointX2, where sorting by name would
            // put it before. Gaps close up, so points 0, 2 and 5 make a line of three.
            QMap<int, QPoint> points;
            for (int i = 0; i < keys.Count(); ++i) {
                const int n = NumberAfter(keys[i], QStringLiteral("PointX"));
                if (n < 0)
                    continue;
                const int x = ini.ReadInteger(section, keys[i], -1);
                const int y = ini.ReadInteger(section, QStringLiteral("PointY%1").arg(n), -1);
                if (x >= 0 && y >= 0)
                    points.insert(n, QPoint(x, y));
            }
            // A line needs two ends; with fewer complete points the link keeps its present course.
            if (points.size() >= 2)
                link->SetPoints(points.values());
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TCustomQueryBuilder::SaveToRegistry(RegistryRoot RootKey, const QString &Path, bool IncludeSQL)
{
    try {
        Registry reg(RootKey);
        // Deleting the key first keeps an earlier SQL value from surviving a save without
        // IncludeSQL.
        if (reg.keyExists(Path))
            reg.deleteKey(Path);
        if (IncludeSQL) {
            if (!reg.openKey(Path, true))
                return false;
            reg.writeBinaryData(QStringLiteral("SQL"), GetSQL().toUtf8());
            reg.closeKey();
        }
        for (const TQBTable *box : m_workArea->Tables()) {
            if (!reg.openKey(Path + QStringLiteral("\\Tables\\") + box->GetName(), true))
                return false;
            for (int k = 0; k < 4; ++k)
                reg.writeInteger(QLatin1String(BoxKeys[k]), BoxValue(box, k));
            reg.closeKey();
        }
        for (const TQBLink *link : m_workArea->Links()) {
            const QList<QPoint> &points = link->Points();
            for (int n = 0; n < points.size(); ++n) {
                if (!reg.openKey(Path + QStringLiteral("\\Links\\") + LinkKey(link) + QStringLiteral("\\Point%1").arg(n),
                                 true))
                    return false;
                reg.writeInteger(QStringLiteral("PointX"), points.at(n).x());
                reg.writeInteger(QStringLiteral("PointY"), points.at(n).y());
                reg.closeKey();
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool TCustomQueryBuilder::LoadFromRegistry(RegistryRoot RootKey, const QString &Path, bool IncludeSQL)
{
    const TUpdateScope update(this);
    try {
        Registry reg(RootKey);
        // A key that is missing or cannot be opened counts as nothing stored: the diagram stays as
        // it is and the result is still true.
        if (!reg.keyExists(Path) || !reg.openKey(Path, false))
            return true;
        if (IncludeSQL && reg.valueExists(QStringLiteral("SQL"))) {
            // SaveToRegistry writes UTF-8 bytes, but a value stored as a string is read as well,
            // so the type decides how to read it.
            const QString sql = reg.getDataType(QStringLiteral("SQL")) == RegDataType::String
                                    ? reg.readString(QStringLiteral("SQL"))
                                    : QString::fromUtf8(reg.readBinaryData(QStringLiteral("SQL")));
            // The key is closed before SetSQL runs, so it is not held open during that work. The
            // closeKey below serves the path on which no SQL was read.
            reg.closeKey();
            SetSQL(sql);
        }
        reg.closeKey();
        for (TQBTable *box : m_workArea->Tables()) {
            QString key = Path + QStringLiteral("\\Tables\\") + box->GetName();
            if (!reg.keyExists(key))
                key = Path + QStringLiteral("\\Tables\\") + box->TableName();
            if (!reg.openKey(key, false))
                continue;
            // A missing value comes back empty and leaves that side alone. Unlike in the INI file,
            // a stored negative value is applied.
            for (int k = 0; k < 4; ++k)
                if (const std::optional<qint32> value = reg.tryReadInteger(QLatin1String(BoxKeys[k])))
                    SetBoxValue(box, k, *value);
            reg.closeKey();
        }
        for (TQBLink *link : m_workArea->Links()) {
            QString key = Path + QStringLiteral("\\Links\\") + LinkKey(link);
            if (!reg.keyExists(key))
                key = Path + QStringLiteral("\\Links\\") + link->LinkName();
            if (!reg.openKey(key, false))
                continue;
            // Sorted by the number in the name, so that Point10 follows Point2 whatever order the
            // registry lists the subkeys in.
            QMap<int, QString> subkeys;
            for (const QString &name : reg.getKeyNames())
                if (const int n = NumberAfter(name, QStringLiteral("Point")); n >= 0)
                    subkeys.insert(n, name);
            // The names are collected by now; the loop below opens each point by its full path,
            // one key at a time.
            reg.closeKey();
            QList<QPoint> points;
            for (const QString &name : subkeys) {
                if (!reg.openKey(key + QLatin1Char('\\') + name, false))
                    continue;
                const std::optional<qint32> x = reg.tryReadInteger(QStringLiteral("PointX"));
                const std::optional<qint32> y = reg.tryReadInteger(QStringLiteral("PointY"));
                reg.closeKey();
                if (x && y)
                    points.append(QPoint(*x, *y));
            }
            if (points.size() >= 2)
                link->SetPoints(points);
        }
        return true;
    } catch (...) {
        return false;
    }
}
