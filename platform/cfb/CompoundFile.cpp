/*
 * Reads and writes compound documents, holding the libgsf objects by reference and turning
 * failures into ECompoundFileError. Reading builds an input, then a root on it, and fetches
 * children by index. When writing, bytes pass from the open child stream to the root, the stdio
 * sink and a duplicate of the file's descriptor, and the parts are closed in that order. A writer
 * destroyed before a successful Commit closes what is left and cancels a file of its own.
 */
#include "platform/cfb/CompoundFile.h"

#include <QFile>
#include <QSaveFile>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

constexpr gsf_off_t kChunk = 64 * 1024;

void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

void quietLog(const gchar *, GLogLevelFlags, const gchar *, gpointer) {}

// libgsf reports damaged documents on the GLib log (without a domain of its own) as well as
// through its results. The results are what we report, so while it reads, its messages below
// the error level are dropped.
class QuietGsf
{
public:
    QuietGsf()
    {
        // G_LOG_LEVEL_ERROR stays out of the mask, since GLib aborts after such a message. The
        // handlers apply to the whole process, so other code's messages without a domain are
        // dropped meanwhile too.
        const auto levels = GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO |
                                           G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_CRITICAL);
        m_default = g_log_set_handler(nullptr, levels, quietLog, nullptr);
        m_gsf = g_log_set_handler("libgsf:msole", levels, quietLog, nullptr);
    }
    ~QuietGsf()
    {
        g_log_remove_handler(nullptr, m_default);
        g_log_remove_handler("libgsf:msole", m_gsf);
    }
    QuietGsf(const QuietGsf &) = delete;
    QuietGsf &operator=(const QuietGsf &) = delete;

private:
    guint m_default;
    guint m_gsf;
};

// Owns one GObject reference.
template <typename T> struct GRef {
    T *p = nullptr;
    GRef() = default;
    // Takes over the reference the caller holds and adds none, which fits the new objects libgsf
    // returns.
    explicit GRef(T *Object) : p(Object) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;
    GRef(GRef &&Other) noexcept : p(std::exchange(Other.p, nullptr)) {}
    // Swaps, so the old reference leaves with Other. Assigning an empty temporary to Child, Root
    // or Sink therefore releases the object by the end of that statement.
    GRef &operator=(GRef &&Other) noexcept
    {
        std::swap(p, Other.p);
        return *this;
    }
    explicit operator bool() const { return p != nullptr; }
};

// The text of a GError, freeing it.
QString takeError(GError *Error, const QString &Default)
{
    if (!Error)
        return Default;
    const QString text = QString::fromUtf8(Error->message);
    g_error_free(Error);
    return text;
}

} // namespace

// ---- reading ----

struct TCompoundFileReader::Impl {
    QString Name;           // the file, for messages
    QByteArray Data;        // the bytes of a document opened from memory (libgsf reads them in place)
    // Members are destroyed in reverse order: Root first, then Source, and Data last because
    // Source may still point into it.
    GRef<GsfInput> Source;
    GRef<GsfInfile> Root;
};

TCompoundFileReader::TCompoundFileReader(std::unique_ptr<Impl> D) : d(std::move(D)) {}
TCompoundFileReader::~TCompoundFileReader() = default;

namespace {
// The compound document on Source, or nothing when libgsf does not take it for one.
GRef<GsfInfile> openRoot(GsfInput *Source)
{
    QuietGsf quiet;
    GError *error = nullptr;
    GRef<GsfInfile> root(gsf_infile_msole_new(Source, &error));
    if (error)
        g_error_free(error);
    return root;
}
} // namespace

std::unique_ptr<TCompoundFileReader> TCompoundFileReader::Open(const QString &FileName)
{
    initGsf();
    auto d = std::make_unique<Impl>();
    d->Name = FileName;
    GError *error = nullptr;
    d->Source = GRef<GsfInput>(gsf_input_stdio_new(QFile::encodeName(FileName).constData(), &error));
    // A file that cannot be opened throws, while one that opens but has no root ends in a null
    // result below, so callers have both outcomes to handle.
    if (!d->Source)
        throw ECompoundFileError(QStringLiteral("Cannot open %1: %2").arg(FileName, takeError(error, QStringLiteral("unknown error"))));
    if (error)
        g_error_free(error);
    d->Root = openRoot(d->Source.p);
    if (!d->Root)
        return nullptr;
    return std::unique_ptr<TCompoundFileReader>(new TCompoundFileReader(std::move(d)));
}

std::unique_ptr<TCompoundFileReader> TCompoundFileReader::OpenData(const QByteArray &Data)
{
    initGsf();
    auto d = std::make_unique<Impl>();
    d->Name = QStringLiteral("(memory)");
    d->Data = Data;
    // Points into d->Data and not the parameter: the member keeps the shared bytes alive for as
    // long as the reader, and FALSE tells libgsf not to free them.
    d->Source = GRef<GsfInput>(gsf_input_memory_new(reinterpret_cast<const guint8 *>(d->Data.constData()),
                                                    gsf_off_t(d->Data.size()), FALSE));
    if (!d->Source)
        return nullptr;
    d->Root = openRoot(d->Source.p);
    if (!d->Root)
        return nullptr;
    return std::unique_ptr<TCompoundFileReader>(new TCompoundFileReader(std::move(d)));
}

