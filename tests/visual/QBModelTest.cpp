// The query model: places, aliases, renames, finders, operators and destruction.
#include "tests/visual/QBModelTools.h"

#include "shell/QBStyles.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace tidewell::test;

namespace {
// Field names in select-list order.
QStringList Places(const TQBSelectParser &p)
{
    // A position that yields no field shows up as "?", so a gap in the numbering fails the
    // comparison as readable text instead of dereferencing null.
    QStringList names;
    for (int i = 0; i < p.TableDefs()->GetFieldCount(); ++i) {
        const TQBFieldDef *f = p.TableDefs()->FieldByPosition(i);
        names << (f ? f->Name() : QStringLiteral("?"));
    }
    return names;
}

// Each join becomes "owner alias->target", listed by table def and then by place in the owner's
// join list. The order in which joins were made across tables doesn't show here.
QStringList Targets(const TQBSelectParser &p)
{
    QStringList targets;
    for (int t = 0; t < p.TableDefs()->Count(); ++t) {
        const TQBJoinDefs *joins = p.TableDefs()->Items(t)->JoinDefs();
        for (int j = 0; j < joins->Count(); ++j)
            targets << p.TableDefs()->Items(t)->Alias() + QStringLiteral("->") + joins->Items(j)->TargetTable();
    }
    return targets;
}
} // namespace

// Positions are numbered once across the whole statement, not per table def, so edits to one table
// renumber the fields of the others.
TEST(QBModel, PlacesAcrossTableDefs)
{
    TQBMySelectParser p;
    TQBTableDef *a = AddTable(p, QStringLiteral("a"));
    TQBTableDef *b = AddTable(p, QStringLiteral("b"));
    for (const char *n : {"a0", "a1", "a2"})
        AddField(a, QString::fromLatin1(n));
    // b0 is the first field of b, yet a already holds places 0 to 2, so it gets 3. The next field
    // added to a then lands behind it at 4.
    EXPECT_EQ(AddField(b, QStringLiteral("b0"))->Position(), 3);
    AddField(a, QStringLiteral("a3"));
    EXPECT_EQ(Places(p), QStringList({"a0", "a1", "a2", "b0", "a3"}));

    // Out of range changes nothing; moves shift the fields between.
    a->FieldDefs()->FindByName(QStringLiteral("a0"))->SetPosition(5);
    // With five fields the valid places are 0 to 4. Both 5 and -1 are ignored rather than clamped
    // to the nearest end.
    a->FieldDefs()->FindByName(QStringLiteral("a0"))->SetPosition(-1);
    EXPECT_EQ(Places(p), QStringList({"a0", "a1", "a2", "b0", "a3"}));
    // a3 goes from 4 to 1, so a1, a2 and b0 each move up by one.
    a->FieldDefs()->FindByName(QStringLiteral("a3"))->SetPosition(1);
    EXPECT_EQ(Places(p), QStringList({"a0", "a3", "a1", "a2", "b0"}));
    // The argument is the final place: a0 goes from 0 to 3, a3, a1 and a2 each move down by one,
    // and b0 stays at 4.
    a->FieldDefs()->FindByName(QStringLiteral("a0"))->SetPosition(3);
    EXPECT_EQ(Places(p), QStringList({"a3", "a1", "a2", "a0", "b0"}));

    // Deleting keeps the places dense.
    a->FieldDefs()->FindByName(QStringLiteral("a1"))->Free();
    EXPECT_EQ(Places(p), QStringList({"a3", "a2", "a0", "b0"}));
    // Looking a field up by place and asking for its place must agree, which shows that both
    // directions were renumbered after the deletion.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.TableDefs()->FieldByPosition(i)->Position(), i);
    // Deleting the table def takes its three remaining fields along, so b0 drops from 3 to 0. The
    // pointer a must not be used after this.
    p.TableDefs()->Delete(0);
    EXPECT_EQ(Places(p), QStringList({"b0"}));
    EXPECT_EQ(b->FieldDefs()->Items(0)->Position(), 0);
    EXPECT_EQ(p.TableDefs()->FieldByPosition(1), nullptr);

    // Outside a statement a field's place is its index in its own list.
    TQBFieldDefs loose(nullptr);
    TQBFieldDef *x = loose.Add();
    TQBFieldDef *y = loose.Add();
    TQBFieldDef *z = loose.Add();
    EXPECT_EQ(z->Position(), 2);
    // Without a statement there is no select list to move within, so even the valid index 0 leaves
    // z where it is. Only removing x shifts the others down.
    z->SetPosition(0);
    EXPECT_EQ(z->Position(), 2);
    x->Free();
    EXPECT_EQ(y->Position(), 0);
    EXPECT_EQ(z->Position(), 1);
}

