#pragma once

// The foreign keys of a MySQL table: the table's columns, the referenced database, table and
// columns, and the ON DELETE and ON UPDATE actions the server offers at its version. Servers report
// foreign keys only inside text: the FOREIGN KEY clauses of SHOW CREATE TABLE (3.23.50 on), or the
// InnoDB table comment of SHOW TABLE STATUS (3.23.44 to 3.23.49); the collection parses both. A key
// becomes ALTER TABLE ... ADD and DROP FOREIGN KEY statements; servers before 4.0.13 (and 4.1.0)
// cannot drop one.

#include "model/BaseMeta.h"
#include "model/MySQLHelpers.h"

class TMyDatabase;
class TMyTable;

class TMyForeignKey : public TMetaForeignKey
{
    Q_GADGET
    TW_GADGET
public:
    using TMetaForeignKey::TMetaForeignKey;

    // The name, columns, referenced table and columns; from another MySQL key also the referenced
    // database and the actions. Logs nothing.
    void Assign(const TPersistent *source) override;
    // The clause inside a CREATE TABLE: [CONSTRAINT `n`] FOREIGN KEY (...) REFERENCES ... (...) actions.
    QString GetCreateSQL() const override;
    // The ALTER TABLE statements of the change log, joined by CRLF. A changed or renamed key is
    // dropped and added in one statement; one that keeps its name goes through a temporary name
    // (the server refuses to drop and add one name in one statement), so that at no point a
    // refused definition leaves the table without the key. Empty without a parent table and a
    // database, or with an empty log.
    QString GetAlterSQL() const override;
    // Runs GetAlterSQL; a key added without a name takes the name the server gave it.
    void Apply() override;

    QString ReferenceDatabase() const { return m_referenceDatabase; }
    void SetReferenceDatabase(const QString &value) { ChangeProperty(m_referenceDatabase, value); }
    TMyReferenceAction OnDelete() const { return m_onDelete; }
    // An action the server does not offer for the rule (SupportedReferenceActions) is ignored.
    void SetOnDelete(TMyReferenceAction value);
    TMyReferenceAction OnUpdate() const { return m_onUpdate; }
    void SetOnUpdate(TMyReferenceAction value);
    // Replace the own or the referenced columns, logging a change when they differ.
    void SetFields(const QStringList &names);
    void SetReferenceFields(const QStringList &names);

    // The own and the referenced columns, quoted, joined with ", ".
    QString GetFieldList() const { return GetColumnList(m_fields); }
    QString GetReferenceFieldList() const { return GetColumnList(m_referenceFields); }
    QString GetColumnList(const TStrings &names) const;
    // The referenced table as the statements write it: `db`.`table`, the database left out when it
    // is the key's own.
    QString GetReferenceText() const;
    // "ON DELETE x ON UPDATE y" as far as the server has the clauses.
    QString GetActionsText() const;

    TMyDatabase *MyDatabase() const;
    TMyTable *ParentTable() const;

private:
    void SetAction(TMyReferenceAction &field, TMyReferenceAction value, int rule);
    QString AddClause(const QString &name) const;
    QString DropClause(const QString &name) const;
    // The name the server gave this key when it was added without one.
    void AdoptServerName();

    QString m_referenceDatabase;
    TMyReferenceAction m_onDelete = myraRestrict;
    TMyReferenceAction m_onUpdate = myraRestrict;
};

class TMyForeignKeys : public TMetaForeignKeys
{
    Q_GADGET
    TW_GADGET
public:
    explicit TMyForeignKeys(PublishedObject owner, ItemFactory itemClass = ItemClass<TMyForeignKey>())
        : TMetaForeignKeys(owner, std::move(itemClass)) {}

    TMyForeignKey *Add() { return static_cast<TMyForeignKey *>(TCollection::Add()); }
    TMyForeignKey *GetItem(int index) const { return static_cast<TMyForeignKey *>(Items(index)); }
    TMyForeignKey *FindByName(const QString &name) const { return FindByNameAs<TMyForeignKey>(name); }
    // The first key other than Except over exactly these columns in this order (names without
    // regard to case); nullptr for none.
    TMyForeignKey *FindByFields(const QStringList &fields, const TMyForeignKey *Except = nullptr) const;

    TMyDatabase *MyDatabase() const;
    TMyTable *Table() const;

    // A full load from the table's CREATE TABLE text another loader read, without a statement of
    // its own.
    void LoadFromCreateText(const QString &text);

    // Add the keys a text describes. Only complete descriptions become keys; what cannot be
    // followed is skipped.
    // The FOREIGN KEY clauses of a CREATE TABLE text (quoted or plain names, `db`.`table`).
    void ParseCreateTable(const QString &text);
    // "(cols) REFER db/table(cols) ON DELETE ... ON UPDATE ..." descriptions of an InnoDB table
    // comment, separated by ";".
    void ParseStatusComment(const QString &comment);

protected:
    void DoLoad() override { ReadFromServer(); }
    void DoLoadNames() override { ReadFromServer(); }

private:
    void ReadFromServer();
    // The name of the collection's database, which a reference without one means.
    QString OwnDatabaseName() const;

    const QString *m_givenText = nullptr;
};
