#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What a statement does, by its first words.
enum TStatementKind : quint8 {
    skOther = 0,
    skCreateDatabase = 1,
    skDropDatabase = 2,
    skUse = 3,
    skCreateTable = 4,
    skAlterTable = 5,
    skDropTable = 6,
    skInsert = 7,
    skUpdate = 8,
    skSelect = 9,
    skDelete = 10,
    skLoadData = 11,
    skAnalyzeTable = 12,
    skCheckTable = 13,
    skOptimizeTable = 14,
    skRepairTable = 15,
    skBackupTable = 16,
    skRestoreTable = 17,
    skLockTables = 18,
    skUnlockTables = 19,
    skCreateIndex = 20,
    skDropIndex = 21,
    skCreateFunction = 22, // CREATE FUNCTION ... SONAME: a user-defined function of a library
    skDropFunction = 23,   // never given by Classify: DROP FUNCTION may drop a stored function too
    skBegin = 24,
    skCommit = 25,
    skRollback = 26,
    skFlushHosts = 27,
    skFlushLogs = 28,
    skFlushPrivileges = 29,
    skFlushTables = 30,
    skFlushTablesWithReadLock = 31,
    skFlushStatus = 32,
    skShow = 33,
    skKill = 34,
    skConnect = 35,
    skDisconnect = 36,
    skDescribe = 37,
    skExplain = 38,
    skSet = 39,
    // Objects the statement explorer has no group for: filed with the other known statements.
    skCreateView = 40,
    skCreateProcedure = 41,
    skCreateStoredFunction = 42,
    skCreateTrigger = 43,
    skCreateEvent = 44,
};

// The schema-model class that a statement's kind concerns: TMetaDatabase, TMetaTable, TMetaIndex
// or TMetaUDF of model/BaseMeta.h, or none.
enum class TMetaClass { None, Database, Table, Index, UDF };

// One statement of a script: where it stands, its kind and the objects it names.
//
// Positions count characters of the script from 1. StartPos is where the statement's lead begins
// (after the previous statement's ";" and the blanks, tabs and line feeds that follow it; a
// carriage return or a comment before the statement stays in the lead); EndPos is one past its last
// character, which is the position of its ";" when one follows directly. Line is the line of its
// first word.
class TMyStatement
{
public:
    TStatementKind Kind = skOther;
    qsizetype EndPos = 0;
    qsizetype StartPos = 0;
    QStringList ObjectNames;
    int Line = 0;

    // The statement's words without comments, each run of blanks one blank, line breaks kept.
    const QString &Text() const { return m_text; }
    // Classifies the statement when the text differs from the one it holds.
    void SetText(const QString &text);

    // A CREATE statement is classified by what it creates: the clauses before the object's kind
    // (OR REPLACE, ALGORITHM=, DEFINER=, SQL SECURITY) are read past.
    void Classify();
    // The names at the start of the text after a statement's keywords: a list "t1, t2" up to the
    // first blank, parenthesis, ";" or a comma not followed by a further name. Names in backticks
    // (or double quotes) are read whole, a doubled quote standing for one; `db`.`t` reads db.t.
    static QStringList ExtractObjectNames(const QString &rest);

    // SELECT, the table services, SHOW, DESCRIBE and EXPLAIN.
    bool ReturnsRows() const;
    TMetaClass GetMetaClass() const;
    // Only blanks and control characters, or nothing.
    bool IsEmpty() const;
    void AssignPosition(const TMyStatement &source);

    // A statement as the scanner gives it (comments and all) in the form Text keeps.
    static QString NormalizedText(const QString &statement);

private:
    QString m_text;
};

// Cuts a script into its statements, in script order. The statements end at ";" outside literals,
// quoted names and comments, or at the delimiter a DELIMITER line sets; empty ones (";;") are no
// statements.
class TMyParser
{
public:
    void Parse(const QString &text);
    int Count() const { return int(m_statements.size()); }
    // Nullptr when index is out of range.
    TMyStatement *Items(int index) const;
    // Whether a statement after index gives rows.
    bool HasLaterResultStatement(int index) const;
    const std::vector<std::unique_ptr<TMyStatement>> &Statements() const { return m_statements; }

private:
    std::vector<std::unique_ptr<TMyStatement>> m_statements;
};