TEST(QBModel, TableNameAndAliasRenames)
{
    TQBMySelectParser p;
    TQBTableDef *orders = AddTable(p, QStringLiteral("orders"), QStringLiteral("cust"));
    // An alias given explicitly survives a change of table name. Table t below has none, so its
    // alias follows the name, and the lookup by the old alias has to stop finding it.
    orders->SetTableName(QStringLiteral("orders2"));
    EXPECT_EQ(orders->Alias(), QStringLiteral("cust"));
    TQBTableDef *t = AddTable(p, QStringLiteral("t"));
    EXPECT_EQ(t->Alias(), QStringLiteral("t"));
    t->SetTableName(QStringLiteral("t2"));
    EXPECT_EQ(t->Alias(), QStringLiteral("t2"));
    EXPECT_EQ(p.TableDefs()->FindByAlias(QStringLiteral("t2")), t);
    EXPECT_EQ(p.TableDefs()->FindByAlias(QStringLiteral("t")), nullptr);
    EXPECT_EQ(p.TableDefs()->FindByName(QStringLiteral("t2")), t);

    // Renaming alias o to ord: ORDER BY lines qualified by o and joins targeting o follow.
    TQBTableDef *o = AddTable(p, QStringLiteral("orders"), QStringLiteral("o"));
    TQBTableDef *x = AddTable(p, QStringLiteral("x"));
    // This join is made before the one from t, but t stands earlier in the table list, so its join
    // comes first in the expected targets.
    AddJoin(x, QStringLiteral("id"), QStringLiteral("o"), QStringLiteral("xid"));
    AddJoin(t, QStringLiteral("id"), QStringLiteral("x"), QStringLiteral("tid"));
    TQBOrderByItems *lines = p.OrderByItems();
    lines->AddItem(QStringLiteral("o.date"), 1);
    // This line and the next two probe the qualifier match: a column that merely starts with o
    // stays, an upper case O counts as the alias, and an unqualified name stays.
    lines->Add(QStringLiteral("x.o_date"));
    lines->Add(QStringLiteral("O.qty"));
    lines->Add(QStringLiteral("date"));
    o->SetAlias(QStringLiteral("ord"));
    // ORD is a function name, so the alias is written quoted.
    EXPECT_EQ(lines->Lines(), QStringList({"`ord`.date", "x.o_date", "`ord`.qty", "date"}));
    // Rewriting the text of a line must leave the direction stored with it untouched.
    EXPECT_EQ(lines->GetDirection(0), 1);
    EXPECT_EQ(Targets(p), QStringList({"t2->x", "x->ord"}));
    EXPECT_TRUE(p.TableDefs()->IsJoinTarget(o));

    // A quoted qualifier is recognised and the new alias written as it must be.
    o->SetAlias(QStringLiteral("my o"));
    EXPECT_EQ(lines->Lines(), QStringList({"`my o`.date", "x.o_date", "`my o`.qty", "date"}));
    lines->Add(QStringLiteral("`my o`.`a b`"));
    // Only the qualifier is rewritten. The new alias k needs no quotes, while the column part
    // keeps the ones it had.
    o->SetAlias(QStringLiteral("k"));
    EXPECT_EQ(lines->Lines().last(), QStringLiteral("k.`a b`"));

    // A table def that shares its alias with another does not take the other's references along.
    TQBTableDef *copy = p.TableDefs()->Add();
    // The copy brings no joins with it: the targets checked below hold a single entry leading to
    // k, the one owned by x.
    copy->Assign(x);
    copy->SetAlias(QString());
    EXPECT_EQ(Targets(p), QStringList({"t2->x", "x->k"}));
    EXPECT_EQ(x->Alias(), QStringLiteral("x"));
}

