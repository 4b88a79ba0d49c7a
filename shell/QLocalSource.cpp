/*
 * Stores the program's languages in INI files whose values are kept encoded. TQLanguageSource
 * opens a TQLanguageFile for the active language and passes reads and writes to it, using the
 * current section. Each change to a value or section ends in Changed, which writes the file at
 * once or marks it dirty while a batch is open. Source and file each count their open batches, and
 * opening or closing a language brings the two counts back in step. Without an open file, reads
 * give the base class's answer.
 */
#include "shell/QLocalSource.h"

#include "shell/QLocalUtils.h"

#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

// ---- TQLanguageFile ----

TQLanguageFile::TQLanguageFile(const QString &FileName) : TMemIniFile(FileName, &TQLanguageFile::DecodeFileBytes) {}

QString TQLanguageFile::DecodeFileBytes(const QByteArray &Bytes)
{
    // Bytes that are pure ASCII are valid UTF-8 too, so the declared character set is consulted
    // only after a decoding error. The error flag means something only once the text has been
    // converted.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(Bytes);
    if (!utf8.hasError())
        return text;
    // An 8-bit file: its code page follows the character set it declares. The names of the
    // sections and settings are ASCII, so a Latin-1 reading finds the declaration.
    TMemIniFile probe{QString()};
    QString latin = QString::fromLatin1(Bytes);
    // The pairs go first; replacing single carriage returns before them would turn each CR LF into
    // two line ends.
    latin.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    latin.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    probe.SetLines(latin.split(QLatin1Char('\n')));
    const QString stored = probe.ReadString(QLatin1String(GENERAL_SETTINGS_SECTION), QStringLiteral("FontCharSet"),
                                            QStringLiteral("DEFAULT_CHARSET"));
    // The probe is a plain TMemIniFile, so its value is still encoded and is decoded here. For
    // example, RUSSIAN_CHARSET gives 204 and then windows-1251; a missing or unknown name ends at
    // windows-1252.
    return DecodeText(Bytes, CharsetCodePage(CharsetFromName(DecodeLanguageValue(stored))));
}

QString TQLanguageFile::ReadString(const QString &Section, const QString &Ident, const QString &Default) const
{
    // Tested separately so that Default is returned untouched; passing it down would run it
    // through the decoder, which could strip quotes from it.
    if (!ValueExists(Section, Ident))
        return Default;
    return DecodeLanguageValue(TMemIniFile::ReadString(Section, Ident, QString()));
}

void TQLanguageFile::WriteString(const QString &Section, const QString &Ident, const QString &Value)
{
    TMemIniFile::WriteString(Section, Ident, EncodeLanguageValue(Value));
    Changed();
}

void TQLanguageFile::ReadSectionValues(const QString &Section, TStrings &Strings) const
{
    TStringList keys;
    ReadSection(Section, keys);
    Strings.Clear();
    QSet<QString> seen;
    for (const QString &key : keys.List()) {
        // Of two equal keys the first counts; an empty text gives no line.
        const QString folded = key.toCaseFolded();
        if (seen.contains(folded))
            continue;
        // Marked as seen before the value is checked, so a first key with an empty text still
        // hides a later duplicate.
        seen.insert(folded);
        const QString value = ReadString(Section, key, QString());
        if (!value.isEmpty())
            Strings.Add(key + QLatin1Char('=') + value);
    }
}

void TQLanguageFile::EraseSection(const QString &Section)
{
    TMemIniFile::EraseSection(Section);
    Changed();
}

void TQLanguageFile::Changed()
{
    // Inside a batch the change is only noted; EndUpdate does the writing.
    if (m_updateCount > 0) {
        m_dirty = true;
        return;
    }
    UpdateFile();
}

void TQLanguageFile::EndUpdate()
{
    // Only the outermost EndUpdate writes, and only after a change. A surplus call is ignored, so
    // the count never drops below zero.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_dirty) {
        m_dirty = false;
        UpdateFile();
    }
}

// ---- TQLanguageSource ----

TQLanguageSource::TQLanguageSource(QObject *Owner) : TQFileLanguageSource(Owner) {}

