// Reading and writing the designer's diagram files.
#include "visual/designer/VQDFile.h"

#include "platform/ini/IniFile.h"
#include "visual/designer/VQDLink.h"
#include "visual/designer/VQDTable.h"
#include "visual/designer/VQDWorkArea.h"

#include <QIODevice>

#include <algorithm>

namespace {

// The largest place or size a file may give, in diagram units: a box's far edge, a diagram twice
// as wide and the scroll positions, at the largest zoom (1000 %) and in window pixels, still fit an
// int with room to spare. A file the program wrote comes nowhere near (16,777,216 units is more
// than 8,000 screens wide); larger values, as a damaged or hostile file has them, are held at it.
constexpr qint64 kMaxCoordinate = qint64(1) << 24;

// Takes 64 bits so that callers can pass sums beyond the int range: 4,294,967,295 is held at
// 16,777,216, and a negative value becomes 0.
int Clamped(qint64 V)
{
    return int(std::clamp<qint64>(V, 0, kMaxCoordinate));
}

// A bend of a link may lie left of or above a box at the diagram's edge.
QPoint ClampedPoint(qint32 X, qint32 Y)
{
    // The upper bound is twice kMaxCoordinate because a box placed at the limit with the largest
    // width ends at 33,554,432, and a link may touch it there.
    return {int(std::clamp<qint64>(X, -kMaxCoordinate, 2 * kMaxCoordinate)),
            int(std::clamp<qint64>(Y, -kMaxCoordinate, 2 * kMaxCoordinate))};
}

// Low and Highs split a coordinate between its 16-bit field and a reserved word, and Joined puts
// it together again. 70,000 is stored as 4,464 with a high half of 1, and 4,464 + (1 << 16) gives
// 70,000.
quint16 Low(int V)
{
    return quint16(quint32(V) & 0xFFFF);
}

quint32 Highs(int A, int B)
{
    // A's high half goes into the lower 16 bits and B's into the upper; Joined picks them with
    // Half 0 and 1, so the argument order here must match the numbers passed there.
    return (quint32(A) >> 16) | ((quint32(B) >> 16) << 16);
}

int Joined(quint16 Low, quint32 Highs, int Half)
{
    // Held in 64 bits because a high half of 32,768 or more, shifted by 16, would not fit an int
    // before Clamped sees it.
    const qint64 high = Half == 0 ? (Highs & 0xFFFF) : (Highs >> 16);
    return Clamped(Low + (high << 16));
}

} // namespace

EDiagramFileError::EDiagramFileError(qint64 Offset)
    : Exception(QStringLiteral("Diagram file damaged at byte %1").arg(Offset)), m_offset(Offset)
{
}

// ---- writing ----

void TvQDDiagramWriter::U16(quint16 V)
{
    U8(quint8(V & 0xFF));
    U8(quint8(V >> 8));
}

void TvQDDiagramWriter::U32(quint32 V)
{
    U16(quint16(V & 0xFFFF));
    U16(quint16(V >> 16));
}

void TvQDDiagramWriter::Name(const QString &Text)
{
    const QByteArray bytes = Text.toUtf8();
    // The count is of encoded bytes, not characters: "é" counts as 2.
    I32(qint32(bytes.size()));
    m_buffer.append(bytes);
}

void TvQDDiagramWriter::Flush()
{
    if (m_buffer.isEmpty())
        return;
    // A partial write counts as a failure too. The buffer is cleared only after the device took
    // all of it.
    if (m_device->write(m_buffer) != m_buffer.size())
        throw EInOutError(QStringLiteral("The diagram could not be written: %1").arg(m_device->errorString()));
    m_buffer.clear();
}

// ---- reading ----

TvQDDiagramReader::TvQDDiagramReader(QIODevice *Device) : m_device(Device), m_start(Device->pos()) {}

qint64 TvQDDiagramReader::Offset() const
{
    return m_device->pos() - m_start;
}

qint64 TvQDDiagramReader::Left() const
{
    return std::max<qint64>(0, m_device->bytesAvailable());
}

