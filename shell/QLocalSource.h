#pragma once

#include "platform/ini/IniFile.h"
#include "shell/QLocal.h"

#include <functional>
#include <memory>

// The language file: an INI file whose values are stored encoded (EncodeLanguageValue) and
// which is written again after every change (or once at the end of a batch of changes).
//
// Sections: "General Settings" (LanguageName, BiDiMode 0 to 3, FontCharSet by name), one section
// per form or frame named after it (its localizer's keys), and "Message Strings" (the program's
// messages by key).
//
// A file is read as UTF-8 when its bytes are valid UTF-8; otherwise it is an 8-bit file in the
// Windows code page that its FontCharSet implies (RUSSIAN_CHARSET: windows-1251, ...). It is
// always written as UTF-8.
class TQLanguageFile : public TMemIniFile
{
public:
    explicit TQLanguageFile(const QString &FileName);

    // The decoded text; Default as it stands when the key is missing.
    QString ReadString(const QString &Section, const QString &Ident, const QString &Default) const override;
    // Stores the encoded text and writes the file.
    void WriteString(const QString &Section, const QString &Ident, const QString &Value) override;
    // Replaces Strings' lines with key=decoded text; a key whose text is empty gives no line.
    void ReadSectionValues(const QString &Section, TStrings &Strings) const override;
    // Removes the section and writes the file.
    void EraseSection(const QString &Section) override;

    // Between BeginUpdate and the matching EndUpdate changes are kept in memory; EndUpdate writes
    // the file once when anything changed.
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // The text of a language file's bytes, by the rule above.
    static QString DecodeFileBytes(const QByteArray &Bytes);

private:
    void Changed();

    int m_updateCount = 0;
    bool m_dirty = false;
};

// The language source of the program: the languages are language files.
class TQLanguageSource : public TQFileLanguageSource
{
    Q_OBJECT
    Q_PROPERTY(bool SortSections READ SortSections WRITE SetSortSections)
public:
    explicit TQLanguageSource(QObject *Owner = nullptr);
    ~TQLanguageSource() override;

    // Sort the lines that ReadSectionValues gives and WriteSectionValues takes.
    bool SortSections() const { return m_sortSections; }
    void SetSortSections(bool Value) { m_sortSections = Value; }
    // The open language file; nullptr while no language is active.
    TQLanguageFile *LanguageFile() const { return m_file.get(); }

    // Told when the active language's file cannot be read as it opens: FileName and why. A file
    // that does not exist is an empty language still (the first write creates it); one that
    // cannot be read leaves the built-in texts and takes no writes.
    std::function<void(const QString &FileName, const QString &Reason)> OnFileUnreadable;

    bool GetReadOnly() const override { return false; }
    QString ReadString(const QString &Ident, const QString &Default) override;
    void WriteString(const QString &Ident, const QString &Value) override;
    void ReadSectionValues(TStrings *Strings) override;
    void WriteSectionValues(TStrings *Strings) override;
    void EraseSection() override;
    void ClearLanguage() override;
    void BeginUpdate() override;
    void EndUpdate() override;

    void Assign(const TQCustomLanguageSource *Source) override;

protected:
    // Opens the active language's file; a file that does not exist yet is an empty language.
    // Either is told to OnFileUnreadable.
    void OpenLanguage() override;
    void CloseLanguage() override;

private:
    std::unique_ptr<TQLanguageFile> m_file;
    bool m_sortSections = false;
    int m_updateCount = 0;
};
