#pragma once

#include "platform/db/DbField.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <vector>

class DbSession;

// One parameter of a statement: its name, a data type and a value that is unassigned (never
// given), NULL, or typed. Setting a typed value sets the data type to match.
class DbParam
{
public:
    explicit DbParam(QString name = QString()) : m_name(std::move(name)) {}

    const QString &Name() const { return m_name; }
    DbFieldType DataType() const { return m_dataType; }
    void SetDataType(DbFieldType type) { m_dataType = type; }

    // Given a value or NULL at least once.
    bool IsAssigned() const { return m_state != State::Unassigned; }
    // Unassigned or NULL: sent as NULL.
    bool IsNull() const { return m_state != State::Value; }
    // The typed value; an invalid QVariant when unassigned or NULL.
    QVariant Value() const { return m_state == State::Value ? m_value : QVariant(); }

    void Clear();
    // A typed value (qint64, double, bool, QString, QDate, QTime, QDateTime, QByteArray, DbDecimal, or
    // what converts to text); an invalid or null QVariant sets NULL.
    void SetValue(const QVariant &value);
    void SetAsInteger(qint64 value) { SetValue(QVariant(value)); }
    void SetAsFloat(double value) { SetValue(QVariant(value)); }
    void SetAsString(const QString &value) { SetValue(QVariant(value)); }
    void SetAsDate(const QDate &value) { SetValue(QVariant(value)); }
    void SetAsTime(const QTime &value) { SetValue(QVariant(value)); }
    void SetAsDateTime(const QDateTime &value) { SetValue(QVariant(value)); }
    void SetAsBytes(const QByteArray &value) { SetValue(QVariant(value)); }

    // The value as an SQL literal: NULL, a number, quoted text escaped on the session, a date or
    // time in the server's form, X'..' for bytes. Raises EConvertError for a number that is not
    // finite.
    QString SqlLiteral(const DbSession *session) const;

private:
    enum class State { Unassigned, Null, Value };
    QString m_name;
    DbFieldType m_dataType = DbFieldType::Unknown;
    State m_state = State::Unassigned;
    QVariant m_value;
};

// The parameters of a statement, one per distinct name (compared without regard to case), in
// the order in which they first appear.
class DbParams
{
public:
    int Count() const { return int(m_items.size()); }
    // Raises EListError for an index out of range.
    DbParam &At(int index);
    const DbParam &At(int index) const;
    DbParam &operator[](int index) { return At(index); }
    DbParam *FindParam(const QString &name);
    const DbParam *FindParam(const QString &name) const;
    // Raises EDatabaseError when there is none.
    DbParam &ParamByName(const QString &name);
    DbParam &Add(const QString &name);
    void Clear() { m_items.clear(); }
    // Every parameter NULL.
    void ClearValues();
    // The parameters of the markers in the text; a parameter whose name stays keeps its value.
    void ParseSQL(const QString &sql);

private:
    std::vector<DbParam> m_items;
};

// A parameter marker: ":" and a name (letters, digits, "_", "$") outside literals, quoted names
// and comments. ":=" is an assignment and "::" no marker.
struct DbParamMarker {
    qsizetype Start = 0;  // of the ":"
    qsizetype Length = 0; // ":" and name
    QString Name;
};
QList<DbParamMarker> DbFindParamMarkers(const QString &sql);
// The text with every marker replaced by its parameter's literal; markers without a parameter
// stay as they are.
QString DbSubstituteParams(const QString &sql, const DbParams &params, const DbSession *session);