void TvQDDiagramReader::Need(qint64 Count) const
{
    // Only checks and consumes nothing, so a record can ask for its whole size before reading its
    // first field.
    if (Count < 0 || Count > Left())
        throw EDiagramFileError(Offset());
}

QByteArray TvQDDiagramReader::Take(qint64 Count)
{
    // Taken before the read moves the position, so that the error names the start of the field.
    const qint64 at = Offset();
    Need(Count);
    QByteArray bytes = m_device->read(Count);
    // The device can still deliver less than it announced, for instance on a read error.
    if (bytes.size() != Count)
        throw EDiagramFileError(at);
    return bytes;
}

quint8 TvQDDiagramReader::U8()
{
    return quint8(Take(1).at(0));
}

quint16 TvQDDiagramReader::U16()
{
    const QByteArray b = Take(2);
    // Each byte goes through quint8 first: where char is signed, 0x80 would otherwise extend to
    // 0xFFFFFF80 and overwrite the high byte.
    return quint16(quint8(b.at(0)) | (quint8(b.at(1)) << 8));
}

quint32 TvQDDiagramReader::U32()
{
    const QByteArray b = Take(4);
    return quint32(quint8(b.at(0))) | (quint32(quint8(b.at(1))) << 8) | (quint32(quint8(b.at(2))) << 16)
           | (quint32(quint8(b.at(3))) << 24);
}

QString TvQDDiagramReader::Name()
{
    const qint64 at = Offset();
    const qint32 length = I32();
    // Checked here as well as in Take so that the error points at the length field and not at the
    // bytes after it.
    if (length < 0 || length > Left())
        throw EDiagramFileError(at);
    return TMemIniFile::DecodeText(Take(length));
}

void TvQDLinkRecordTail::Read(TvQDDiagramReader &Stream)
{
    Stream.Need(8);
    FromSide = Stream.U16();
    ToSide = Stream.U16();
    const qint64 at = Stream.Offset();
    // A point takes 8 bytes and the colour 4, so 3 points need 28 bytes left. The product is
    // formed in 64 bits because a large count would overflow 32, and the check also bounds what
    // reserve allocates.
    const qint32 count = Stream.I32();
    // The points and the colour must all be there before a single point is kept.
    if (count < 0 || qint64(count) * 8 + 4 > Stream.Left())
        throw EDiagramFileError(at);
    Points.clear();
    Points.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        const qint32 x = Stream.I32();
        const qint32 y = Stream.I32();
        Points.append(ClampedPoint(x, y));
    }
    Color = Stream.U32();
}

void TvQDLinkRecordTail::Write(TvQDDiagramWriter &Stream) const
{
    Stream.U16(FromSide);
    Stream.U16(ToSide);
    Stream.I32(qint32(Points.size()));
    for (const QPoint &p : Points) {
        Stream.I32(p.x());
        Stream.I32(p.y());
    }
    Stream.U32(Color);
}

// ---- the link's own record ----

void TvQDLink::SaveToStream(TvQDDiagramWriter &Stream) const
{
    // An end whose box has been freed is written as an empty name, which keeps the record's layout
    // intact.
    Stream.Name(FromTable ? FromTable->Name() : QString());
    Stream.Name(ToTable ? ToTable->Name() : QString());
    TvQDLinkRecordTail tail;
    tail.FromSide = FromSide;
    tail.ToSide = ToSide;
    tail.Points = Points;
    tail.Color = quint32(m_color);
    tail.Write(Stream);
}

void TvQDLink::LoadFromStream(TvQDDiagramReader &Stream)
{
    // Read into a local first: if the record is damaged, the exception leaves before the link is
    // touched.
    TvQDLinkRecordTail tail;
    tail.Read(Stream);
    // Repaints the area of the old route, which can no longer be computed once Points is replaced.
    InvalidateRegion();
    Dragging = false;
    Points = tail.Points;
    FromSide = quint8(tail.FromSide & 0xFF);
    ToSide = quint8(tail.ToSide & 0xFF);
    // Needed besides SetColor, which repaints nothing when the stored colour equals the current
    // one.
    InvalidateRegion();
    SetColor(TColor(tail.Color));
}

// ---- the diagram ----

