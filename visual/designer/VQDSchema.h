#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class TMyDatabase;

// What the designer reads of the database it draws: whether a table exists, a table's columns and
// its foreign keys (both read afresh from the server on request), whether the server can drop a
// foreign key, and the registration's alias for messages. The work area holds one of these instead
// of the database itself, so that the diagram runs on an in-memory schema in headless tests.

struct TvQDSchemaColumn {
    QString Name;
    // The type as the server reports it, with its length and attributes ("int(11) unsigned").
    QString NativeType;
    // Part of the primary key.
    bool IsKey = false;
};

struct TvQDSchemaForeignKey {
    QString Name;
    QStringList Fields;
    QString ReferenceTable;
    QStringList ReferenceFields;
    // The two column lists as the schema writes them: quoted names joined with ", ".
    QString FieldList;
    QString ReferenceFieldList;
    // The referenced table lies in another database: no box of this diagram stands for it.
    bool ForeignDatabase = false;
};

class IvQDSchema
{
public:
    virtual ~IvQDSchema() = default;
    // The registration's name, as messages name the database.
    virtual QString Alias() const = 0;
    // The table is in the database's table list (by the list's own rule for letter case).
    virtual bool HasTable(const QString &Name) const = 0;
    // The table's columns in their order, reloaded from the server first when Reload is set;
    // nothing when there is no such table.
    virtual std::optional<QList<TvQDSchemaColumn>> TableColumns(const QString &Table, bool Reload) = 0;
    // The table's foreign keys likewise.
    virtual std::optional<QList<TvQDSchemaForeignKey>> TableForeignKeys(const QString &Table, bool Reload) = 0;
    virtual bool SupportsDropForeignKey() const = 0;
    // Whether table names differ by letter case on this server (the table list's own rule).
    virtual bool NamesCaseSensitive() const = 0;
};

// The schema of a registered MySQL database (not owned; it must outlive the adapter).
class TvQDMySQLSchema : public IvQDSchema
{
public:
    explicit TvQDMySQLSchema(TMyDatabase *Database) : m_database(Database) {}
    TMyDatabase *Database() const { return m_database; }

    QString Alias() const override;
    bool HasTable(const QString &Name) const override;
    std::optional<QList<TvQDSchemaColumn>> TableColumns(const QString &Table, bool Reload) override;
    std::optional<QList<TvQDSchemaForeignKey>> TableForeignKeys(const QString &Table, bool Reload) override;
    bool SupportsDropForeignKey() const override;
    bool NamesCaseSensitive() const override;

private:
    TMyDatabase *m_database;
};

// A schema held in memory: tables with their columns and foreign keys as given. Table names match
// exactly, or regardless of letter case when CaseSensitive is off (a server with lower-case names).
// Counts the reloads asked for, per table, so that callers can see what would reach a server.
class TvQDMemorySchema : public IvQDSchema
{
public:
    explicit TvQDMemorySchema(QString Alias = QStringLiteral("memory")) : m_alias(std::move(Alias)) {}

    bool CaseSensitive = true;
    bool CanDropForeignKey = true;

    void AddTable(const QString &Name, const QList<TvQDSchemaColumn> &Columns);
    // Adds a key to an existing table; its two texts are made from the lists when empty.
    void AddForeignKey(const QString &Table, TvQDSchemaForeignKey Key);
    void RemoveTable(const QString &Name);
    int ReloadCount(const QString &Table) const { return m_reloads.value(Table); }

    QString Alias() const override { return m_alias; }
    bool HasTable(const QString &Name) const override { return Find(Name) >= 0; }
    std::optional<QList<TvQDSchemaColumn>> TableColumns(const QString &Table, bool Reload) override;
    std::optional<QList<TvQDSchemaForeignKey>> TableForeignKeys(const QString &Table, bool Reload) override;
    bool SupportsDropForeignKey() const override { return CanDropForeignKey; }
    bool NamesCaseSensitive() const override { return CaseSensitive; }

private:
    struct Table {
        QString Name;
        QList<TvQDSchemaColumn> Columns;
        QList<TvQDSchemaForeignKey> Keys;
    };
    int Find(const QString &Name) const;

    QString m_alias;
    QList<Table> m_tables;
    QMap<QString, int> m_reloads;
};
