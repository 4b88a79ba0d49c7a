/*
 * Tests columns from two sides: the SQL text the model builds, and what that text does on a real
 * server. FieldTexts needs no server; its tables belong to databases that present a chosen
 * version, and their logs start empty, so an ALTER statement reflects just what the test changes.
 * ServerFields makes tables with plain SQL, loads them through the model, commits edits and reads
 * them back, since only a reload shows what the server took. The last test connects to the current
 * server but presents old versions, which sends the model down its older ways of reading columns.
 */
#include "tests/model/MySQLSchemaFixtures.h"

#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"

#include <gtest/gtest.h>

namespace {

using Flags = TMyFieldFlags;

// One column's settings as an editor makes them.
struct ColumnSpec {
    // The case tables fill this struct by position, so a new member belongs at the end and needs a
    // default; members a case leaves out keep theirs.
    const char *name;
    TMyFieldType type;
    int size = 0;
    int precision = 0;
    Flags flags{};
    QString defaultValue{};
    QString values{};
};

// Uses the public setters, so the calls are logged like a user's edits. A caller that wants a
// column as loaded has to clear the log afterwards, as FieldTexts::Column does; a column left with
// its log is a new one still to be added.
void Configure(TMyField *f, const ColumnSpec &c)
{
    f->SetName(QString::fromUtf8(c.name));
    f->SetFieldType(c.type);
    f->SetSize(c.size);
    f->SetPrecision(c.precision);
    f->SetValues(c.values);
    f->SetDefaultValue(c.defaultValue);
    f->SetFlags(c.flags);
}

// A table "t" of a database that presents the given version, without a server; its columns are
// as loaded (logs empty).
class FieldTexts : public ::testing::Test
{
protected:
    // Adds a database of its own on each call, so one test can hold tables of several versions
    // side by side. Clearing the log makes the table count as one the server already has.
    TMyTable *Table(int version)
    {
        TVersionedDatabase *db = databases.Add(version);
        TMyTable *table = db->Tables()->Add();
        table->SetName(QStringLiteral("t"));
        table->ClearChanges(false);
        return table;
    }
    TMyField *Column(TMyTable *table, const ColumnSpec &spec)
    {
        TMyField *f = table->Fields()->Add();
        Configure(f, spec);
        // Without this the column would still be new, and GetAlterSQL would answer ADD COLUMN
        // where the tests expect MODIFY or CHANGE.
        f->ClearChanges(false);
        return f;
    }

    VersionedDatabases databases;
};

} // namespace

TEST_F(FieldTexts, ColumnDefinitions)
{
    // A marker for DEFAULT NULL, as distinct from giving no default, which writes no DEFAULT
    // clause.
    const QString nul = TMyField::NullDefault();
    const struct {
        // Attributes a type cannot take are dropped: a DATE loses UNSIGNED, and YEAR its size. The
        // text now() is a bare call on a DATETIME but a quoted string on a VARCHAR. The NULL
        // marker vanishes on a NOT NULL column, because the server refuses NOT NULL DEFAULT NULL.
        ColumnSpec spec;
        // Two layers of escaping meet here. Four backslashes in this source are two in the
        // statement, and the server reads those as one in the default.
        const char *expected;
    } cases[] = {
        {{"id", myftInteger, 11, 0, {myffUnsigned, myffNotNull, myffAutoIncrement}, QStringLiteral("0")},
         "`id` INTEGER(11) UNSIGNED NOT NULL DEFAULT '0' AUTO_INCREMENT"},
        {{"price", myftDecimal, 10, 2, {myffUnsigned, myffZeroFill}}, "`price` DECIMAL(10,2) UNSIGNED ZEROFILL"},
        {{"code", myftChar, 5, 0, {myffBinary, myffNotNull}}, "`code` CHAR(5) BINARY NOT NULL"},
        {{"note", myftVarChar, 40, 0, {}, QStringLiteral("it's a \\ \"test\"\n")},
         "`note` VARCHAR(40) DEFAULT 'it\\'s a \\\\ \\\"test\\\"\\n'"},
        {{"odd`name", myftVarChar, 3, 0, {}, QStringLiteral("');DROP TABLE t;--")},
         "`odd``name` VARCHAR(3) DEFAULT '\\');DROP TABLE t;--'"},
        {{"maybe", myftVarChar, 10, 0, {}, nul}, "`maybe` VARCHAR(10) DEFAULT NULL"},
        {{"never", myftVarChar, 10, 0, {myffNotNull}, nul}, "`never` VARCHAR(10) NOT NULL"},
        {{"stamp", myftTimestamp, 14, 0, {myffNotNull}, QStringLiteral("CURRENT_TIMESTAMP")},
         "`stamp` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP"},
        {{"when", myftDateTime, 1, 0, {}, QStringLiteral("now()")}, "`when` DATETIME DEFAULT now()"},
        {{"word", myftVarChar, 10, 0, {}, QStringLiteral("now()")}, "`word` VARCHAR(10) DEFAULT 'now()'"},
        {{"kind", myftEnum, 1, 0, {myffNotNull}, QStringLiteral("a"), QStringLiteral("('a','b''c')")},
         "`kind` ENUM('a','b''c') NOT NULL DEFAULT 'a'"},
        {{"tags", myftSet, 1, 0, {}, QString(), QStringLiteral("('x','y')")}, "`tags` SET('x','y')"},
        {{"body", myftText, 1, 0, {myffUnsigned}, QStringLiteral("x")}, "`body` TEXT"},
        {{"ratio", myftFloat, 9, 3, {myffUnsigned, myffZeroFill}}, "`ratio` FLOAT(9,3) UNSIGNED ZEROFILL"},
        {{"day", myftDate, 1, 0, {myffUnsigned, myffNotNull}}, "`day` DATE NOT NULL"},
        {{"pk", myftBigInt, 20, 0, {myffPriKey, myffUnique, myffNotNull}}, "`pk` BIGINT(20) NOT NULL UNIQUE PRIMARY KEY"},
        {{"yr", myftYear, 4}, "`yr` YEAR"},
        {{"blob", myftLongBlob, 1, 0, {myffBinary}}, "`blob` LONGBLOB"},
    };
    TMyTable *table = Table(101106);
    for (const auto &c : cases) {
        // The columns pile up in one table, which does no harm: GetCreateSQL describes the one
        // column and not its neighbours.
        TMyField *f = Column(table, c.spec);
        EXPECT_EQ(f->GetCreateSQL(), QString::fromUtf8(c.expected)) << c.spec.name;
    }
}