TEST(QBModel, UniqueAliases)
{
    TQBMySelectParser p;
    TQBTableDefs *defs = p.TableDefs();
    TQBTableDef *t = AddTable(p, QStringLiteral("t"));
    TQBTableDef *u = AddTable(p, QStringLiteral("u"));
    // The second argument forces a number: with nothing taken, false returns the base name itself
    // and true starts at id1.
    EXPECT_EQ(defs->MakeUniqueAlias(QStringLiteral("id"), false), QStringLiteral("id"));
    EXPECT_EQ(defs->MakeUniqueAlias(QStringLiteral("id"), true), QStringLiteral("id1"));

    // Default aliases are held back until EndUpdate, so they are chosen with every field of the
    // batch known. That is why b still has an empty alias just before the call.
    defs->BeginUpdate();
    AddField(t, QStringLiteral("a"), QStringLiteral("id"));
    TQBFieldDef *b = AddField(t, QStringLiteral("id"));
    AddField(u, QStringLiteral("x"), QStringLiteral("id1"));
    TQBFieldDef *f = AddCall(t, QStringLiteral("COUNT"), {QStringLiteral("*")});
    AddField(t, QStringLiteral("z"), QStringLiteral("COUNT"));
    AddField(t, QString()); // what a bare star leaves
    EXPECT_TRUE(b->Alias().isEmpty());
    defs->EndUpdate();
    EXPECT_EQ(b->Alias(), QStringLiteral("id2")); // id1 is taken in u
    // A function call without an alias gets a numbered FIELD_ name instead of one built from the
    // function's name.
    EXPECT_EQ(f->Alias(), QStringLiteral("FIELD_1"));
    // Index 4 is the nameless field, after a, id, COUNT and z. Having no name, it is given no
    // alias either.
    EXPECT_TRUE(t->FieldDefs()->Items(4)->Alias().isEmpty());
    EXPECT_TRUE(defs->IsAliasUsed(QStringLiteral("id2")));
    // The field's own alias id2 counts as taken, so the search goes past id, id1 and id2 to id3.
    // For the base id2 the number is appended to the whole text, which gives id21.
    EXPECT_EQ(b->MakeUniqueAlias(QStringLiteral("id"), false), QStringLiteral("id3"));
    EXPECT_EQ(b->MakeUniqueAlias(QStringLiteral("k"), false), QStringLiteral("k"));
    EXPECT_EQ(b->MakeUniqueAlias(QStringLiteral("id2"), false), QStringLiteral("id21"));

    // A field that belongs to no list has no other aliases to collide with, so only the forced
    // number changes the result.
    TQBFieldDef loose;
    EXPECT_EQ(loose.MakeUniqueAlias(QStringLiteral("id"), false), QStringLiteral("id"));
    EXPECT_EQ(loose.MakeUniqueAlias(QStringLiteral("id"), true), QStringLiteral("id1"));
}