QStringList TCompoundFileReader::ElementNames() const
{
    QStringList names;
    const int count = gsf_infile_num_children(d->Root.p);
    for (int i = 0; i < count; ++i) {
        const char *name = gsf_infile_name_by_index(d->Root.p, i);
        // An unnamed element still takes a place in the list, so positions match the indexes
        // ReadStream takes.
        names << (name ? QString::fromUtf8(name) : QString());
    }
    return names;
}

int TCompoundFileReader::IndexOf(const QString &Name) const
{
    return int(ElementNames().indexOf(Name));
}

QByteArray TCompoundFileReader::ReadStream(int Index) const
{
    const char *rawName = gsf_infile_name_by_index(d->Root.p, Index);
    const QString name = rawName ? QString::fromUtf8(rawName) : QString::number(Index);
    QuietGsf quiet;
    GRef<GsfInput> child(gsf_infile_child_by_index(d->Root.p, Index));
    if (!child)
        throw ECompoundFileError(QStringLiteral("Cannot open the element %1 of %2").arg(name, d->Name));
    // libgsf hands out streams as infiles too, so the child count decides: -1 means a stream,
    // while 0 is an empty storage and is refused as well.
    if (GSF_IS_INFILE(child.p) && gsf_infile_num_children(GSF_INFILE(child.p)) >= 0)
        throw ECompoundFileError(QStringLiteral("The element %1 of %2 is a storage, not a stream").arg(name, d->Name));
    QByteArray data;
    for (;;) {
        const gsf_off_t left = gsf_input_remaining(child.p);
        if (left <= 0)
            break;
        // A stream of 150000 bytes comes in reads of 65536, 65536 and 18928. An empty one leaves
        // the loop above at once and gives an empty array.
        const size_t n = size_t(std::min(left, kChunk));
        // With a null buffer libgsf returns memory of its own, good only until the next read, so
        // the bytes are appended right away.
        const guint8 *bytes = gsf_input_read(child.p, n, nullptr);
        if (!bytes)
            throw ECompoundFileError(QStringLiteral("Cannot read the stream %1 of %2").arg(name, d->Name));
        data.append(reinterpret_cast<const char *>(bytes), qsizetype(n));
    }
    return data;
}

// ---- writing ----

struct TCompoundFileWriter::Impl {
    QString FileName;
    // The file this writer puts in place itself (written for a file name).
    std::unique_ptr<QSaveFile> Own;
    GRef<GsfOutput> Sink;
    GRef<GsfOutfile> Root;
    GRef<GsfOutput> Child; // the stream being written
    QString ChildName;
    bool Committed = false;

    // libgsf writes through a stdio stream of its own over the file's descriptor: it seeks back
    // to write the header once the streams are in.
    void Start(QFileDevice *File)
    {
        const int fd = File->handle();
        // Closing the stdio stream closes its descriptor too. With a duplicate, File keeps its own
        // open, and QSaveFile can still commit afterwards.
        const int copy = fd < 0 ? -1 : ::dup(fd);
        FILE *stream = copy < 0 ? nullptr : ::fdopen(copy, "wb");
        if (!stream) {
            if (copy >= 0)
                ::close(copy);
            throw ECompoundFileError(QStringLiteral("Cannot create %1: %2").arg(FileName, QString::fromLocal8Bit(std::strerror(errno))));
        }
        // FALSE lets the sink close the stream when it is closed itself; if no sink is made, the
        // stream is still ours to close.
        Sink = GRef<GsfOutput>(gsf_output_stdio_new_FILE(QFile::encodeName(FileName).constData(), stream, FALSE));
        if (!Sink) {
            std::fclose(stream);
            throw ECompoundFileError(QStringLiteral("Cannot create %1").arg(FileName));
        }
        Root = GRef<GsfOutfile>(gsf_outfile_msole_new(Sink.p));
    }

    // Why a write failed, as libgsf heard it from the system (": No space left on device");
    // empty when it says nothing.
    QString Reason(GsfOutput *Output) const
    {
        for (GsfOutput *o : {Output, Sink.p})
            if (o)
                if (const GError *e = gsf_output_error(o); e && e->message)
                    return QStringLiteral(": ") + QString::fromUtf8(e->message);
        return QString();
    }
};

TCompoundFileWriter::TCompoundFileWriter(const QString &FileName) : d(std::make_unique<Impl>())
{
    initGsf();
    d->FileName = FileName;
    d->Own = std::make_unique<QSaveFile>(FileName);
    if (!d->Own->open(QIODevice::WriteOnly))
        throw ECompoundFileError(QStringLiteral("Cannot create %1: %2").arg(FileName, d->Own->errorString()));
    d->Start(d->Own.get());
}