TEST_F(FieldTexts, VersionsAndServerAttributes)
{
    // FLOAT takes UNSIGNED and AUTO_INCREMENT from 4.0.2; TIMESTAMP's number is a display width
    // before 4.1 and a fraction of a second (at most 6) from then on.
    const ColumnSpec ratio{"ratio", myftFloat, 9, 3, {myffUnsigned, myffAutoIncrement}};
    EXPECT_EQ(Column(Table(40001), ratio)->GetCreateSQL(), "`ratio` FLOAT(9,3)");
    // A column that may be NULL says so where the server would otherwise make it NOT NULL: after
    // AUTO_INCREMENT, and on a TIMESTAMP from 4.1 on.
    EXPECT_EQ(Column(Table(40002), ratio)->GetCreateSQL(), "`ratio` FLOAT(9,3) UNSIGNED AUTO_INCREMENT NULL");
    const ColumnSpec stamp{"ts", myftTimestamp, 14};
    EXPECT_EQ(Column(Table(40012), stamp)->GetCreateSQL(), "`ts` TIMESTAMP(14)");
    // At 14 the number exceeds the 6 digits a fraction can have, so it is left out altogether
    // rather than cut to 6. The 3 in the next case is within range and stays.
    EXPECT_EQ(Column(Table(101106), stamp)->GetCreateSQL(), "`ts` TIMESTAMP NULL");
    EXPECT_EQ(Column(Table(101106), ColumnSpec{"ts", myftTimestamp, 3})->GetCreateSQL(), "`ts` TIMESTAMP(3) NULL");
    // Unlike the FLOAT case above, this column gets no NULL after AUTO_INCREMENT: it is in the
    // primary key, which cannot hold NULL.
    const ColumnSpec key{"id", myftInteger, 11, 0, {myffAutoIncrement, myffPriKey}};
    EXPECT_EQ(Column(Table(101106), key)->GetCreateSQL(), "`id` INTEGER(11) AUTO_INCREMENT PRIMARY KEY");

    // What a current server reports is written back: fractions of DATETIME, the type of a column
    // the model has no name for, character set, collation, expressions, generation, comment.
    TMyTable *table = Table(101106);
    TMyField *f = Column(table, {"at", myftDateTime, 3});
    // DATETIME writes its size only when told that the dimension counts. In the previous test a
    // DATETIME of size 1 without this call gives plain DATETIME.
    f->SetUseDimension(true);
    f->SetDefaultValue(QStringLiteral("current_timestamp(3)"));
    f->SetOnUpdate(QStringLiteral("current_timestamp(3)"));
    f->SetInvisible(true);
    EXPECT_EQ(f->GetCreateSQL(), "`at` DATETIME(3) INVISIBLE DEFAULT current_timestamp(3) ON UPDATE current_timestamp(3)");

    TMyField *bits = Column(table, {"b", myftUnknown});
    TMyColumnRow row;
    row.Name = QStringLiteral("b");
    row.Type = QStringLiteral("bit(3)");
    row.Default = QStringLiteral("b'101'");
    // Keeps b'101' bare. Taken as a plain value it would be quoted, and the default would be the
    // text and not the bits.
    row.DefaultExpression = true;
    bits->ReadRow(row);
    EXPECT_EQ(bits->GetCreateSQL(), "`b` bit(3) DEFAULT b'101'");

    TMyField *code = Column(table, {"code", myftVarChar, 10, 0, {myffNotNull, myffBinary}, QStringLiteral("x")});
    code->SetCharset(QStringLiteral("latin1"));
    // With this collation set, the definition writes COLLATE latin1_bin and no BINARY keyword
    // beside it, though the column also has the BINARY flag.
    code->SetCollation(QStringLiteral("latin1_bin"));
    code->SetComment(QStringLiteral("it's"));
    EXPECT_EQ(code->GetCreateSQL(),
              "`code` VARCHAR(10) CHARACTER SET latin1 COLLATE latin1_bin NOT NULL DEFAULT 'x' COMMENT 'it\\'s'");
    // BINARY with a known character set is its binary collation.
    code->SetFlags({myffNotNull});
    // Taking the flag off clears the collation as well; putting it back derives latin1_bin from
    // the character set again.
    EXPECT_EQ(code->Collation(), QString());
    EXPECT_TRUE(code->GetCreateSQL().startsWith("`code` VARCHAR(10) CHARACTER SET latin1 NOT NULL"));
    code->SetFlags({myffNotNull, myffBinary});
    EXPECT_EQ(code->Collation(), "latin1_bin");

    TMyField *twice = Column(table, {"twice", myftInteger, 11, 0, {myffNotNull}, TMyField::NullDefault()});
    // Given without outer parentheses, as the definition adds them: `id` * 2 comes out as (`id` *
    // 2). A default expression, like (1 + 2) below, has to bring its own.
    twice->SetGeneration(QStringLiteral("`id` * 2"));
    twice->SetGenerationKind(QStringLiteral("STORED"));
    EXPECT_EQ(twice->GetCreateSQL(), "`twice` INTEGER(11) GENERATED ALWAYS AS (`id` * 2) STORED NOT NULL");

    TMyField *sum = Column(table, {"sum", myftInteger, 11, 0, {}, QStringLiteral("(1 + 2)")});
    EXPECT_EQ(sum->GetCreateSQL(), "`sum` INTEGER(11) DEFAULT '(1 + 2)'") << "a default set by hand is a value";
    // The text stays the same and only the flag changes: on this INTEGER column the parentheses
    // alone do not make the default an expression.
    sum->SetDefaultExpression(true);
    EXPECT_EQ(sum->GetCreateSQL(), "`sum` INTEGER(11) DEFAULT (1 + 2)");
}

