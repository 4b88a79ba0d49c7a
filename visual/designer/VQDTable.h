#pragma once

// The picture of one database table on the designer's work area: a caption bar with the table's
// icon, name and close button, the list of its columns below (a key mark on primary-key columns,
// the server's type text in a second column in full mode), and the attachment points of the
// relation links that end at the box. The box keeps its own copies of the table's columns and
// foreign keys, so a schema model that reloads never leaves it holding freed objects.

#include "visual/designer/VQDLists.h"
#include "visual/designer/VQDObjects.h"
#include "visual/designer/VQDSchema.h"

#include <QList>

#include <array>

class QObject;
class TvQDLink;
class TvQDFieldsList;
class TvQDField;

namespace vqd {
// The sides of a box where a link attaches.
inline constexpr quint8 sideNone = 0;
inline constexpr quint8 sideLeft = 1;
inline constexpr quint8 sideTop = 2;
inline constexpr quint8 sideRight = 3;
inline constexpr quint8 sideBottom = 4;
} // namespace vqd

// One link attached to a side of a box; Order sorts the ends of one side.
struct TvQDLinkEnd {
    TvQDLink *Link = nullptr;
    quint8 Side = vqd::sideNone;
    double Order = 0;
};

class TvQDTable : public TvQDListPlotObject
{
public:
    // Owner must be a work area, else Exception "Invalid parent for table object!".
    explicit TvQDTable(QObject *Owner);
    ~TvQDTable() override;

    // The table's foreign keys, filled by the work area when it builds the box's links.
    QList<TvQDSchemaForeignKey> ForeignKeys;
    // The box's tooltip, set on every mouse move.
    QString Hint;

    // The ends attached to a side (1 left .. 4 bottom), sorted by Order; empty for any other side.
    const QList<TvQDLinkEnd> &LinkEnds(int Side) const;
    // Registers the link's end on Side with the key Order; an end of the link on any side is
    // moved there rather than added twice.
    void AddLinkEnd(TvQDLink *Link, quint8 Side, double Order);
    // Registers an end without moving the link's others: a link from the box to itself has two.
    void InsertLinkEnd(TvQDLink *Link, quint8 Side, double Order);
    // (k + 1) x L / (n + 1) for the link's end at 0-based position k of n on Side, L the box's
    // stored height (left, right) or width (top, bottom); 0 when the link has no end there.
    int LinkEndOffset(const TvQDLink *Link, quint8 Side) const;
    // Takes the link's end off the box.
    void RemoveLinkEnd(const TvQDLink *Link);

    TvQDFieldsList *FieldsList() const;
    // The row at Index, nullptr out of range.
    TvQDField *Items(int Index) const;

    QString GetHint() const override { return Hint; }
    // Queues the rebuild of the box's links, then reloads the columns and repaints.
    void Refresh() override;
    void MouseMove(TvQDMouseMsg &Msg, int Hit) override;
    void FillMenu(QMenu *Menu, int X, int Y, int Hit) override;
    TvQDList *CreateList() override;
    QString GetCaption() const override { return Name(); }
    QImage GetIconBitmap() const override;
    QBitmap GetIconMask() const override;
    // The box's height changes with the mode: its links are re-routed unless the work area is
    // between BeginUpdate and EndUpdate.
    void SetDisplayMode(int Mode) override;

    // Asks the designer to make the selected columns the primary key; refreshes when it did.
    void SetPrimaryKey();

private:
    friend class TvQDLink;
    // A link being freed: its end leaves this box.
    void ForgetLink(const TvQDLink *Link);

    std::array<QList<TvQDLinkEnd>, 4> m_linkEnds;
};

class TvQDFieldsList : public TvQDList
{
public:
    static constexpr quint8 colName = 0x01;
    static constexpr quint8 colType = 0x02;

    explicit TvQDFieldsList(TvQDFloatObject *Owner);
    ~TvQDFieldsList() override;

    // The table's columns at the last reload.
    const QList<TvQDSchemaColumn> &Fields() const { return m_fields; }
    // Which list columns exist: colName "Field name", colType "Field type".
    quint8 Columns() const { return m_columns; }
    // When the set changes and the list shows its header: the header is rebuilt and the rows reload.
    void SetColumns(quint8 Value);

    void CreateHeader() override;
    // The columns read afresh from the server, one row each.
    void Reload() override;

private:
    QList<TvQDSchemaColumn> m_fields;
    quint8 m_columns = colName | colType;
};

class TvQDField : public TvQDListItem
{
public:
    TvQDField(TvQDList *List, TvQDSchemaColumn Field, QString Name);

    bool IsKey = false;
    const QString &Name() const { return m_name; }
    const TvQDSchemaColumn &Field() const { return m_field; }

    // The name, with " *" after a key column when the work area shows no icons.
    QString GetCaption() const override;
    QImage GetImage() const override;
    void PaintColumns(QPainter &DC, const QBrush &Brush, const QRect &Rect) override;
    // 0: the caption; 1: the type as the server reports it; others: empty.
    QString GetColumnText(int Column) const override;

private:
    TvQDSchemaColumn m_field;
    QString m_name;
};