void TvQDWorkArea::SaveToStream(QIODevice *Stream)
{
    // The records collect in memory and reach the device only at Flush, so an exception before
    // that leaves the device untouched.
    TvQDDiagramWriter out(Stream);
    out.U16(vqd::tagWidth);
    out.I32(m_diagramWidth);
    out.U16(vqd::tagHeight);
    out.I32(m_diagramHeight);
    out.U16(vqd::tagZoom);
    out.U16(quint16(Zoom()));
    for (TvQDPlotObject *obj : std::as_const(Tables)) {
        auto *box = dynamic_cast<TvQDTable *>(obj);
        if (!box)
            continue;
        out.U16(vqd::tagTable);
        out.Name(box->Name());
        // Fetched once so that the low and high halves come from the same value.
        const int height = box->GetHeight();
        out.U16(Low(box->Left()));
        out.U16(Low(box->Top()));
        out.U16(Low(box->Width()));
        out.U16(Low(height));
        out.U8(quint8(box->DisplayMode()));
        out.U8(box->AutoSize() ? 1 : 0);
        out.U32(Highs(box->Left(), box->Top()));
        out.U32(Highs(box->Width(), height));
        out.U32(0);
    }
    // Links follow the boxes because loading creates no link from a link record; it only restores
    // the route of one that FindLink already finds.
    for (TvQDFloatObject *obj : std::as_const(Links))
        if (auto *link = dynamic_cast<TvQDLink *>(obj)) {
            out.U16(vqd::tagLink);
            link->SaveToStream(out);
        }
    out.U16(vqd::tagEnd);
    out.Flush();
}

void TvQDWorkArea::LoadFromStream(QIODevice *Stream)
{
    // The old diagram is dropped before the first tag is read, so an error further on does not
    // bring it back.
    Clear();
    TvQDUpdateBlock block(this);
    TvQDDiagramReader in(Stream);
    // A stream without the end tag finishes with EDiagramFileError, raised by U16 when no bytes
    // are left.
    for (quint16 tag = in.U16(); tag != vqd::tagEnd; tag = in.U16()) {
        switch (tag) {
        case vqd::tagZoom:
            SetZoom(in.U16());
            break;
        case vqd::tagWidth:
            SetDiagramWidth(Clamped(in.I32()));
            break;
        case vqd::tagHeight:
            SetDiagramHeight(Clamped(in.I32()));
            break;
        case vqd::tagTable: {
            const QString name = in.Name();
            // The whole record is read before the table is looked up, so a cut record adds no box.
            in.Need(22);
            // The 22 bytes are four 16-bit fields (8), two single bytes (2) and three 32-bit words
            // (12). A change to the record must change that number too.
            const quint16 left = in.U16();
            const quint16 top = in.U16();
            const quint16 width = in.U16();
            const quint16 height = in.U16();
            const quint8 mode = in.U8();
            const quint8 autoSize = in.U8();
            const quint32 position = in.U32();
            const quint32 size = in.U32();
            (void)in.U32();
            // Without a box the values are dropped, but the record has been consumed, so the next
            // read starts at a tag.
            if (TvQDTable *box = AddTable(name)) {
                // With zero in the reserved words, Joined returns the 16-bit field unchanged.
                box->SetLeft(Joined(left, position, 0));
                box->SetTop(Joined(top, position, 1));
                box->SetWidth(Joined(width, size, 0));
                box->SetHeight(Joined(height, size, 1));
                box->SetDisplayMode(mode);
                box->SetAutoSize(autoSize != 0);
            }
            break;
        }
        case vqd::tagLink: {
            const QString first = in.Name();
            const QString second = in.Name();
            // The tail must be read even when no link matches; otherwise its bytes would be taken
            // for the next tags.
            if (TvQDLink *link = FindLink(first, second))
                link->LoadFromStream(in);
            else
                TvQDLinkRecordTail().Read(in);
            break;
        }
        default:
            // Other tags carry no payload.
            break;
        }
        // Called after each record, including one that matched no table or link, but not for the
        // end tag.
        if (OnLoadProgress)
            OnLoadProgress(this, Stream);
    }
}