TEST_F(FieldTexts, PureValues)
{
    const struct {
        // The result has no parentheses and no needless quotes, and a doubled quote becomes a
        // single one. Lists without quotes are accepted too: (a, b,) gives a,b, its space and
        // empty tail dropped, while the quoted empty member of ('a','') is a real one and stays as
        // ''.
        const char *values;
        const char *pure;
    } cases[] = {
        {"('a','b c')", "a,b c"}, {"('x')", "x"},     {"", ""},
        // A member with a comma comes back in quotes, so that it stays one member.
        {"('it''s','a,b')", "it's,'a,b'"}, {"(a, b,)", "a,b"}, {"('a','')", "a,''"},
    };
    TMyField *f = Column(Table(101106), {"e", myftEnum});
    for (const auto &c : cases) {
        f->SetValues(QString::fromUtf8(c.values));
        EXPECT_EQ(f->GetPureValues(), QString::fromUtf8(c.pure)) << c.values;
    }
}

TEST_F(FieldTexts, AlterStatementsFromTheLog)
{
    TMyTable *table = Table(101106);
    TMyField *a = Column(table, {"a", myftInteger, 11, 0, {myffNotNull, myffPriKey}});
    TMyField *b = Column(table, {"b", myftVarChar, 10});
    Column(table, {"c", myftVarChar, 10});
    TMyFields *fields = table->Fields();

    // The key is already on the server, and PRIMARY KEY repeated in a MODIFY would ask for a
    // second one, which the server refuses.
    EXPECT_EQ(a->GetAlterSQL(), "ALTER TABLE `t` MODIFY COLUMN `a` INTEGER(11) NOT NULL;")
        << "an empty log modifies, and never with an inline key";

    // A new column: FIRST at the start, AFTER in the middle, nothing at the end.
    TMyField *first = fields->Insert(0);
    Configure(first, {"n0", myftInteger, 4});
    // The list is now n0, a, b, c, so position 2 lies between a and b. That is where AFTER `a`
    // comes from below.
    TMyField *middle = fields->Insert(2);
    Configure(middle, {"n2", myftInteger, 4});
    TMyField *last = fields->Add();
    Configure(last, {"n9", myftInteger, 4, 0, {myffUnique}});
    EXPECT_EQ(first->GetAlterSQL(), "ALTER TABLE `t` ADD COLUMN `n0` INTEGER(4) FIRST;");
    EXPECT_EQ(middle->GetAlterSQL(), "ALTER TABLE `t` ADD COLUMN `n2` INTEGER(4) AFTER `a`;");
    EXPECT_EQ(last->GetAlterSQL(), "ALTER TABLE `t` ADD COLUMN `n9` INTEGER(4) UNIQUE;");

    // Renames and changes in any order give one CHANGE COLUMN from the server's name.
    b->SetName(QStringLiteral("b2"));
    b->SetSize(20);
    b->SetName(QStringLiteral("b3"));
    // The server knows the column as b. The name b2 was replaced before anything was sent, so it
    // must not appear, and the size set between the two renames is carried along.
    EXPECT_EQ(b->GetAlterSQL(), "ALTER TABLE `t` CHANGE COLUMN `b` `b3` VARCHAR(20);");
    // Does what a commit would do to the log: b3 now counts as the server's name, and the next
    // CHANGE starts from it.
    b->ClearChanges(false);
    b->SetSize(30);
    b->SetName(QStringLiteral("b4"));
    EXPECT_EQ(b->GetAlterSQL(), "ALTER TABLE `t` CHANGE COLUMN `b3` `b4` VARCHAR(30);");
    // With no rename in the log the statement is MODIFY, and both changes go into a single
    // definition.
    a->SetSize(10);
    a->SetDefaultValue(QStringLiteral("1"));
    EXPECT_EQ(a->GetAlterSQL(), "ALTER TABLE `t` MODIFY COLUMN `a` INTEGER(10) NOT NULL DEFAULT '1';");

    // A new column dropped again leaves nothing; a dropped column leaves its DROP with the table.
    fields->DeleteItem(fields->IndexOfName(QStringLiteral("n2")), true);
    // The server never had n2, so there is nothing to drop. The table need not have a log at all,
    // which is why that is asked before counting entries.
    EXPECT_FALSE(table->HasModifyList() && table->ModifyList().Count() > 0);
    table->ClearChanges(false);
    fields->DeleteItem(fields->IndexOfName(QStringLiteral("c")), true);
    ASSERT_TRUE(table->IsModified());
    EXPECT_EQ(table->ModifyList().Count(), 1);
    // The entry holds a finished statement, as the column object that could have built it has been
    // deleted.
    EXPECT_EQ(table->ModifyList().Items(0).Text, "ALTER TABLE `t` DROP COLUMN `c`;");
}