TQLanguageSource::~TQLanguageSource()
{
    m_file.reset();
}

void TQLanguageSource::OpenLanguage()
{
    TQFileLanguageSource::OpenLanguage();
    m_file.reset();
    if (ActiveLanguage() <= -1)
        return;
    const QString name = GetLanguageFileName(ActiveLanguage());
    QString reason;
    // A missing file is reported but still opened as an empty language. Only an EIniFileError
    // leaves m_file null, and from then on reads and writes skip the file.
    if (!QFileInfo::exists(name))
        reason = QStringLiteral("it does not exist");
    try {
        m_file = std::make_unique<TQLanguageFile>(name);
    } catch (const EIniFileError &e) {
        reason = e.Message();
    }
    if (!reason.isEmpty() && OnFileUnreadable)
        OnFileUnreadable(name, reason);
    if (!m_file)
        return;
    // A batch opened on the source before this file existed must also hold for it, so its count is
    // raised to match, and later EndUpdate calls pair up.
    for (int i = 0; i < m_updateCount; ++i)
        m_file->BeginUpdate();
}

void TQLanguageSource::CloseLanguage()
{
    TQFileLanguageSource::CloseLanguage();
    // Changes of a batch that is still open are written before the file goes.
    std::unique_ptr<TQLanguageFile> file = std::move(m_file);
    if (file)
        while (m_updateCount > 0 && file->UpdateCount() > 0)
            file->EndUpdate();
}

void TQLanguageSource::BeginUpdate()
{
    ++m_updateCount;
    if (m_file)
        m_file->BeginUpdate();
}

void TQLanguageSource::EndUpdate()
{
    if (m_updateCount == 0)
        return;
    --m_updateCount;
    if (m_file)
        m_file->EndUpdate();
}

QString TQLanguageSource::ReadString(const QString &Ident, const QString &Default)
{
    const QString value = TQFileLanguageSource::ReadString(Ident, Default);
    if (!m_file || Ident.isEmpty())
        return value;
    // A key missing from the file gives Default, not the value the base class returned.
    return m_file->ReadString(GetSection(), Ident, Default);
}

void TQLanguageSource::WriteString(const QString &Ident, const QString &Value)
{
    TQFileLanguageSource::WriteString(Ident, Value);
    if (m_file && !Ident.isEmpty())
        m_file->WriteString(GetSection(), Ident, Value);
}

void TQLanguageSource::ReadSectionValues(TStrings *Strings)
{
    TQFileLanguageSource::ReadSectionValues(Strings);
    if (!Strings || !m_file)
        return;
    m_file->ReadSectionValues(GetSection(), *Strings);
    if (m_sortSections)
        if (auto *list = dynamic_cast<TStringList *>(Strings))
            list->Sort();
}

void TQLanguageSource::WriteSectionValues(TStrings *Strings)
{
    TQFileLanguageSource::WriteSectionValues(Strings);
    if (!Strings || !m_file)
        return;
    // This sorts the caller's own list, not a copy. Lists that are not a TStringList keep their
    // order.
    if (m_sortSections)
        if (auto *list = dynamic_cast<TStringList *>(Strings))
            list->Sort();
    // Outside a batch each WriteString would write the whole file again, once per line. The loop
    // only sets keys, so it removes none that are absent from Strings.
    WithBatchedWrites(this, [&] {
        for (int i = 0; i < Strings->Count(); ++i)
            WriteString(Strings->Names(i), Strings->ValueFromIndex(i));
    });
}

void TQLanguageSource::EraseSection()
{
    TQFileLanguageSource::EraseSection();
    if (m_file && !GetSection().isEmpty())
        m_file->EraseSection(GetSection());
}

void TQLanguageSource::ClearLanguage()
{
    TQFileLanguageSource::ClearLanguage();
    if (m_file)
        m_file->Clear();
}

void TQLanguageSource::Assign(const TQCustomLanguageSource *Source)
{
    TQFileLanguageSource::Assign(Source);
    // Sorting is copied only from a source of this same class; others leave the setting as it was.
    if (const auto *ini = qobject_cast<const TQLanguageSource *>(Source))
        m_sortSections = ini->m_sortSections;
}
