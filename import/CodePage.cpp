#include "import/CodePage.h"

#include <QStringDecoder>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {
// True when Bytes are UTF-8 (a sequence cut by their end is not).
bool IsValidUtf8(QByteArrayView Bytes)
{
    const qsizetype Size = Bytes.size();
    const auto *p = reinterpret_cast<const unsigned char *>(Bytes.data());
    qsizetype i = 0;
    while (i < Size) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing beyond U+10FFFF
        } else {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= Size)
                return false;
            const unsigned char next = p[i + k];
            if (k == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

TCodePage::TCodePage(const char *Name) : m_name(Name)
{
    QStringDecoder decoder(Name);
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1252");
    for (int b = 0; b < 256; ++b) {
        // Each byte alone, so that no byte's character depends on the one before.
        decoder.resetState();
        const char byte = char(b);
        const QString c = decoder(QByteArrayView(&byte, 1));
        // A lead byte gives nothing until the bytes after it come.
        if (c.isEmpty())
            m_singleByte = false;
        m_chars[b] = c.size() == 1 ? c.at(0).unicode() : (b < 0x80 ? char16_t(b) : char16_t(0xFFFD));
    }
}

const TCodePage &TCodePage::ByName(const char *Name)
{
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<TCodePage>> pages;
    const std::lock_guard<std::mutex> guard(lock);
    auto &page = pages[Name];
    if (!page)
        page.reset(new TCodePage(Name));
    return *page;
}

QString TCodePage::Decode(QByteArrayView Bytes) const
{
    QString text(Bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(Bytes.data());
    for (qsizetype i = 0; i < Bytes.size(); ++i)
        out[i] = m_chars[in[i]];
    return text;
}

TTextDecoder::TTextDecoder(const QString &Name) : m_name(Name)
{
    const QByteArray name = Name.toLatin1();
    m_valid = QStringDecoder(name.constData()).isValid();
    if (!m_valid)
        return;
    m_utf8 = Name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    if (m_utf8)
        return;
    const TCodePage &page = TCodePage::ByName(name.constData());
    if (page.IsSingleByte())
        m_page = &page;
    else
        m_decoder = std::make_unique<QStringDecoder>(name.constData());
}

TTextDecoder::~TTextDecoder() = default;

QString TTextDecoder::Decode(QByteArrayView Bytes, bool &Bad)
{
    const QChar replacement(QChar::ReplacementCharacter);
    if (m_utf8) {
        QString text = QString::fromUtf8(Bytes);
        // U+FFFD stands in the text itself, or for bytes that are no UTF-8.
        if (text.contains(replacement) && !IsValidUtf8(Bytes))
            Bad = true;
        return text;
    }
    if (m_page) {
        QString text = m_page->Decode(Bytes);
        if (text.contains(replacement))
            Bad = true;
        return text;
    }
    if (!m_decoder)
        return QString::fromLatin1(Bytes);
    // Each piece alone: a piece of a set that keeps the ASCII bytes ends with a character.
    m_decoder->resetState();
    QString text = (*m_decoder)(Bytes);
    if (m_decoder->hasError())
        Bad = true;
    return text;
}
