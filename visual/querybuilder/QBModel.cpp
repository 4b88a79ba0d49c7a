/*
 * Holds a query as nested collections of tables, fields, joins and function arguments, and writes
 * them out as SQL. Items find their context by going from their collection to its owner. The table
 * list keeps the shared state: tables by alias and name, joins by target, counts of field aliases
 * and the order of the select list. Constructors, setters and destructors keep these in step, so
 * names have to change through the setters. GetSQL starts from tables that no join targets and
 * follows joins outwards, while quoting, keyword style and the ORDER BY lines come from the parser
 * when one is set.
 */
#include "visual/querybuilder/QBModel.h"

#include "visual/querybuilder/QBParser.h"
#include "visual/querybuilder/QBUtils.h"

#include "platform/db/DbText.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <queue>

namespace {
const QString CRLF = QStringLiteral("\r\n");

// The first of several items under one key, in collection order.
template <class Item>
Item *FirstInOrder(const std::vector<Item *> *items)
{
    if (!items || items->empty())
        return nullptr;
    if (items->size() == 1)
        return items->front();
    // A bucket is in the order in which items took the key, not in collection order. If item 2 had
    // the name first and item 0 took it later, the bucket is {2, 0} and item 0 is the answer.
    return *std::min_element(items->begin(), items->end(),
                             [](const Item *a, const Item *b) { return a->Index() < b->Index(); });
}

template <class Item>
void IndexAdd(QHash<QString, std::vector<Item *>> &index, const QString &key, Item *item)
{
    index[key].push_back(item);
}

template <class Item>
void IndexRemove(QHash<QString, std::vector<Item *>> &index, const QString &key, Item *item)
{
    const auto it = index.find(key);
    if (it == index.end())
        return;
    std::vector<Item *> &items = it.value();
    const auto at = std::find(items.rbegin(), items.rend(), item);
    // A reverse iterator's base() lies one past the element it names, so it is stepped on once
    // before erase gets the forward iterator.
    if (at != items.rend())
        items.erase(std::next(at).base());
    // Empty buckets go, so that finding a key in an index means at least one item has it;
    // IsJoinTarget relies on this.
    if (items.empty())
        index.erase(it);
}

template <class Item>
void IndexMove(QHash<QString, std::vector<Item *>> &index, const QString &from, const QString &to, Item *item)
{
    IndexRemove(index, from, item);
    IndexAdd(index, to, item);
}

// A float as the server reads it back: the shortest digits that give the same value, '.' as the
// decimal mark whatever the locale.
template <class Float>
QString FloatLiteral(Float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no closing zero, so the length comes from the end pointer. The shortest form
    // of a double fits well within 64 characters.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString TimeText(const QTime &time)
{
    // Milliseconds appear only when there are some: 08:05:00, but 08:05:00.250.
    return time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

quint64 NextJoinSerial()
{
    // One counter serves all queries, starting at 1. The numbers are compared for order and need
    // not be consecutive within a query.
    static quint64 serial = 0;
    return ++serial;
}
} // namespace

QVariant QBNull()
{
    // A database null is a valid variant that holds a nullptr. A default-made QVariant is
    // something else: QBIsNull is false for it, and ValueText writes a named parameter instead of
    // NULL.
    return QVariant::fromValue(nullptr);
}

bool QBIsNull(const QVariant &Value)
{
    return Value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

// ---- TQBCollectionItem ----

TQBCollectionItem::TQBCollectionItem(TCollection *Collection) : TCollectionItem(Collection)
{
    if (const auto *owner = dynamic_cast<TQBCollection *>(Collection))
        m_parser = owner->Parser();
}

void TQBCollectionItem::SetParser(TQBSelectParser *Parser)
{
    m_parser = Parser;
}

QString TQBCollectionItem::QuoteIdentifier(const QString &Name) const
{
    // Column names and aliases pass through DotsToTabs before quoting, while QuoteTableName hands
    // the name to the parser with its dots in place. Without a parser both return the name as
    // given.
    return m_parser ? m_parser->QuoteName(DotsToTabs(Name)) : Name;
}

QString TQBCollectionItem::QuoteTableName(const QString &Name) const
{
    return m_parser ? m_parser->QuoteName(Name) : Name;
}

QString TQBCollectionItem::QuoteQualifier(const QString &Qualifier) const
{
    // A qualifier that is the name of a table in the query is quoted as a table name, so its dots
    // are kept; otherwise it is taken for an alias.
    if (m_parser && m_parser->TableDefs() && m_parser->TableDefs()->FindByName(Qualifier))
        return QuoteTableName(Qualifier);
    return QuoteIdentifier(Qualifier);
}

QString TQBCollectionItem::QuoteAliasText(const QString &Text) const
{
    // Names are quoted only where they need it, so an alias is quoted exactly when it cannot stand
    // bare, whether the scanner quotes aliases or not.
    return QuoteIdentifier(Text);
}

QString TQBCollectionItem::FormatKeyword(const QString &Text) const
{
    return m_parser ? m_parser->FormatKeyword(Text) : Text;
}

QString TQBCollectionItem::FormatFunctionName(const QString &Text) const
{
    return m_parser ? m_parser->FormatFunctionName(Text) : Text;
}

void TQBCollectionItem::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBCollectionItem *>(Source);
    if (!other) {
        TCollectionItem::Assign(Source);
        return;
    }
    // The source's parser is taken over only where none is set, so an item copied into another
    // query goes on using that query's parser.
    if (!m_parser && other->m_parser)
        SetParser(other->m_parser);
}

// ---- TQBCollection ----

void TQBCollection::SetParser(TQBSelectParser *Parser)
{
    if (Parser == m_parser)
        return;
    m_parser = Parser;
    for (TCollectionItem *item : ItemList())
        static_cast<TQBCollectionItem *>(item)->SetParser(Parser);
}

void TQBCollection::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBCollection *>(Source);
    if (!other) {
        TCollection::Assign(Source);
        return;
    }
    // Copying a collection onto itself must stop here, since Clear below would destroy the items
    // about to be read.
    if (other == this)
        return;
    if (!m_parser && other->m_parser)
        SetParser(other->m_parser);
    BeginUpdate();
    try {
        Clear();
        for (TCollectionItem *item : other->ItemList())
            Add()->Assign(item);
    } catch (...) {
        // BeginUpdate needs its EndUpdate on failure too, or the collection would stay in its
        // updating state. Items copied before the failure remain.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---- TQBFunctionDef ----

TQBFunctionDef::TQBFunctionDef(TCollection *Collection) : TQBCollectionItem(Collection) {}

TQBFunctionDef::~TQBFunctionDef()
{
    // The arguments are destroyed while this item is still whole, because they can reach it
    // through their list's owner.
    if (m_args)
        m_args->Clear();
}

TQBFunctionDefs *TQBFunctionDef::Args() const
{
    // The list is made on first use, even through a const item, and takes the item's parser at
    // that moment. HasArgs looks without making one.
    if (!m_args) {
        m_args = std::make_unique<TQBFunctionDefs>(const_cast<TQBFunctionDef *>(this));
        m_args->SetParser(Parser());
    }
    return m_args.get();
}

bool TQBFunctionDef::HasArgs() const
{
    return m_args && m_args->Count() > 0;
}

void TQBFunctionDef::SetName(const QString &Value)
{
    if (Value != m_name)
        m_name = Value;
}

void TQBFunctionDef::SetKind(TQBFunctionKind Value)
{
    if (Value != m_kind)
        m_kind = Value;
}

void TQBFunctionDef::Clear()
{
    SetName(QString());
    SetKind(qfkNone);
    if (m_args)
        m_args->Clear();
    m_qualifier.reset();
}

void TQBFunctionDef::SetParser(TQBSelectParser *Parser)
{
    TQBCollectionItem::SetParser(Parser);
    if (m_args)
        m_args->SetParser(Parser);
}

void TQBFunctionDef::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBFunctionDef *>(Source);
    if (!other) {
        TQBCollectionItem::Assign(Source);
        return;
    }
    // The base part comes first: it may bring in a parser, which Args() then hands to a newly made
    // argument list.
    TQBCollectionItem::Assign(Source);
    if (other->HasArgs())
        Args()->Assign(other->m_args.get());
    else if (m_args)
        m_args->Clear();
    SetKind(other->m_kind);
    SetName(other->m_name);
    m_qualifier = other->m_qualifier;
}

const TQBTableDef *TQBFunctionDef::OwningTableDef() const
{
    // Climbs out of nested calls. For x in f(g(x)) the steps are x's list to g, g's list to f, and
    // f's list to the table that owns it. A chain that ends elsewhere gives null.
    const TCollectionItem *item = this;
    while (const auto *list = dynamic_cast<const TQBFunctionDefs *>(item->Collection())) {
        if (const auto *table = dynamic_cast<const TQBTableDef *>(list->Owner()))
            return table;
        item = dynamic_cast<const TQBFunctionDef *>(list->Owner());
        if (!item)
            break;
    }
    return nullptr;
}

QString TQBFunctionDef::ColumnQualifier() const
{
    // An empty qualifier and an absent one differ: empty means the column is written bare, absent
    // means the owning table's qualifier is used.
    if (m_qualifier)
        return m_qualifier->isEmpty() ? QString() : QuoteQualifier(*m_qualifier);
    // Without a qualifier of its own a star means every column of every table.
    if (m_name == QLatin1String("*"))
        return QString();
    const TQBTableDef *table = OwningTableDef();
    return table ? table->QualifierText() : QString();
}

QString TQBFunctionDef::FieldText() const
{
    const QString qualifier = ColumnQualifier();
    const QString name = m_name == QLatin1String("*") ? m_name : QuoteIdentifier(m_name);
    return qualifier.isEmpty() ? name : qualifier + QLatin1Char('.') + name;
}

QString TQBFunctionDef::StringLiteral(const QString &Value) const
{
    if (Parser())
        return Parser()->Scanner()->QuoteString(Value);
    return QuoteStr(Value, QLatin1Char('\''), QLatin1Char('\''));
}

QString TQBFunctionDef::GetText() const
{
    // Arguments are looked at before the kind, so an item that has some is written as a call
    // whatever its kind. A call without arguments needs qfkFunction to get its empty parentheses.
    if (HasArgs())
        return FormatFunctionName(m_name) + QLatin1Char('(') + m_args->GetSQL() + QLatin1Char(')');
    switch (m_kind) {
    case qfkFunction:
        return FormatFunctionName(m_name) + QStringLiteral("()");
    case qfkField:
        return FieldText();
    case qfkString:
        // The item holds the value: every character of it is written, escaped.
        return StringLiteral(m_name);
    default:
        return m_name;
    }
}

// ---- TQBFunctionDefs ----

TQBFunctionDefs::TQBFunctionDefs(TPersistent *Owner, ItemFactory Factory)
    : TQBCollection(std::move(Factory)), m_owner(Owner)
{
}

TQBFunctionDefs::~TQBFunctionDefs()
{
    Clear();
}

QString TQBFunctionDefs::GetSQL() const
{
    QString s;
    for (int i = 0; i < Count(); ++i) {
        if (i)
            s += QStringLiteral(", ");
        s += Items(i)->GetText();
    }
    return s;
}

// ---- TQBFieldDef ----

TQBFieldDef::TQBFieldDef(TCollection *Collection) : TQBFunctionDef(Collection)
{
    // The field is indexed at once under the name and alias it starts with, so the setters only
    // have to move an existing entry.
    if (TQBFieldDefs *list = FieldDefs()) {
        IndexAdd(list->m_byName, Name(), this);
        IndexAdd(list->m_byAlias, m_alias, this);
    }
    if (TQBTableDefs *places = Places()) {
        // Positions run through the fields of all tables together, as in the select list, and a
        // new field goes last. A list outside a table list numbers its own fields alone.
        m_position = int(places->m_places.size());
        places->m_places.push_back(this);
        ++places->m_fieldAliasCount[m_alias];
    } else if (Collection) {
        m_position = Collection->Count() - 1;
    }
}

TQBFieldDefs *TQBFieldDef::FieldDefs() const
{
    return dynamic_cast<TQBFieldDefs *>(Collection());
}

TQBTableDef *TQBFieldDef::TableDef() const
{
    const TQBFieldDefs *list = FieldDefs();
    return list ? dynamic_cast<TQBTableDef *>(list->Owner()) : nullptr;
}

TQBTableDefs *TQBFieldDef::Places() const
{
    const TQBTableDef *table = TableDef();
    return table ? table->TableDefs() : nullptr;
}

TQBFieldDef::~TQBFieldDef()
{
    TQBFieldDefs *list = FieldDefs();
    TQBTableDefs *places = Places();
    if (places) {
        // When the whole table list is being cleared, this upkeep is skipped, as
        // TQBTableDefs::Clear empties the places and counts afterwards.
        if (!places->m_clearing) {
            // The places stay dense: every later field moves down one.
            auto &all = places->m_places;
            // The field is taken out only if its place really holds it. Removing b from {a, b, c}
            // leaves {a, c}, and c's position drops from 2 to 1.
            if (m_position >= 0 && m_position < int(all.size()) && all[size_t(m_position)] == this) {
                all.erase(all.begin() + m_position);
                for (size_t p = size_t(m_position); p < all.size(); ++p)
                    all[p]->m_position = int(p);
            }
            auto count = places->m_fieldAliasCount.find(m_alias);
            if (count != places->m_fieldAliasCount.end() && --count.value() <= 0)
                places->m_fieldAliasCount.erase(count);
        }
    } else if (list) {
        // Without a table list there is no array of places, so the gap is closed by lowering the
        // later positions in this list.
        for (TCollectionItem *item : list->ItemList()) {
            auto *field = static_cast<TQBFieldDef *>(item);
            if (field->m_position > m_position)
                --field->m_position;
        }
    }
    if (list) {
        IndexRemove(list->m_byName, Name(), this);
        IndexRemove(list->m_byAlias, m_alias, this);
    }
}

void TQBFieldDef::SetName(const QString &Value)
{
    if (Value == Name())
        return;
    // Moved before the base class stores the new name, since Name() must still give the old key.
    if (TQBFieldDefs *list = FieldDefs())
        IndexMove(list->m_byName, Name(), Value, this);
    TQBFunctionDef::SetName(Value);
}

void TQBFieldDef::SetAlias(const QString &Value)
{
    if (Value == m_alias)
        return;
    if (TQBFieldDefs *list = FieldDefs())
        IndexMove(list->m_byAlias, m_alias, Value, this);
    if (TQBTableDefs *places = Places()) {
        // The old alias gives up one use and the new one gains it. The empty alias is counted like
        // other text, and a count that reaches zero is erased.
        auto count = places->m_fieldAliasCount.find(m_alias);
        if (count != places->m_fieldAliasCount.end() && --count.value() <= 0)
            places->m_fieldAliasCount.erase(count);
        ++places->m_fieldAliasCount[Value];
    }
    m_alias = Value;
}

void TQBFieldDef::SetPosition(int NewPos)
{
    TQBTableDefs *places = Places();
    // Without a table list a position cannot be chosen: the field falls back to its index, or to
    // -1 outside a collection.
    if (!places) {
        m_position = Collection() ? Index() : -1;
        return;
    }
    auto &all = places->m_places;
    if (NewPos < 0 || NewPos >= int(all.size()))
        return;
    const int old = m_position;
    // The fields in between move by one to make room. Taking d from 3 to 1 in {a, b, c, d} shifts
    // c to 3 and b to 2, which gives {a, d, b, c}. A move to the same place runs neither loop.
    if (NewPos < old) {
        for (int p = old - 1; p >= NewPos; --p) {
            all[size_t(p + 1)] = all[size_t(p)];
            all[size_t(p + 1)]->m_position = p + 1;
        }
    } else {
        for (int p = old + 1; p <= NewPos; ++p) {
            all[size_t(p - 1)] = all[size_t(p)];
            all[size_t(p - 1)]->m_position = p - 1;
        }
    }
    all[size_t(NewPos)] = this;
    m_position = NewPos;
}

QString TQBFieldDef::MakeUniqueAlias(const QString &Base, bool Force) const
{
    if (const TQBTableDefs *places = Places())
        return places->MakeUniqueAlias(Base, Force);
    // With no table list there are no other aliases to compare with; a forced alias simply gets
    // the 1 that the table list would try first.
    return Force ? Base + QLatin1Char('1') : Base;
}

QString TQBFieldDef::GetTableAlias() const
{
    const TQBTableDef *table = TableDef();
    return table ? table->Alias() : QString();
}

QString TQBFieldDef::QuoteAlias(const QString &Text) const
{
    return QuoteAliasText(Text);
}

QString TQBFieldDef::ValueText() const
{
    const QVariant &v = m_value;
    if (QBIsNull(v))
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return QString::number(v.toLongLong());
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(v.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        // The server has no literal for infinity or not-a-number.
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return QStringLiteral("NULL");
        // A float is formatted as a float: 0.1f gives 0.1, whereas widened to double it would give
        // 0.10000000149011612.
        return v.typeId() == QMetaType::Float ? FloatLiteral(v.toFloat()) : FloatLiteral(d);
    }
    case QMetaType::QDate:
        return QLatin1Char('\'') + v.toDate().toString(Qt::ISODate) + QLatin1Char('\'');
    case QMetaType::QTime:
        return QLatin1Char('\'') + TimeText(v.toTime()) + QLatin1Char('\'');
    case QMetaType::QDateTime: {
        const QDateTime at = v.toDateTime();
        QString text;
        // The declared data type picks the part that is written: 9 gives the date alone, 10 the
        // time alone, other values both with a space between.
        if (m_dataType == 9)
            text = at.date().toString(Qt::ISODate);
        else if (m_dataType == 10)
            text = TimeText(at.time());
        else
            text = at.date().toString(Qt::ISODate) + QLatin1Char(' ') + TimeText(at.time());
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    case QMetaType::QString:
        return StringLiteral(v.toString());
    case QMetaType::QByteArray:
        return DbHexLiteral(v.toByteArray());
    default:
        // Values of other types are not written into the text; a colon and the field's name stand
        // in their place as a parameter.
        return QLatin1Char(':') + QuoteIdentifier(Name());
    }
}

QString TQBFieldDef::GetText() const
{
    const QString text = TQBFunctionDef::GetText();
    // An alias that equals the name adds nothing, so AS is left out.
    if (m_alias.isEmpty() || m_alias == Name())
        return text;
    return text + QLatin1Char(' ') + FormatKeyword(QStringLiteral("AS")) + QLatin1Char(' ') + QuoteAlias(m_alias);
}

void TQBFieldDef::Clear()
{
    TQBFunctionDef::Clear();
    // Cleared through the setter, so that the alias index and the use counts follow.
    SetAlias(QString());
}

void TQBFieldDef::Assign(const TPersistent *Source)
{
    TQBFunctionDef::Assign(Source);
    if (const auto *other = dynamic_cast<const TQBFieldDef *>(Source)) {
        SetAlias(other->m_alias);
        m_paramType = other->m_paramType;
        m_dataType = other->m_dataType;
        m_value = other->m_value;
    }
}

// ---- TQBFieldDefs ----

TQBFieldDefs::TQBFieldDefs(TPersistent *Owner, ItemFactory Factory) : TQBFunctionDefs(Owner, std::move(Factory)) {}

TQBFieldDefs::~TQBFieldDefs()
{
    // Cleared here, while the list is still a TQBFieldDefs. A field finds its list by
    // dynamic_cast, which would fail once the base class destructor is running, and the indexes
    // would be missed.
    Clear();
}

TQBFieldDef *TQBFieldDefs::FindByAlias(const QString &Text) const
{
    // The match is exact, letter case included. Several fields may share an alias; the one with
    // the lowest index is returned.
    const auto it = m_byAlias.constFind(Text);
    return it == m_byAlias.cend() ? nullptr : FirstInOrder(&it.value());
}

TQBFieldDef *TQBFieldDefs::FindByName(const QString &Text) const
{
    const auto it = m_byName.constFind(Text);
    return it == m_byName.cend() ? nullptr : FirstInOrder(&it.value());
}

QString TQBFieldDefs::GetSQL() const
{
    QStringList lines;
    // Input parameters are not output columns; TQBTableDef::GetParamsText writes them behind the
    // procedure name instead.
    for (int i = 0; i < Count(); ++i)
        if (!Items(i)->IsInputParam())
            lines << QStringLiteral("  ") + Items(i)->GetText();
    return lines.join(QStringLiteral(",") + CRLF);
}

void TQBFieldDefs::Clear()
{
    TQBFunctionDefs::Clear();
    m_byAlias.clear();
    m_byName.clear();
}

// ---- TQBTableDef ----

TQBTableDef::TQBTableDef(TCollection *Collection)
    : TQBCollectionItem(Collection), m_fieldDefs(std::make_unique<TQBFieldDefs>(this)),
      m_joinDefs(std::make_unique<TQBJoinDefs>(this))
{
    // The field list is built with an owner but without a parser, so it gets this item's parser
    // here.
    m_fieldDefs->SetParser(Parser());
    m_joinDefs->SetParser(Parser());
    if (TQBTableDefs *list = TableDefs()) {
        IndexAdd(list->m_byAlias, m_alias, this);
        IndexAdd(list->m_byName, m_tableName, this);
    }
}


TQBTableDefs *TQBTableDef::TableDefs() const
{
    return dynamic_cast<TQBTableDefs *>(Collection());
}

TQBTableDef::~TQBTableDef()
{
    TQBTableDefs *list = TableDefs();
    // Joins and fields go first, while this table is still in its list: their destructors reach
    // the list through it to remove their index entries, places and alias counts.
    m_joinDefs->Clear();
    m_fieldDefs->Clear();
    if (list) {
        IndexRemove(list->m_byAlias, m_alias, this);
        IndexRemove(list->m_byName, m_tableName, this);
        // Out of the list first, so that joins to this table def no longer resolve.
        SetCollection(nullptr);
        // During a full clear the other tables and their joins are going too, so dangling joins
        // are not looked for.
        if (!list->m_clearing)
            list->RemoveDanglingJoins();
    }
    if (TQBSelectParser *parser = Parser(); parser && !m_alias.isEmpty()) {
        TQBOrderByItems *lines = parser->OrderByItems();
        // The dot belongs to the prefix, so removing alias T leaves a line such as T1.NAME alone.
        // Both the bare and the quoted spelling are tried.
        const QString plain = m_alias + QLatin1Char('.');
        const QString quoted = QualifierText() + QLatin1Char('.');
        lines->BeginUpdate();
        // Walked from the end, because a deletion moves the lines behind it.
        for (int i = lines->Count() - 1; i >= 0; --i)
            if ((*lines)[i].startsWith(plain) || (*lines)[i].startsWith(quoted))
                lines->Delete(i);
        lines->EndUpdate();
    }
}

void TQBTableDef::StoreNames(const QString &Alias, const QString &TableName)
{
    // Changes the names and their index entries and nothing else. Join targets and ORDER BY lines
    // that use the old alias are Rename's work, done before it calls this.
    if (TQBTableDefs *list = TableDefs()) {
        if (Alias != m_alias)
            IndexMove(list->m_byAlias, m_alias, Alias, this);
        if (TableName != m_tableName)
            IndexMove(list->m_byName, m_tableName, TableName, this);
    }
    m_alias = Alias;
    m_tableName = TableName;
}

QString TQBTableDef::QualifierFor(const QString &Alias, const QString &TableName) const
{
    // The same test as in ReferenceText: where FROM shows no alias, columns have to be qualified
    // by the table name itself.
    if (Alias.isEmpty() || Alias == TableName)
        return QuoteTableName(TableName);
    return QuoteAliasText(Alias);
}

QString TQBTableDef::QualifierText() const
{
    return QualifierFor(m_alias, m_tableName);
}

void TQBTableDef::Rename(const QString &OldAlias, const QString &OldTableName, const QString &NewAlias,
                         const QString &NewTableName)
{
    TQBTableDefs *list = TableDefs();
    // References to an alias that another table def shares stay with that one.
    const bool shared = list && [&] {
        // Looked up before StoreNames takes this table out of the old alias's bucket, so a size
        // above 1 means that another table has the alias as well.
        const auto it = list->m_byAlias.constFind(OldAlias);
        return it != list->m_byAlias.cend() && it.value().size() > 1;
    }();
    if (!OldAlias.isEmpty() && !shared) {
        if (list)
            list->RenameJoinTarget(OldAlias, NewAlias);
        if (Parser())
            RenameOrderByLines(OldAlias, QualifierFor(OldAlias, OldTableName), QualifierFor(NewAlias, NewTableName));
    }
    StoreNames(NewAlias, NewTableName);
}

void TQBTableDef::RenameOrderByLines(const QString &OldAlias, const QString &OldText, const QString &NewText)
{
    TQBOrderByItems *lines = Parser()->OrderByItems();
    const QChar quote = Parser()->Scanner()->IdentQuoteChar();
    lines->BeginUpdate();
    for (int i = 0; i < lines->Count(); ++i) {
        const QString line = (*lines)[i];
        const QString last = ExtractLastPart(line, quote);
        if (last.trimmed().isEmpty())
            continue;
        const QString qualifier = ExtractQualifier(line, quote);
        // A line is touched only if it has a qualifier, and that is the old alias, bare or as it
        // was quoted, in any letter case.
        if (qualifier.isEmpty() ||
            (qualifier.compare(OldAlias, Qt::CaseInsensitive) != 0 && qualifier.compare(OldText, Qt::CaseInsensitive) != 0))
            continue;
        // With the new qualifier K, the column NAME is written as K.NAME; with an empty one it
        // stands alone as NAME.
        lines->SetStrings(i, NewText.isEmpty() ? last : NewText + QLatin1Char('.') + last);
    }
    lines->EndUpdate();
}

void TQBTableDef::SetAlias(const QString &Value)
{
    if (Value != m_alias)
        Rename(m_alias, m_tableName, Value, m_tableName);
}

void TQBTableDef::SetTableName(const QString &Value)
{
    if (Value == m_tableName)
        return;
    // An alias that merely repeats the table name follows it, and an empty alias is filled with
    // the new name. An alias of its own stays, so references by that alias need no change.
    if (m_alias.isEmpty() || m_alias == m_tableName)
        Rename(m_alias, m_tableName, Value, Value);
    else
        StoreNames(m_alias, Value);
}

bool TQBTableDef::IsEmpty() const
{
    return m_tableName.trimmed().isEmpty() && m_alias.trimmed().isEmpty();
}

QString TQBTableDef::QuoteAlias(const QString &Text) const
{
    return QuoteAliasText(Text);
}

QString TQBTableDef::GetParamsText() const
{
    QStringList values;
    for (int i = 0; i < m_fieldDefs->Count(); ++i)
        if (m_fieldDefs->Items(i)->IsInputParam())
            values << m_fieldDefs->Items(i)->ValueText();
    // Values stand in the order of the field list, such as (5, NULL). With no input parameters the
    // parentheses are left out as well.
    return values.isEmpty() ? QString() : QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString TQBTableDef::ReferenceText() const
{
    QString s = QuoteTableName(m_tableName);
    if (m_isProcedure)
        s += GetParamsText();
    if (!m_alias.isEmpty() && m_alias != m_tableName) {
        // No space is added around the separator here, so the parser's AliasSeparator must bring
        // its own.
        if (Parser())
            s += FormatKeyword(Parser()->AliasSeparator()) + QuoteAlias(m_alias);
        else
            s += QLatin1Char(' ') + m_alias;
    }
    return s;
}

QString TQBTableDef::GetText() const
{
    // Inside a table list the text includes the joins that start from this table; on its own it is
    // the table reference alone.
    if (const TQBTableDefs *list = TableDefs())
        return list->FromItemText(this, nullptr);
    return QStringLiteral("  ") + ReferenceText();
}

void TQBTableDef::SetParser(TQBSelectParser *Parser)
{
    TQBCollectionItem::SetParser(Parser);
    m_fieldDefs->SetParser(Parser);
    m_joinDefs->SetParser(Parser);
}

void TQBTableDef::Assign(const TPersistent *Source)
{
    const auto *other = dynamic_cast<const TQBTableDef *>(Source);
    if (!other) {
        TQBCollectionItem::Assign(Source);
        return;
    }
    TQBCollectionItem::Assign(Source);
    // StoreNames is used rather than the setters, so copying renames no join targets or ORDER BY
    // lines. Joins and the procedure flag are not copied here; TQBTableDefs::Assign brings them
    // once all tables exist.
    StoreNames(other->m_alias, m_tableName);
    m_fieldDefs->Assign(other->m_fieldDefs.get());
    StoreNames(m_alias, other->m_tableName);
}

// ---- TQBTableDefs ----

TQBTableDefs::TQBTableDefs(ItemFactory Factory) : TQBCollection(std::move(Factory)) {}

TQBTableDefs::~TQBTableDefs()
{
    Clear();
}

TQBTableDef *TQBTableDefs::FindByAlias(const QString &Text) const
{
    const auto it = m_byAlias.constFind(Text);
    return it == m_byAlias.cend() ? nullptr : FirstInOrder(&it.value());
}

TQBTableDef *TQBTableDefs::FindByName(const QString &Text) const
{
    const auto it = m_byName.constFind(Text);
    return it == m_byName.cend() ? nullptr : FirstInOrder(&it.value());
}

TQBFieldDef *TQBTableDefs::FieldByPosition(int N) const
{
    return N >= 0 && N < int(m_places.size()) ? m_places[size_t(N)] : nullptr;
}

bool TQBTableDefs::IsAliasUsed(const QString &Text) const
{
    return m_fieldAliasCount.value(Text) > 0;
}

QString TQBTableDefs::MakeUniqueAlias(const QString &Base, bool Force) const
{
    QString result = Base;
    int n = 0;
    // Force skips the first test, so the base itself is not returned. With ID1 in use, a forced ID
    // tries ID1, finds it taken and gives ID2. Unforced, a free base comes back unchanged.
    while (Force || IsAliasUsed(result)) {
        result = Base + QString::number(++n);
        Force = false;
    }
    return result;
}

bool TQBTableDefs::IsJoinTarget(const TQBTableDef *TableDef) const
{
    return TableDef && m_joinsByTarget.contains(TableDef->Alias());
}

void TQBTableDefs::RenameJoinTarget(const QString &Old, const QString &New)
{
    if (Old == New)
        return;
    const auto it = m_joinsByTarget.constFind(Old);
    if (it == m_joinsByTarget.cend())
        return;
    // A copy is walked, because SetTargetTable moves each join out of the very bucket that the
    // index holds.
    const std::vector<TQBJoinDef *> joins = it.value();
    for (TQBJoinDef *join : joins)
        join->SetTargetTable(New);
}

void TQBTableDefs::RemoveDanglingJoins()
{
    // Gathered first and freed afterwards: a join's destructor changes m_joinsByTarget, which
    // would upset the loop over it. A target still counts as found if it matches either an alias
    // or a table name.
    std::vector<TQBJoinDef *> dangling;
    for (auto it = m_joinsByTarget.cbegin(); it != m_joinsByTarget.cend(); ++it)
        if (!FindByAlias(it.key()) && !FindByName(it.key()))
            dangling.insert(dangling.end(), it.value().begin(), it.value().end());
    for (TQBJoinDef *join : dangling)
        join->Free();
}

void TQBTableDefs::MakeAliasesUnique()
{
    for (TCollectionItem *item : ItemList()) {
        const TQBFieldDefs *fields = static_cast<TQBTableDef *>(item)->FieldDefs();
        for (TCollectionItem *fieldItem : fields->ItemList()) {
            auto *field = static_cast<TQBFieldDef *>(fieldItem);
            // A field without a name (the place a bare star leaves) names no output.
            if (field->Name().isEmpty())
                continue;
            // A field's name must not also be the alias of another field of its table. If PRICE
            // has the alias ID, the column ID is given the alias ID1; an item that is not a plain
            // field gets FIELD_1 when that is free.
            const TQBFieldDef *other = fields->FindByAlias(field->Name());
            if (other && other != field)
                field->SetAlias(MakeUniqueAlias(field->Kind() == qfkField ? field->Name() : QStringLiteral("FIELD_"), true));
        }
    }
}

void TQBTableDefs::Clear()
{
    // The flag lets destructors skip their upkeep of the shared state and keeps EndUpdate from
    // renaming aliases meanwhile. It has to be dropped on failure too. The containers are emptied
    // last, as they still hold pointers to items that are gone.
    m_clearing = true;
    try {
        TQBCollection::Clear();
    } catch (...) {
        m_clearing = false;
        throw;
    }
    m_clearing = false;
    m_byAlias.clear();
    m_byName.clear();
    m_fieldAliasCount.clear();
    m_places.clear();
    m_joinsByTarget.clear();
}

void TQBTableDefs::EndUpdate()
{
    // Read before the base class lowers the count: 1 means that this call ends the outermost
    // update, the moment when aliases are made unique.
    const bool last = UpdateCount() == 1;
    TQBCollection::EndUpdate();
    if (last && !m_clearing)
        MakeAliasesUnique();
}

void TQBTableDefs::Assign(const TPersistent *Source)
{
    TQBCollection::Assign(Source);
    const auto *other = dynamic_cast<const TQBTableDefs *>(Source);
    if (!other || other == this || other->Count() != Count())
        return;
    // A whole copy: the select list keeps its order, and the joins and procedures come along in
    // the order the joins were made.
    QHash<const TQBFieldDef *, TQBFieldDef *> copies;
    std::vector<std::pair<const TQBJoinDef *, TQBTableDef *>> joins;
    for (int t = 0; t < Count(); ++t) {
        const TQBTableDef *from = other->Items(t);
        TQBTableDef *to = Items(t);
        to->SetIsProcedure(from->IsProcedure());
        // Fields are paired by index, which holds because the base copy added them in the same
        // order.
        for (int f = 0; f < from->FieldDefs()->Count() && f < to->FieldDefs()->Count(); ++f)
            copies.insert(from->FieldDefs()->Items(f), to->FieldDefs()->Items(f));
        for (int j = 0; j < from->JoinDefs()->Count(); ++j)
            joins.emplace_back(from->JoinDefs()->Items(j), to);
    }
    // The base copy placed the fields table by table. If the source selects z, x, y from tables
    // with x, y and z, the copy has x, y, z at this point and is put back to z, x, y, positions
    // included.
    if (copies.size() == qsizetype(m_places.size())) {
        for (size_t p = 0; p < other->m_places.size(); ++p) {
            TQBFieldDef *copy = copies.value(other->m_places[p]);
            if (!copy)
                break;
            m_places[p] = copy;
            copy->m_position = int(p);
        }
    }
    // Copies get new serials as they are added, so they are made in the order of the old ones. A
    // join with serial 2 is copied before one with serial 4, whichever tables own them.
    std::sort(joins.begin(), joins.end(), [](const auto &a, const auto &b) { return a.first->Serial() < b.first->Serial(); });
    for (const auto &[join, table] : joins)
        table->JoinDefs()->Add()->Assign(join);
}

QString TQBTableDefs::FromItemText(const TQBTableDef *Root, QSet<const TQBTableDef *> *Reached) const
{
    // Each join is written after the join that brings in its owning table, in the order the joins
    // were made; a further join between two tables already in adds its condition to the later one.
    struct TJoined {
        const TQBTableDef *Table;
        QString Text;
    };
    std::vector<TJoined> joined;
    QHash<const TQBTableDef *, int> introduced; // the joined entry that brings a table in; -1 for the root
    // A priority queue yields its greatest element first, so the comparison is turned round to get
    // the lowest serial.
    const auto later = [](const TQBJoinDef *a, const TQBJoinDef *b) { return a->Serial() > b->Serial(); };
    std::priority_queue<const TQBJoinDef *, std::vector<const TQBJoinDef *>, decltype(later)> ready(later);
    // Marks a table as present and queues the joins it owns. A join therefore comes up only after
    // its owner is in the text.
    const auto bringIn = [&](const TQBTableDef *table, int entry) {
        introduced.insert(table, entry);
        if (Reached)
            Reached->insert(table);
        const TQBJoinDefs *joins = table->JoinDefs();
        for (int i = 0; i < joins->Count(); ++i)
            ready.push(joins->Items(i));
    };
    bringIn(Root, -1);
    while (!ready.empty()) {
        const TQBJoinDef *join = ready.top();
        ready.pop();
        const TQBTableDef *target = FindByAlias(join->TargetTable());
        if (!target)
            continue;
        // The value -2 means the target is not in yet, -1 that it is the root, and 0 or more is
        // its entry in joined.
        const int targetEntry = introduced.value(target, -2);
        const int ownerEntry = introduced.value(join->GetOwnerTable(), -1);
        // A new target gets an entry of its own, and so does a join from the root to itself, where
        // both values are -1 and there is no entry to add a condition to.
        if (targetEntry == -2 || std::max(targetEntry, ownerEntry) < 0) {
            joined.push_back({target, join->GetText()});
            if (targetEntry == -2)
                bringIn(target, int(joined.size()) - 1);
            continue;
        }
        // Both tables are in, so the condition goes where the later one enters. With A joined to B
        // (entry 0) and B to C (entry 1), a join from A to C gives max(1, -1) = 1 and extends C's
        // condition.
        QString &text = joined[size_t(std::max(targetEntry, ownerEntry))].Text;
        const QString condition = join->ConditionText();
        // A condition that is already there word for word is not added twice.
        if (text.contains(condition))
            continue;
        if (!text.isEmpty())
            text += QStringLiteral(" AND ");
        text += condition;
    }
    QString s = QStringLiteral("  ") + Root->ReferenceText();
    for (const TJoined &entry : joined)
        if (!entry.Text.isEmpty())
            s += CRLF + QStringLiteral("  ") + entry.Text;
    return s;
}

QString TQBTableDefs::GetSQL() const
{
    QStringList entries;
    // Taken from the shared places, so columns of different tables can alternate in the select
    // list.
    for (const TQBFieldDef *field : m_places) {
        if (field->IsInputParam())
            continue;
        const QString text = field->GetText();
        if (!text.isEmpty())
            entries << QStringLiteral("  ") + text;
    }
    // FROM items: the table defs no join targets; then, in a ring of joins that no such item
    // reaches, its first table def, so that every table def is written.
    std::vector<std::pair<int, QString>> from;
    QSet<const TQBTableDef *> reached;
    for (int i = 0; i < Count(); ++i) {
        const TQBTableDef *table = Items(i);
        if (!table->IsEmpty() && !IsJoinTarget(table))
            from.emplace_back(i, FromItemText(table, &reached));
    }
    // If A joins B and B joins A, both are targets and the first loop writes neither. The second
    // loop starts at A, reaches B through the join and so does not start again at B.
    bool ring = false;
    for (int i = 0; i < Count(); ++i) {
        const TQBTableDef *table = Items(i);
        if (!table->IsEmpty() && !reached.contains(table)) {
            from.emplace_back(i, FromItemText(table, &reached));
            ring = true;
        }
    }
    // Rings were added behind the others, so the entries go back to table order. Without a ring
    // they are in that order already.
    if (ring)
        std::stable_sort(from.begin(), from.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    QString s;
    // The text starts behind the SELECT keyword, which is not written here. Tables without any
    // output columns give a star; with neither, the result is empty.
    if (!entries.isEmpty())
        s = CRLF + entries.join(QStringLiteral(",") + CRLF);
    else if (!from.empty())
        s = QStringLiteral("*");
    if (!from.empty()) {
        QStringList items;
        for (const auto &entry : from)
            items << entry.second;
        s += CRLF + (Parser() ? Parser()->FormatKeyword(QStringLiteral("FROM")) : QStringLiteral("FROM")) + CRLF +
             items.join(QStringLiteral(",") + CRLF) + CRLF;
    }
    return s;
}

// ---- TQBJoinDef ----

TQBJoinDef::TQBJoinDef(TCollection *Collection) : TQBCollectionItem(Collection), m_serial(NextJoinSerial())
{
    // Indexed at once under the target it starts with, so SetTargetTable only has to move the
    // entry.
    if (TQBTableDefs *list = TableDefs())
        IndexAdd(list->m_joinsByTarget, m_targetTable, this);
}

TQBTableDef *TQBJoinDef::GetOwnerTable() const
{
    const auto *list = dynamic_cast<const TQBJoinDefs *>(Collection());
    return list ? list->Owner() : nullptr;
}

TQBTableDefs *TQBJoinDef::TableDefs() const
{
    const TQBTableDef *owner = GetOwnerTable();
    return owner ? owner->TableDefs() : nullptr;
}

TQBJoinDef::~TQBJoinDef()
{
    if (TQBTableDefs *list = TableDefs(); list && !list->m_clearing)
        IndexRemove(list->m_joinsByTarget, m_targetTable, this);
}

void TQBJoinDef::SetTargetTable(const QString &Value)
{
    if (Value == m_targetTable)
        return;
    if (TQBTableDefs *list = TableDefs())
        IndexMove(list->m_joinsByTarget, m_targetTable, Value, this);
    m_targetTable = Value;
}

const TQBTableDef *TQBJoinDef::TargetDef() const
{
    const TQBTableDefs *list = TableDefs();
    if (!list)
        return nullptr;
    // The stored target is a name, not a pointer, and is looked up anew on each call. An alias
    // wins over a table name.
    const TQBTableDef *target = list->FindByAlias(m_targetTable);
    return target ? target : list->FindByName(m_targetTable);
}

QString TQBJoinDef::FieldRef(const TQBTableDef *Table, const QString &Field) const
{
    const TQBFieldDef *field = Table->FieldDefs()->FindByAlias(Field);
    if (field && field->Name() != field->Alias())
        return Table->QuoteAlias(Field);
    return QuoteIdentifier(Field);
}

QString TQBJoinDef::ConditionText() const
{
    const TQBTableDef *owner = GetOwnerTable();
    const TQBTableDef *target = TargetDef();
    const QString left = owner ? owner->QualifierText() : QString();
    const QString right = target ? target->QualifierText() : QuoteIdentifier(m_targetTable);
    // All the parts go in through a single arg call, which replaces the markers in one pass, so a
    // name that contains %1 is not expanded again.
    return QStringLiteral("(%1.%2 %3 %4.%5)")
        .arg(left, QuoteIdentifier(m_sourceField), m_operator, right, QuoteIdentifier(m_targetField));
}

QString TQBJoinDef::GetText() const
{
    const TQBTableDef *owner = GetOwnerTable();
    // An empty result means there is no join to write. It is returned for a join that lacks a
    // field or a target, for a type above 3 and for a target that cannot be found; callers drop
    // empty texts.
    if (!owner || m_sourceField.isEmpty() || m_targetField.trimmed().isEmpty() || m_targetTable.isEmpty())
        return QString();
    QString kind;
    switch (m_joinType) {
    case 0:
        kind = QStringLiteral("INNER");
        break;
    case 1:
        kind = QStringLiteral("LEFT OUTER");
        break;
    case 2:
        kind = QStringLiteral("RIGHT OUTER");
        break;
    case 3:
        kind = QStringLiteral("FULL OUTER");
        break;
    default:
        return QString();
    }
    QString reference, rightQualifier, rightField;
    // Outside a table list the target cannot be looked up, so its stored name serves both as the
    // reference and as the qualifier.
    if (owner->TableDefs()) {
        const TQBTableDef *target = TargetDef();
        if (!target)
            return QString();
        reference = target->ReferenceText();
        rightQualifier = target->QualifierText();
        rightField = FieldRef(target, m_targetField);
    } else {
        reference = rightQualifier = QuoteIdentifier(m_targetTable);
        rightField = QuoteIdentifier(m_targetField);
    }
    const QString leftQualifier = owner->QualifierText();
    if (leftQualifier.isEmpty() || rightQualifier.isEmpty())
        return QString();
    // For type 1, from ID of A to A_ID of B with the operator =, this gives LEFT OUTER JOIN B ON
    // (A.ID = B.A_ID).
    return QStringLiteral("%1 %2 %3 %4 (%5.%6 %7 %8.%9)")
        .arg(FormatKeyword(kind), FormatKeyword(QStringLiteral("JOIN")), reference, FormatKeyword(QStringLiteral("ON")),
             leftQualifier, FieldRef(owner, m_sourceField), m_operator, rightQualifier, rightField);
}

void TQBJoinDef::Assign(const TPersistent *Source)
{
    if (const auto *other = dynamic_cast<const TQBJoinDef *>(Source)) {
        m_operator = other->m_operator;
        m_joinType = other->m_joinType;
        m_targetField = other->m_targetField;
        // The target goes through its setter to keep the index right. The serial is not copied:
        // the join keeps the one from its own making.
        SetTargetTable(other->m_targetTable);
        m_sourceField = other->m_sourceField;
        return;
    }
    TQBCollectionItem::Assign(Source);
}

// ---- TQBJoinDefs ----

TQBJoinDefs::TQBJoinDefs(TQBTableDef *Owner, ItemFactory Factory) : TQBCollection(std::move(Factory)), m_owner(Owner)
{
    if (Owner)
        SetParser(Owner->Parser());
}

TQBJoinDefs::~TQBJoinDefs()
{
    // Cleared while the list is still a TQBJoinDefs, since a join reaches its owner through a
    // dynamic_cast to that class.
    Clear();
}

TQBJoinDef *TQBJoinDefs::FindJoin(const QString &SourceField, const QString &TargetTable,
                                  const QString &TargetField) const
{
    for (TCollectionItem *item : ItemList()) {
        auto *join = static_cast<TQBJoinDef *>(item);
        // Operator and join type are not compared, so of two joins that differ only in those the
        // first is returned. The target must match as stored, not by the table it leads to.
        if (join->SourceField() == SourceField && join->TargetTable() == TargetTable &&
            join->TargetField() == TargetField)
            return join;
    }
    return nullptr;
}

QString TQBJoinDefs::GetSQL() const
{
    // The joins are written in collection order, each on a line of its own. The text begins with
    // the line break, so it can be put straight behind a table reference.
    if (!m_owner)
        return QString();
    QStringList texts;
    for (TCollectionItem *item : ItemList()) {
        const QString text = static_cast<TQBJoinDef *>(item)->GetText();
        if (!text.isEmpty())
            texts << text;
    }
    if (texts.isEmpty())
        return QString();
    const QString gap = CRLF + QStringLiteral("  ");
    return gap + texts.join(gap);
}
