// Random texts through the XML parser in both of its modes. Whatever the text, each mode either
// reads it or raises EXMLError; and a text that loads as a tree gives, read on the fly, the same
// start tags with the same attributes in the same order.
#include "import/Zorbin2XML.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {
QString Describe(const TXMLTag &Tag)
{
    return Tag.Name + QLatin1Char('|') + Tag.Attributes().List().join(QChar(0));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/tidewell-xml-fuzz-%1.xml").arg(getpid());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    TXMLFile tree;
    tree.SetFileName(path);
    QStringList loaded;
    bool loadedWhole = false;
    try {
        tree.Load(false);
        loadedWhole = true;
        // Document order without recursion.
        std::vector<const TXMLTag *> pending;
        for (int i = tree.Tags().Count() - 1; i >= 0; --i)
            pending.push_back(tree.Tags()[i]);
        while (!pending.empty()) {
            const TXMLTag *tag = pending.back();
            pending.pop_back();
            loaded << Describe(*tag);
            for (int i = tag->Children().Count() - 1; i >= 0; --i)
                pending.push_back(tag->Children()[i]);
        }
        (void)tree.FieldCount();
        (void)tree.RowCount();
    } catch (const EXMLError &) {
    }
    try {
        tree.Load(true);
    } catch (const EXMLError &) {
    }

    TXMLFile fly;
    fly.SetFileName(path);
    QStringList walked;
    bool walkedWhole = false;
    try {
        fly.Open();
        while (!fly.Eof())
            if (std::unique_ptr<TXMLTag> element = fly.NextElement())
                walked << Describe(*element);
        walkedWhole = true;
    } catch (const EXMLError &) {
    }
    if (loadedWhole && (!walkedWhole || walked != loaded))
        std::abort();
    QFile::remove(path);
    return 0;
}