// ---- against the server ----

namespace {

class ServerFields : public ServerSchemaTest
{
protected:
    // A table with what current servers add to a column definition.
    void CreateRich()
    {
        // Several columns are near twins that are easily confused: lit defaults to the text NULL
        // and nothing to a real NULL; blank has an empty default and nodefault has none; twice is
        // computed on reading and kept is stored. Tests below count on 21 columns and on two
        // single-column indexes, the primary key and u, so a change here has to be followed there.
        db.exec(QStringLiteral(
            "CREATE TABLE rich ("
            " id INT NOT NULL AUTO_INCREMENT,"
            " code CHAR(5) CHARACTER SET latin1 COLLATE latin1_bin NOT NULL DEFAULT 'x' COMMENT 'the code',"
            " label VARCHAR(50) DEFAULT 'it''s \\\\ \"q\" %_\\n' COMMENT 'hostile '' text',"
            " lit VARCHAR(10) DEFAULT 'NULL',"
            " nothing VARCHAR(10) DEFAULT NULL,"
            " blank VARCHAR(10) NOT NULL DEFAULT '',"
            " nodefault VARCHAR(10) NOT NULL,"
            " ts TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP,"
            " dt DATETIME(3) DEFAULT CURRENT_TIMESTAMP(3),"
            " tm TIME(2),"
            " amount DECIMAL(10,2) UNSIGNED ZEROFILL DEFAULT 1.5,"
            " flag BIT(3) DEFAULT b'101',"
            " total INT DEFAULT (1 + 2),"
            " twice INT AS (total * 2) VIRTUAL,"
            " kept INT AS (total + 1) PERSISTENT,"
            " hidden INT INVISIBLE DEFAULT 7,"
            " body TEXT DEFAULT 'q''s',"
            " kind ENUM('a','b''c') NOT NULL DEFAULT 'b''c',"
            " tags SET('x','y') DEFAULT 'x,y',"
            " vb VARBINARY(7),"
            " u VARCHAR(10),"
            " PRIMARY KEY (id), UNIQUE KEY u (u)) ENGINE=InnoDB"));
    }
};

} // namespace

