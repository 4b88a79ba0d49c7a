#pragma once

#include "platform/db/DbField.h"

#include <QString>
#include <memory>

class DbDataSet;

// Orders two values of a field the way sorting, filters and Locate see them: NULL before every
// value; numbers by value (exactly for integers and DECIMAL, which are compared as decimal text);
// dates and date-times by time (a bare date is midnight, trailing zeros of a fraction do not
// count); TIME values by their signed length; bytes byte by byte; text by character, in the case
// sensitivity given. A value that does not read as the field's kind is compared as bytes.
// a or b nullptr is NULL.
int DbCompareValues(const DbField &field, const QByteArrayView *a, const QByteArrayView *b,
                    Qt::CaseSensitivity cs = Qt::CaseSensitive);
// -1, 0 or 1 for two number texts; exact for plain decimals ("12.50" equals "12.5", any length).
int DbCompareNumberText(QByteArrayView a, QByteArrayView b);

// A data set's filter condition, read once against its fields (DbDataSet::SetFilter describes
// the language) and then tested on records.
class DbFilterExpression
{
public:
    // Raises EDatabaseError for text that does not read, with the position, and for unknown fields.
    static std::unique_ptr<DbFilterExpression> Parse(const QString &text, const DbDataSet &dataSet);
    ~DbFilterExpression();
    bool Matches(const DbRow &row) const;

    struct Node;

private:
    DbFilterExpression(std::unique_ptr<Node> root, const DbDataSet &dataSet);
    std::unique_ptr<Node> m_root;
    const DbDataSet &m_dataSet;
};
