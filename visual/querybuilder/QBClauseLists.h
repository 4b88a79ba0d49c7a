#pragma once

#include "platform/classes/Classes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TQBSelectParser;

// The ORDER BY and GROUP BY entries of the query model: lines of SQL text as they are written (a
// qualified column, an output name, an expression).
class TQBStringList : public TPersistent
{
    Q_GADGET
    TW_GADGET
public:
    explicit TQBStringList(TQBSelectParser *Parser = nullptr) : m_parser(Parser) {}

    TQBSelectParser *Parser() const { return m_parser; }
    int Count() const { return int(m_lines.size()); }
    const QString &operator[](int Index) const;
    const QString &Strings(int Index) const { return (*this)[Index]; }
    virtual void SetStrings(int Index, const QString &Value);
    virtual int Add(const QString &Text);
    virtual void Delete(int Index);
    virtual void Clear();
    // The first line equal to Text without regard to case; -1 when none.
    int IndexOf(const QString &Text) const;
    const QStringList &Lines() const { return m_lines; }
    void Assign(const TPersistent *Source) override;

    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    // Raised after a change, once at the end of an update.
    std::function<void(TQBStringList *)> OnChange;

protected:
    void Changed();
    QStringList m_lines;

private:
    TQBSelectParser *m_parser;
    int m_updateCount = 0;
    bool m_changedInUpdate = false;
};

// ORDER BY: each line with its direction (0 ascending, 1 descending).
class TQBOrderByItems : public TQBStringList
{
    Q_GADGET
    TW_GADGET
public:
    using TQBStringList::TQBStringList;

    int Add(const QString &Text) override;
    int AddItem(const QString &Text, int Direction);
    void Delete(int Index) override;
    void Clear() override;
    // 0 for an index out of range.
    int GetDirection(int Index) const;
    void SetDirection(int Index, int Direction);
    const std::vector<int> &Directions() const { return m_directions; }
    void Assign(const TPersistent *Source) override;

    virtual QString GetSQL() const;

private:
    std::vector<int> m_directions;
};

// GROUP BY: the lines read from the statement; the text adds the columns a grouped selection needs.
class TQBGroupByItems : public TQBStringList
{
    Q_GADGET
    TW_GADGET
public:
    using TQBStringList::TQBStringList;

    // The lines, then every plain column of a selection that also holds an aggregate, unless a line
    // names it already.
    virtual QString GetSQL() const;
    // The lines GetSQL writes.
    QStringList RenderedLines() const;
};

// The lines under a clause keyword, one to a line: "ORDER BY", CRLF, the lines joined by "," CRLF,
// each indented by two blanks, and a closing CRLF. Empty without lines.
QString QBClauseText(const TQBSelectParser *Parser, const QString &Word, const QStringList &Lines);
