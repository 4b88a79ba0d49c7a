// A large database in the designer: hundreds of tables linked by foreign keys, reverse-engineered
// and saved as every kind of picture.
#include "tests/visual/VisualDDFixture.h"

#include "platform/Exception.h"
#include "visual/designer/DiagramPictures.h"

#include <QImageReader>
#include <QRegularExpression>

using namespace visualddfixture;

namespace {

// Tables t0 .. t(Count-1), nine columns each; every table but the first has a foreign key to an
// earlier one: the one just before it (a chain), or one spread over the earlier tables.
void MakeLinkedTables(tidewell::test::TestDatabase &Db, int Count, bool Chain)
{
    for (int i = 0; i < Count; ++i) {
        QString sql = QStringLiteral("CREATE TABLE t%1 (id INT PRIMARY KEY, parent_id INT, name VARCHAR(40), "
                                     "code CHAR(8), amount DECIMAL(12,2), created DATETIME, note TEXT, flag TINYINT, "
                                     "qty INT")
                          .arg(i);
        if (i > 0)
            sql += QStringLiteral(", CONSTRAINT fk_t%1 FOREIGN KEY (parent_id) REFERENCES t%2 (id)")
                       .arg(i)
                       .arg(Chain ? i - 1 : (i * 7919) % i);
        Db.exec(sql + QStringLiteral(") ENGINE=InnoDB"));
    }
}

// The size an SVG file declares in its view box.
QSize SvgSize(const QString &File)
{
    QFile file(File);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("viewBox=\"0 0 (\\d+) (\\d+)\"")).match(QString::fromUtf8(file.read(4096)));
    return m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
}

} // namespace

// 400 linked tables reverse-engineered: a diagram of about 14,000 pixels a side is saved as every
// kind of picture; a chain of 400 (over 100,000 pixels a side) is saved as SVG and refused, naming
// its size, by the kinds that cannot hold it: never a crash, never a file cut short.
TEST_F(VisualDDTest, ALargeDiagramIsSavedAsEveryKindOfPictureOrRefusedWithItsSize)
{
    for (const bool chain : {false, true}) {
        SCOPED_TRACE(chain ? "chain" : "spread");
        if (chain)
            for (int i = 399; i >= 0; --i)
                db.exec(QStringLiteral("DROP TABLE t%1").arg(i));
        MakeLinkedTables(db, 400, chain);
        TfmVisualDD *w = Open();
        w->ReverseEngineer();
        Settle();
        ASSERT_EQ(w->WorkArea->Tables.size(), 400);
        ASSERT_EQ(w->WorkArea->Links.size(), 399);
        const QSize size = w->WorkArea->PictureSize();
        const QString sizeText = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        EXPECT_EQ(qint64(size.width()) * size.height() > (qint64(1) << 31), chain) << sizeText.toStdString();
        for (const TPictureKind kind :
             {TPictureKind::Bitmap, TPictureKind::Png, TPictureKind::Jpeg, TPictureKind::Gif, TPictureKind::Svg}) {
            SCOPED_TRACE(PictureKindSuffix(kind).toStdString());
            const QString file = folder.filePath(QStringLiteral("large.") + PictureKindSuffix(kind));
            QFile::remove(file);
            try {
                SaveDiagramPicture(w->WorkArea, kind, file);
            } catch (const Exception &e) {
                EXPECT_TRUE(chain && kind != TPictureKind::Svg) << e.Message().toStdString();
                EXPECT_TRUE(e.Message().contains(sizeText)) << e.Message().toStdString();
                EXPECT_FALSE(QFileInfo::exists(file));
                continue;
            }
            EXPECT_TRUE(!chain || kind == TPictureKind::Svg);
            EXPECT_EQ(kind == TPictureKind::Svg ? SvgSize(file) : QImageReader(file).size(), size);
        }
        w->Modified = false;
        w->close();
        Settle();
    }
}