TEST(QBModel, OperatorsAndBinding)
{
    TQBSelectParser p;
    const TQBOperators *ops = p.Operators();
    ASSERT_EQ(ops->Count(), 14);
    // The partial flag tells that the text is only the beginning of the caption found. Case is
    // ignored, and "not" alone settles on NOT LIKE although NOT BETWEEN and NOT IN begin the same
    // way.
    const struct {
        const char *text;
        const char *caption;
        bool partial;
    } cases[] = {
        {"not", "NOT LIKE", true}, {"in", "IN", false},       {"IS", "IS NULL", true},
        {"is not null", "IS NOT NULL", false}, {"<", "<", false}, {"NOT B", "NOT BETWEEN", true},
        {"~", nullptr, false},
    };
    for (const auto &c : cases) {
        // Starting from the opposite of the expected value proves that MatchCaption wrote the
        // flag, since an untouched variable would fail the check below.
        bool partial = !c.partial;
        const TQBOperator *op = ops->MatchCaption(QString::fromLatin1(c.text), partial);
        if (!c.caption) {
            EXPECT_EQ(op, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(op, nullptr) << c.text;
        EXPECT_EQ(op->Caption, QString::fromLatin1(c.caption)) << c.text;
        EXPECT_EQ(partial, c.partial) << c.text;
    }
    const TQBOperator *between = ops->FindByName(QStringLiteral("BETWEEN"));
    ASSERT_NE(between, nullptr);
    // BETWEEN takes two right operands with AND between them, whereas NOT IN takes a comma
    // separated list.
    EXPECT_EQ(between->Count, 2);
    EXPECT_EQ(between->Relate, QStringLiteral("AND"));
    EXPECT_TRUE(ops->FindByCaption(QStringLiteral("NOT IN"))->CommaList);

    // Binding keeps a known operator and replaces an unknown one with the first.
    TQBCriterion tilde, like;
    // An unbound criterion accepts any operator text, because the list to check it against comes
    // with the parser. The check happens in SetParser.
    tilde.SetOperator(QStringLiteral("~"));
    like.SetOperator(QStringLiteral("LIKE"));
    tilde.SetParser(&p);
    like.SetParser(&p);
    EXPECT_EQ(tilde.Operator(), QStringLiteral("="));
    EXPECT_EQ(like.Operator(), QStringLiteral("LIKE"));
    EXPECT_EQ(p.WhereItems()->Add()->Operator(), QStringLiteral("="));
    // Binding also reaches the nested value list and subgroup, so neither has to be bound by hand.
    EXPECT_EQ(tilde.Values()->Parser(), &p);
    EXPECT_EQ(tilde.SubCriteria()->Parser(), &p);

    // The value 5 lies past the last group kind and must give an empty caption.
    for (int k = 0; k <= 5; ++k)
        EXPECT_EQ(GroupKindCaption(k), QStringList({"All", "Any", "None", "Not all", "Not", ""})[k]);
}

TEST(QBModel, DestroyingATableDef)
{
    TQBMySelectParser p;
    TQBTableDef *a = AddTable(p, QStringLiteral("a"));
    TQBTableDef *b = AddTable(p, QStringLiteral("b"));
    TQBTableDef *c = AddTable(p, QStringLiteral("c"));
    AddField(b, QStringLiteral("x"));
    // Two joins lead to b from different owners and one leads from a to c. Freeing b must remove
    // the first two from their owners' lists and leave the third alone.
    AddJoin(a, QStringLiteral("id"), QStringLiteral("b"), QStringLiteral("aid"));
    AddJoin(c, QStringLiteral("id"), QStringLiteral("b"), QStringLiteral("cid"));
    AddJoin(a, QStringLiteral("id"), QStringLiteral("c"), QStringLiteral("aid"));
    p.OrderByItems()->Add(QStringLiteral("b.x"));
    p.OrderByItems()->Add(QStringLiteral("a.y"));
    ASSERT_TRUE(p.TableDefs()->IsJoinTarget(b));

    // Besides the joins, the sort line qualified by b and its field x go too. That was the only
    // field in the model, so the count falls to 0.
    b->Free();
    EXPECT_EQ(Targets(p), QStringList({"a->c"}));
    EXPECT_EQ(p.OrderByItems()->Lines(), QStringList({"a.y"}));
    EXPECT_EQ(p.TableDefs()->FindByAlias(QStringLiteral("b")), nullptr);
    EXPECT_EQ(p.TableDefs()->GetFieldCount(), 0);
    EXPECT_TRUE(p.TableDefs()->IsJoinTarget(c));
    c->Free();
    EXPECT_TRUE(Targets(p).isEmpty());
}

// Random edits: every index answers as a walk over the model would.
TEST(QBModel, IndexesFollowEveryEdit)
{
    TQBMySelectParser p;
    TQBTableDefs *defs = p.TableDefs();
    // The fixed seed makes every run perform the same edits, so a failing step number can be
    // reproduced.
    QRandomGenerator rng(58);
    // Only four numbers per prefix exist, so duplicate names and aliases come up often and
    // exercise the choice between equal keys.
    const auto name = [&](const char *prefix) { return QString::fromLatin1(prefix) + QString::number(rng.bounded(4)); };
    const auto anyTable = [&]() -> TQBTableDef * { return defs->Count() ? defs->Items(int(rng.bounded(defs->Count()))) : nullptr; };
    for (int step = 0; step < 3000; ++step) {
        TQBTableDef *t = anyTable();
        // A missing table gives zero fields and joins, which leaves f and j null. The cases below
        // test these pointers before using them.
        const int fields = t ? t->FieldDefs()->Count() : 0;
        TQBFieldDef *f = fields ? t->FieldDefs()->Items(int(rng.bounded(fields))) : nullptr;
        const int joins = t ? t->JoinDefs()->Count() : 0;
        TQBJoinDef *j = joins ? t->JoinDefs()->Items(int(rng.bounded(joins))) : nullptr;
        switch (rng.bounded(13)) {
        case 0: AddTable(p, name("t")); break;
        case 1: if (t) t->SetAlias(name("a")); break;
        case 2: if (t) t->SetTableName(name("t")); break;
        case 3: if (t && rng.bounded(3) == 0) t->Free(); break;
        case 4: if (t) AddField(t, name("f")); break;
        case 5: if (f) f->SetName(name("f")); break;
        case 6: if (f) f->SetAlias(name("f")); break;
        case 7: if (f) f->Free(); break;
        // The bound is one more than the count, so the place just past the end is drawn as well
        // and has to be ignored.
        case 8: if (f) f->SetPosition(int(rng.bounded(defs->GetFieldCount() + 1))); break;
        case 9: if (t) AddJoin(t, name("f"), name("a"), name("f")); break;
        // Joins start with targets of the alias prefix, and the next case switches them to table
        // names. Both can match, since a table def without its own alias answers to its table
        // name.
        case 10: if (j) j->SetTargetTable(name("t")); break;
        case 11: if (j) j->Free(); break;
        case 12: if (f) f->Clear(); break;
        }
        // Brute force over the model.
        std::vector<const TQBFieldDef *> all;
        // The step may have freed t, f or j, so the walk reads everything anew from the table defs
        // and doesn't touch those pointers.
        for (int i = 0; i < defs->Count(); ++i)
            for (int k = 0; k < defs->Items(i)->FieldDefs()->Count(); ++k)
                all.push_back(defs->Items(i)->FieldDefs()->Items(k));
        ASSERT_EQ(defs->GetFieldCount(), int(all.size())) << step;
        std::vector<bool> seen(all.size());
        for (const TQBFieldDef *field : all) {
            ASSERT_GE(field->Position(), 0);
            // One place can return only one field, so two fields sharing a place would fail here
            // for at least one of them.
            ASSERT_EQ(defs->FieldByPosition(field->Position()), field) << step;
            seen[size_t(field->Position())] = true;
        }
        for (const char *prefix : {"t", "a", "f"}) {
            for (int n = 0; n < 4; ++n) {
                const QString key = QString::fromLatin1(prefix) + QString::number(n);
                TQBTableDef *byAlias = nullptr, *byName = nullptr;
                bool targeted = false, aliasUsed = false;
                // Walking backwards leaves the lowest index in the result. If table defs 0 and 2
                // both have alias a1, 2 is stored first and then replaced by 0, the one the finder
                // must return.
                for (int i = defs->Count() - 1; i >= 0; --i) {
                    if (defs->Items(i)->Alias() == key)
                        byAlias = defs->Items(i);
                    if (defs->Items(i)->TableName() == key)
                        byName = defs->Items(i);
                    for (int k = 0; k < defs->Items(i)->JoinDefs()->Count(); ++k)
                        targeted |= defs->Items(i)->JoinDefs()->Items(k)->TargetTable() == key;
                }
                // Only field aliases count as used here. A table def with the same alias doesn't
                // make the key taken.
                for (const TQBFieldDef *field : all)
                    aliasUsed |= field->Alias() == key;
                ASSERT_EQ(defs->FindByAlias(key), byAlias) << step << key.toStdString();
                ASSERT_EQ(defs->FindByName(key), byName) << step;
                ASSERT_EQ(defs->IsAliasUsed(key), aliasUsed) << step;
                // Several table defs may share the alias, and the question is put only to the
                // first of them, the one FindByAlias returns.
                if (byAlias) {
                    ASSERT_EQ(defs->IsJoinTarget(byAlias), targeted) << step;
                }
                for (int i = 0; i < defs->Count(); ++i) {
                    const TQBFieldDefs *list = defs->Items(i)->FieldDefs();
                    const TQBFieldDef *first = nullptr, *firstAlias = nullptr;
                    // The same backward walk applies within each list: among fields with equal
                    // names or aliases, the first is expected.
                    for (int k = list->Count() - 1; k >= 0; --k) {
                        if (list->Items(k)->Name() == key)
                            first = list->Items(k);
                        if (list->Items(k)->Alias() == key)
                            firstAlias = list->Items(k);
                    }
                    ASSERT_EQ(list->FindByName(key), first) << step;
                    ASSERT_EQ(list->FindByAlias(key), firstAlias) << step;
                }
            }
        }
    }
}

TEST(QBModel, ParserCopyAndClear)
{
    TQBMySelectParser source;
    TQBTableDef *a = AddTable(source, QStringLiteral("a"));
    TQBTableDef *b = AddTable(source, QStringLiteral("b"), QStringLiteral("bb"));
    TQBTableDef *c = AddTable(source, QStringLiteral("c"));
    AddField(a, QStringLiteral("a1"));
    AddField(b, QStringLiteral("b1"), QStringLiteral("x"));
    AddField(a, QStringLiteral("a2"));
    // The fields stood as a1, b1, a2, and b1 now moves to the front. Table b comes after a, so a
    // copy that merely added fields table by table would get the order wrong.
    b->FieldDefs()->Items(0)->SetPosition(0);
    // The join of c is made before that of a, against the order of the table list. The serial
    // numbers compared further down must keep this order in the copy.
    AddJoin(c, QStringLiteral("id"), QStringLiteral("a"), QStringLiteral("cid"));
    AddJoin(a, QStringLiteral("id"), QStringLiteral("bb"), QStringLiteral("aid"), 1);
    c->SetIsProcedure(true);
    AddCondition(source.WhereItems(), QStringLiteral("a1"), QStringLiteral(">"), {QStringLiteral("1")});
    source.HavingItems()->SetGroupKind(qgkAny);
    source.OrderByItems()->AddItem(QStringLiteral("a.a1"), 1);
    source.GroupByItems()->Add(QStringLiteral("a.a1"));
    // A limit of 0 is still a limit that has been set, so HasLimit must report true in the copy.
    source.MySQLOptions()->SetLimit(0);
    source.MySQLOptions()->DistinctKind = qmdDistinctRow;
    source.ScriptFormat()->KeywordsFormat = qfmLowerCase;

    TQBMySelectParser copy;
    copy.Assign(&source);
    // Comparing the generated statements covers in one step whatever GetSQL writes; the checks
    // after it look at the model directly.
    EXPECT_EQ(copy.GetSQL(), source.GetSQL());
    EXPECT_EQ(Places(copy), QStringList({"b1", "a1", "a2"}));
    EXPECT_TRUE(copy.TableDefs()->Items(2)->IsProcedure());
    EXPECT_EQ(copy.HavingItems()->GroupKind(), qgkAny);
    EXPECT_EQ(copy.OrderByItems()->GetDirection(0), 1);
    EXPECT_TRUE(copy.MySQLOptions()->HasLimit());
    // The copy is bound to its own parser throughout.
    EXPECT_EQ(copy.TableDefs()->Items(0)->FieldDefs()->Items(0)->Parser(), &copy);
    EXPECT_EQ(copy.TableDefs()->Items(0)->JoinDefs()->Items(0)->Parser(), &copy);
    EXPECT_EQ(copy.WhereItems()->Items(0)->Expression()->Parser(), &copy);
    // The joins keep the order they were made in.
    EXPECT_LT(copy.TableDefs()->Items(2)->JoinDefs()->Items(0)->Serial(),
              copy.TableDefs()->Items(0)->JoinDefs()->Items(0)->Serial());

    // Clear has to undo a distinct setting as well, so one is switched on first and qmdNone is
    // expected afterwards.
    copy.SetDistinct(true);
    copy.Clear();
    EXPECT_EQ(copy.TableDefs()->Count(), 0);
    EXPECT_EQ(copy.WhereItems()->Count(), 0);
    // Clearing resets the kind of the group itself, which was qgkAny in the copy, as well as
    // removing its items.
    EXPECT_EQ(copy.HavingItems()->GroupKind(), qgkAll);
    EXPECT_EQ(copy.OrderByItems()->Count(), 0);
    EXPECT_EQ(copy.GroupByItems()->Count(), 0);
    EXPECT_FALSE(copy.MySQLOptions()->HasLimit());
    EXPECT_EQ(copy.MySQLOptions()->DistinctKind, qmdNone);
    EXPECT_TRUE(copy.GetSQL().isEmpty());
    EXPECT_EQ(copy.Scanner()->Text(), QString());
}
