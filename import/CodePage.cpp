#include "import/CodePage.h"

#include <QStringDecoder>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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