TEST_F(ServerFields, CommonTypesMadeThroughTheModelReadBackTheSame)
{
    db.exec(QStringLiteral("CREATE TABLE t (id INT NOT NULL PRIMARY KEY)"));
    TMyTable *table = Loaded(QStringLiteral("t"));
    ASSERT_NE(table, nullptr);
    const QString nul = TMyField::NullDefault();
    const QString hostile = QStringLiteral("it's \\ \"x\" %_\n;--");
    const struct {
        ColumnSpec spec;
        // The type as the server spells it, which can differ from the model's spelling:
        // INTEGER(11) comes back as int(11).
        const char *native;
        QString readDefault = {}; // when the server writes the default another way
    } cases[] = {
        {{"c_tiny", myftTinyInt, 4, 0, {}, QStringLiteral("7")}, "tinyint(4)"},
        {{"c_small", myftSmallInt, 6, 0, {myffUnsigned}}, "smallint(6) unsigned"},
        {{"c_medium", myftMediumInt, 9, 0, {myffNotNull}, QStringLiteral("0")}, "mediumint(9)"},
        {{"c_int", myftInteger, 11, 0, {myffUnsigned, myffZeroFill}}, "int(11) unsigned zerofill"},
        {{"c_big", myftBigInt, 20, 0, {}, nul}, "bigint(20)"},
        {{"c_float", myftFloat, 9, 3}, "float(9,3)"},
        {{"c_double", myftDouble, 15, 3}, "double(15,3)"},
        {{"c_dec", myftDecimal, 10, 2, {}, QStringLiteral("12.50")}, "decimal(10,2)"},
        {{"c_date", myftDate, 1, 0, {}, QStringLiteral("2024-02-29")}, "date"},
        {{"c_datetime", myftDateTime, 1, 0, {}, QStringLiteral("2024-01-02 03:04:05")}, "datetime"},
        {{"c_stamp", myftTimestamp, 14, 0, {myffNotNull}, QStringLiteral("CURRENT_TIMESTAMP")}, "timestamp",
         QStringLiteral("current_timestamp()")},
        {{"c_time", myftTime, 1, 0, {}, QStringLiteral("12:30:00")}, "time"},
        {{"c_year", myftYear, 4}, "year(4)"},
        {{"c_char", myftChar, 10, 0, {myffBinary}}, "char(10)"},
        {{"c_varchar", myftVarChar, 40, 0, {}, hostile}, "varchar(40)"},
        {{"c_tinytext", myftTinyText}, "tinytext"},
        {{"c_text", myftText, 1, 0, {}, QStringLiteral("a 'text' default")}, "text"},
        {{"c_blob", myftBlob}, "blob"},
        {{"c_longblob", myftLongBlob}, "longblob"},
        {{"c_enum", myftEnum, 1, 0, {myffNotNull}, QStringLiteral("b'c"), QStringLiteral("('a','b''c')")},
         "enum('a','b''c')"},
        {{"c_set", myftSet, 1, 0, {}, QStringLiteral("x,y"), QStringLiteral("('x','y')")}, "set('x','y')"},
    };
    for (const auto &c : cases)
        Configure(table->Fields()->Add(), c.spec);
    // Going front to back matters. A new column with others behind it is added AFTER the one
    // before it, so that one has to be on the server by then; in reverse order the statement would
    // name an unknown column.
    for (int i = 0; i < table->Fields()->Count(); ++i)
        table->Fields()->GetItem(i)->Commit();
    EXPECT_FALSE(table->IsModified());

    // From here on the values are the server's. Without the reload the checks would compare the
    // model with its own settings.
    table->Load();
    // Key flags are left out, as this test is about what belongs to the column's own definition.
    const TMyFieldFlags compared{myffNotNull, myffUnsigned, myffZeroFill, myffBinary};
    for (const auto &c : cases) {
        const TMyField *f = table->FindField(QString::fromUtf8(c.spec.name));
        ASSERT_NE(f, nullptr) << c.spec.name;
        EXPECT_EQ(f->FieldType(), c.spec.type) << c.spec.name;
        EXPECT_EQ(f->NativeType(), QString::fromUtf8(c.native)) << c.spec.name;
        // The size is compared only where the type uses one: c_date has 1 in its spec, which is
        // never sent. ENUM and SET are described by their member lists, checked through Values
        // below.
        if (f->UseDimension() && c.spec.type != myftEnum && c.spec.type != myftSet) {
            EXPECT_EQ(f->Size(), c.spec.size) << c.spec.name;
            EXPECT_EQ(f->Precision(), c.spec.precision) << c.spec.name;
        }
        // A nullable column without a default reads back with the NULL default.
        const bool nullable = !c.spec.flags.contains(myffNotNull);
        // The server's own spelling comes first, then the NULL marker, then the spec's text. So
        // c_stamp expects current_timestamp(), c_small, nullable with no default, expects the
        // marker, and c_medium expects 0.
        const QString expectedDefault = !c.readDefault.isEmpty()                        ? c.readDefault
                                        : c.spec.defaultValue.isEmpty() && nullable ? nul
                                                                                    : c.spec.defaultValue;
        EXPECT_EQ(f->DefaultValue(), expectedDefault) << c.spec.name;
        EXPECT_EQ(f->Values(), c.spec.values) << c.spec.name;
        // Applied to both sides, so that a flag the column's type does not allow is not reported
        // as a difference.
        const auto kept = [&](TMyFieldFlags flags) {
            TMyFieldFlags out;
            for (TMyFieldFlag flag : {myffNotNull, myffUnsigned, myffZeroFill, myffBinary})
                if (flags.contains(flag) && compared.contains(flag) && f->FlagAllowed(flag))
                    out.include(flag);
            return out;
        };
        EXPECT_EQ(kept(f->Flags()).Bits(), kept(c.spec.flags).Bits()) << c.spec.name;
    }
    // The table is still empty. A left join that matches nothing yields one row all the same, with
    // c_varchar NULL, which reads here as an empty string.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT c_varchar FROM (SELECT 1) one LEFT JOIN t ON FALSE")), QString());
    // Leaves c_varchar out, so the stored value is the server's own reading of the default. If it
    // equals the original, the quotes, the backslash and the line break all survived the escaping.
    db.exec(QStringLiteral("INSERT INTO t (id) VALUES (1)"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT c_varchar FROM t")), hostile);
}

TEST_F(ServerFields, ModifyingAColumnUnchangedChangesNothingOnTheServer)
{
    CreateRich();
    const QString before = CreateText(QStringLiteral("rich"));
    TMyTable *table = Loaded(QStringLiteral("rich"));
    ASSERT_NE(table, nullptr);
    // Makes sure the loop covers the whole table; a column the model failed to load would
    // otherwise go untested without notice.
    ASSERT_EQ(table->Fields()->Count(), 21);
    for (int i = 0; i < table->Fields()->Count(); ++i) {
        const TMyField *f = table->Fields()->GetItem(i);
        // Nothing was edited, yet this is a full definition, and MODIFY replaces everything the
        // column had. An attribute the model failed to read or to write back would be lost on the
        // server right here.
        const QString sql = f->GetAlterSQL();
        ASSERT_TRUE(sql.startsWith(QStringLiteral("ALTER TABLE `rich` MODIFY COLUMN "))) << sql.toStdString();
        EXPECT_NO_THROW(database->ExecScript(sql)) << sql.toStdString();
        // Compared after each statement, so the failure names the column that caused it.
        EXPECT_EQ(CreateText(QStringLiteral("rich")), before) << sql.toStdString();
    }
    // One row for the primary key and one for u. Had the MODIFY of u repeated UNIQUE, the server
    // would have added another index.
    EXPECT_EQ(db.column(QStringLiteral("SHOW INDEX FROM rich")).size(), 2) << "no index added";
}

TEST_F(ServerFields, RenameOrModifyChangesOnlyThatAttribute)
{
    CreateRich();
    TMyTable *table = Loaded(QStringLiteral("rich"));
    ASSERT_NE(table, nullptr);
    // Looks the column up by name on each call, because the table is reloaded between calls. A
    // column that is not found gives an empty list.
    const auto describe = [&](const char *name) {
        const TMyField *f = table->FindField(QString::fromLatin1(name));
        return f ? Describe(f) : QStringList();
    };
    const struct {
        const char *name;
        const char *newName;
        std::function<void(TMyField *)> change;
        // The full set of attributes allowed to change, each as old -> new. Anything else that
        // moved along appears as an extra entry and fails the case.
        QStringList differences;
    } cases[] = {
        {"id", "ident", [](TMyField *f) { f->SetName(QStringLiteral("ident")); f->SetSize(10); },
         {"name=id -> name=ident", "native=int(11) -> native=int(10)", "size=11 -> size=10"}},
        {"code", "code", [](TMyField *f) { f->SetComment(QStringLiteral("new")); }, {"comment=the code -> comment=new"}},
        {"ts", "stamp", [](TMyField *f) { f->SetName(QStringLiteral("stamp")); }, {"name=ts -> name=stamp"}},
        {"u", "u", [](TMyField *f) { f->SetSize(20); },
         {"native=varchar(10) -> native=varchar(20)", "size=10 -> size=20"}},
        {"twice", "twice", [](TMyField *f) { f->SetComment(QStringLiteral("x2")); }, {"comment= -> comment=x2"}},
        {"hidden", "seen", [](TMyField *f) { f->SetName(QStringLiteral("seen")); f->SetInvisible(false); },
         {"name=hidden -> name=seen", "invisible=1 -> invisible=0"}},
    };
    for (const auto &c : cases) {
        // Taken as text before the edit, because the field object itself is about to change.
        const QStringList before = describe(c.name);
        ASSERT_FALSE(before.isEmpty()) << c.name;
        TMyField *f = table->FindField(QString::fromLatin1(c.name));
        c.change(f);
        EXPECT_NO_THROW(f->Commit()) << c.name;
        // Needed so that the second description comes from the server and not from the edit just
        // made in the model.
        table->Load();
        EXPECT_EQ(Differences(before, describe(c.newName)), c.differences) << c.name;
    }
    EXPECT_EQ(db.column(QStringLiteral("SHOW INDEX FROM rich")).size(), 2) << "no duplicate unique index";
}

TEST_F(ServerFields, ColumnMadeUniqueGetsOneUniqueKey)
{
    db.exec(QStringLiteral("CREATE TABLE uq (id INT PRIMARY KEY, code VARCHAR(10) NOT NULL, dup INT) ENGINE=InnoDB"));
    // The value 5 stands twice in dup, so no unique key can be built on that column later in the
    // test.
    db.exec(QStringLiteral("INSERT INTO uq VALUES (1, 'a', 5), (2, 'b', 5)"));
    // Lists the unique keys other than the primary one as key:column, sorted by key name. A second
    // key on the same column would show as one more entry.
    const auto uniqueKeys = [&] {
        return db.column(QStringLiteral("SELECT CONCAT(INDEX_NAME, ':', COLUMN_NAME) FROM information_schema.STATISTICS "
                                        "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'uq' AND NON_UNIQUE = 0 "
                                        "AND INDEX_NAME <> 'PRIMARY' ORDER BY INDEX_NAME"));
    };
    TMyTable *table = Loaded(QStringLiteral("uq"));
    ASSERT_NE(table, nullptr);
    TMyField *code = table->FindField(QStringLiteral("code"));
    // Copied, extended and set back, so that flags the column already has, such as NOT NULL, are
    // kept.
    TMyFieldFlags flags = code->Flags();
    flags.include(myffUnique);
    code->SetFlags(flags);
    ASSERT_NO_THROW(code->Commit());
    EXPECT_EQ(uniqueKeys(), QStringList{QStringLiteral("code:code")});
    // Later changes, with the flag still set, and a fresh read add no second key.
    code->SetSize(20);
    ASSERT_NO_THROW(code->Commit());
    table->Load();
    // Looked up again after the reload instead of relying on the earlier pointer.
    code = table->FindField(QStringLiteral("code"));
    code->SetName(QStringLiteral("ref"));
    ASSERT_NO_THROW(code->Commit());
    // The key keeps the name it got when it was made, while its column follows the rename.
    EXPECT_EQ(uniqueKeys(), QStringList{QStringLiteral("code:ref")});
    // Duplicates refuse the key: the server's error comes back and nothing is left behind.
    TMyField *dup = table->FindField(QStringLiteral("dup"));
    flags = dup->Flags();
    flags.include(myffUnique);
    dup->SetFlags(flags);
    EXPECT_THROW(dup->Commit(), EDatabaseError);
    EXPECT_EQ(uniqueKeys(), QStringList{QStringLiteral("code:ref")});
}

TEST_F(ServerFields, ReloadFollowsTheServersOrderWithoutLoggingChanges)
{
    db.exec(QStringLiteral("CREATE TABLE t (a INT, b INT, c VARCHAR(5))"));
    TMyTable *table = Loaded(QStringLiteral("t"));
    ASSERT_NE(table, nullptr);
    // Changes the table behind the model's back, over the fixture's own connection: c moves to the
    // front and grows from 5 to 9, b goes and d arrives.
    db.exec(QStringLiteral("ALTER TABLE t MODIFY c VARCHAR(9) FIRST, DROP COLUMN b, ADD d DATE"));
    // The list has to follow all of that without treating it as edits. A logged drop of b, for
    // instance, would be sent with the next commit, for a column that no longer exists.
    table->Fields()->Load();
    QStringList names;
    for (int i = 0; i < table->Fields()->Count(); ++i)
        names << table->Fields()->GetItem(i)->GetName();
    EXPECT_EQ(names, (QStringList{"c", "a", "d"}));
    EXPECT_EQ(table->FindField(QStringLiteral("c"))->Size(), 9);
    EXPECT_FALSE(table->IsModified()) << "no drop, create or change was logged";
}

TEST_F(ServerFields, OneColumnLoadsItsOwnRowWhateverItsNameHolds)
{
    // The names come in pairs that a LIKE pattern would confuse: a_b as a pattern also matches
    // axb, and p%q also matches pzzq. The last name adds a quote and a backslash.
    db.exec(QStringLiteral("CREATE TABLE t (`a_b` INT, `axb` VARCHAR(3), `p%q` DATE, `pzzq` TIME, `it's\\x` CHAR(2))"));
    const QString expected[][2] = {
        {"a_b", "int(11)"}, {"axb", "varchar(3)"}, {"p%q", "date"}, {"pzzq", "time"}, {"it's\\x", "char(2)"}};
    TMyTable *table = Loaded(QStringLiteral("t"));
    ASSERT_NE(table, nullptr);
    table->Fields()->Clear();
    // Loads bare names, so the type seen after a single column's Load can only come from that
    // call.
    table->Fields()->LoadNames();
    ASSERT_EQ(table->Fields()->Count(), 5);
    for (const auto &e : expected) {
        TMyField *f = table->FindField(e[0]);
        ASSERT_NE(f, nullptr) << e[0].toStdString();
        EXPECT_EQ(f->NativeType(), QString()) << "names only";
        f->Load();
        EXPECT_EQ(f->NativeType(), e[1]) << e[0].toStdString();
        // The pattern of the older servers' SHOW COLUMNS matches that column alone.
        DbQuery query(&database->Transaction());
        query.Open(QStringLiteral("SHOW COLUMNS FROM `t` LIKE %1").arg(LikeLiteral(e[0], &database->Transaction())));
        // Unescaped, the pattern a_b would return two rows here, its own and that of axb.
        EXPECT_EQ(query.RowCount(), 1u) << e[0].toStdString();
        EXPECT_EQ(query.AsString(0), e[0]);
    }
}

TEST(OlderServerFields, ShowColumnsAndTheResultDescription)
{
    tidewell::test::TestDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (h INT INVISIBLE, `a_b` INT, axb INT, id INT NOT NULL PRIMARY KEY,"
                           " v VARCHAR(50) NOT NULL, d DECIMAL(10,2))"));
    VersionedDatabases databases;
    // The version given here is a placeholder until the connection is made. The test then sets an
    // old version before each kind of read, while the server that answers is the current one.
    TVersionedDatabase *database = databases.Add(0);
    ConfigureRegistration(database, db.name());
    ASSERT_TRUE(database->Connect());

    // 4.1: sizes from the type text; flags from the result, found by name (the invisible column is
    // not in the result, so positions differ).
    database->SetVersion(40100);
    // Created after connecting, so it starts with the statements that read the table.
    MonitorLog log;
    database->GetTables(true);
    TMyTable *table = database->FindTable(QStringLiteral("t"), false);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(log.Sent().contains(QStringLiteral("SHOW FULL COLUMNS FROM `t`;")));
    EXPECT_TRUE(log.Sent().contains(QStringLiteral("SELECT * FROM `t` LIMIT 0;")));
    const TMyField *v = table->FindField(QStringLiteral("v"));
    ASSERT_NE(v, nullptr);
    // In a four-byte character set 50 characters take up to 200 bytes, so a size taken from a byte
    // length would come out too large.
    EXPECT_EQ(v->Size(), 50) << "declared length, not bytes";
    EXPECT_TRUE(v->Flags().contains(myffNotNull));
    // The result holds a_b, axb, id, v, d, without h. Matched by position, id, fourth in the
    // table, would take the flags of v and lose its primary key.
    EXPECT_EQ(table->FindField(QStringLiteral("id"))->Flags(), (TMyFieldFlags{myffNotNull, myffPriKey}));
    EXPECT_EQ(table->FindField(QStringLiteral("h"))->Flags(), TMyFieldFlags{});
    // Asked of the server rather than written out, since it follows from the database's default
    // collation.
    EXPECT_EQ(v->Collation(), db.scalar(QStringLiteral("SELECT COLLATION_NAME FROM information_schema.COLUMNS"
                                                       " WHERE TABLE_SCHEMA = DATABASE() AND COLUMN_NAME = 'v'")));

    // One column: its name as a pattern that matches only itself.
    log.statements.clear();
    TMyField *ab = table->FindField(QStringLiteral("a_b"));
    ab->Load();
    // The four backslashes are two in the statement. The server's string literal turns those into
    // one, and LIKE then reads \_ as a plain underscore.
    EXPECT_EQ(log.Sent(), (QStringList{"SHOW FULL COLUMNS FROM `t` LIKE 'a\\\\_b';", "SELECT * FROM `t` LIMIT 0;"}));
    EXPECT_EQ(ab->NativeType(), "int(11)");

    // 3.23: sizes from the result; a DECIMAL's length counts its sign and point.
    database->SetVersion(32300);
    table->Fields()->Load();
    const TMyField *d = table->FindField(QStringLiteral("d"));
    // The result describes a signed DECIMAL(10,2) as 12 characters long. Taking off one for the
    // sign and one for the point leaves the declared 10.
    EXPECT_EQ(d->Size(), 10);
    EXPECT_EQ(d->Precision(), 2);
}