// Own stays empty here, which is how Commit and the destructor know to leave the file to the
// caller. File must already be open, because Start needs its descriptor.
TCompoundFileWriter::TCompoundFileWriter(QFileDevice *File) : d(std::make_unique<Impl>())
{
    initGsf();
    d->FileName = File->fileName();
    d->Start(File);
}

// Closes from the inside out: stream, document, sink. After a failed Commit the last two are
// already released and only the cancelling is left. A file given by the caller may be left holding
// a partial document, which the caller must discard.
TCompoundFileWriter::~TCompoundFileWriter()
{
    if (d->Committed)
        return;
    if (d->Child)
        gsf_output_close(d->Child.p);
    d->Child = GRef<GsfOutput>();
    if (d->Root)
        gsf_output_close(GSF_OUTPUT(d->Root.p));
    d->Root = GRef<GsfOutfile>();
    // Closing the document closes its sink too.
    if (d->Sink && !gsf_output_is_closed(d->Sink.p))
        gsf_output_close(d->Sink.p);
    d->Sink = GRef<GsfOutput>();
    // A file of its own goes without being put in place.
    if (d->Own)
        d->Own->cancelWriting();
}

void TCompoundFileWriter::WriteStream(const QString &Name, const QByteArray &Data)
{
    // If appending throws, the stream stays open and Commit refuses the document.
    BeginStream(Name);
    AppendStream(Data.constData(), Data.size());
    EndStream();
}

void TCompoundFileWriter::BeginStream(const QString &Name)
{
    // Commit empties Root even when it fails, so a writer takes no more streams after either
    // outcome.
    if (d->Committed || !d->Root || d->Child)
        throw ECompoundFileError(QStringLiteral("%1 is already written").arg(d->FileName));
    d->Child = GRef<GsfOutput>(gsf_outfile_new_child(d->Root.p, Name.toUtf8().constData(), FALSE));
    if (!d->Child)
        throw ECompoundFileError(QStringLiteral("Cannot add the stream %1 to %2").arg(Name, d->FileName));
    d->ChildName = Name;
}

void TCompoundFileWriter::AppendStream(const char *Data, qsizetype Size)
{
    if (!d->Child)
        throw ECompoundFileError(QStringLiteral("No stream of %1 is open").arg(d->FileName));
    if (Size > 0 && !gsf_output_write(d->Child.p, size_t(Size), reinterpret_cast<const guint8 *>(Data)))
        throw ECompoundFileError(QStringLiteral("Cannot write the stream %1 of %2%3").arg(d->ChildName, d->FileName, d->Reason(d->Child.p)));
}

void TCompoundFileWriter::EndStream()
{
    if (!d->Child)
        throw ECompoundFileError(QStringLiteral("No stream of %1 is open").arg(d->FileName));
    const bool closed = gsf_output_close(d->Child.p);
    // The reason has to be read before Child is released. Child is released on failure too, so
    // EndStream cannot be repeated for the same stream.
    const QString reason = closed ? QString() : d->Reason(d->Child.p);
    d->Child = GRef<GsfOutput>();
    if (!closed)
        throw ECompoundFileError(QStringLiteral("Cannot write the stream %1 of %2%3").arg(d->ChildName, d->FileName, reason));
}

void TCompoundFileWriter::Commit()
{
    if (d->Committed || !d->Root || d->Child)
        throw ECompoundFileError(QStringLiteral("%1 is already written").arg(d->FileName));
    // Closing the root completes the document's header and directory, so a full disk may show up
    // only here.
    const bool rootClosed = gsf_output_close(GSF_OUTPUT(d->Root.p));
    const QString rootReason = rootClosed ? QString() : d->Reason(GSF_OUTPUT(d->Root.p));
    d->Root = GRef<GsfOutfile>();
    // Closing the root normally closes the sink as well; then its recorded error stands in for the
    // result of closing it.
    const bool sinkClosed = gsf_output_is_closed(d->Sink.p) ? gsf_output_error(d->Sink.p) == nullptr : gsf_output_close(d->Sink.p);
    const QString reason = !rootReason.isEmpty() ? rootReason : d->Reason(nullptr);
    d->Sink = GRef<GsfOutput>();
    if (!rootClosed || !sinkClosed)
        throw ECompoundFileError(QStringLiteral("Cannot write %1%2").arg(d->FileName, reason));
    // The file is put in place only after both closes succeeded, since closing flushes what stdio
    // still buffers. A throw here leaves Committed False, and the destructor then cancels the
    // file.
    if (d->Own && !d->Own->commit())
        throw ECompoundFileError(QStringLiteral("Cannot replace %1: %2").arg(d->FileName, d->Own->errorString()));
    d->Committed = true;
}
