/*
 * Checks the conversion between RTF bytes and a QTextDocument in both directions. One test reads
 * handwritten RTF and inspects blocks, character formats and lists; another builds a document with
 * a cursor, writes it and reads the result into a second document, so writer and reader have to
 * agree. The last test covers plain text and RTF that breaks off.
 */
#include "platform/richtext/RichText.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <gtest/gtest.h>

namespace {

// A fragment is a run of text with one character format, so the index counts changes of format
// within the block, not words.
QTextCharFormat formatAt(const QTextDocument &doc, int block, int fragment = 0)
{
    QTextBlock b = doc.findBlockByNumber(block);
    auto it = b.begin();
    for (int i = 0; i < fragment && !it.atEnd(); ++i)
        ++it;
    return it.fragment().charFormat();
}

} // namespace

TEST(RichText, ReadsTextFormatsAndParagraphs)
{
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1\\fnil Courier New;}}"
                           "{\\colortbl ;\\red255\\green0\\blue0;}"
                           "{\\*\\generator Some Writer;}{\\info{\\title secret}}"
                           "\\pard\\qc\\b Head\\b0\\par"
                           "\\pard\\li720\\fi-360\\ri240 {\\i it}{\\ul u}{\\f1\\fs32\\cf1 big}\\par"
                           "\\pard caf\\'e9 \\u8364? x\\{y\\}\\tab z{\\pict 0123abcd}\\par"
                           "\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}item\\par}";
    QTextDocument doc;
    ReadRichText(rtf, &doc);
    const QTextBlock head = doc.findBlockByNumber(0);
    EXPECT_EQ(head.text(), QStringLiteral("Head"));
    // The mask removes the vertical alignment bits, leaving only the part that \qc sets.
    EXPECT_EQ(head.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(formatAt(doc, 0).fontWeight(), QFont::Bold);

    const QTextBlock second = doc.findBlockByNumber(1);
    // The blank after a control word such as \i only ends that word, so the three groups join
    // without gaps.
    EXPECT_EQ(second.text(), QStringLiteral("itubig"));
    // RTF measures in twips, 1440 to the inch, and the document in pixels at 96 to the inch: 720 /
    // 15 = 48, -360 / 15 = -24 and 240 / 15 = 16.
    EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 48);
    EXPECT_DOUBLE_EQ(second.blockFormat().textIndent(), -24);
    EXPECT_DOUBLE_EQ(second.blockFormat().rightMargin(), 16);
    EXPECT_TRUE(formatAt(doc, 1, 0).fontItalic());
    EXPECT_TRUE(formatAt(doc, 1, 1).fontUnderline());
    const QTextCharFormat big = formatAt(doc, 1, 2);
    EXPECT_EQ(big.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    // \fs counts half points, so 32 is 16 points.
    EXPECT_DOUBLE_EQ(big.fontPointSize(), 16);
    // The colour table opens with an empty entry 0, so \cf1 is the red one.
    EXPECT_EQ(big.foreground().color(), QColor(255, 0, 0));

    // Code-page bytes, \u with its fallback skipped, escaped braces, a tab; the picture is skipped.
    EXPECT_EQ(doc.findBlockByNumber(2).text(), QString::fromUtf8("caf\u00e9 \u20ac x{y}\tz"));
    const QTextBlock item = doc.findBlockByNumber(3);
    // The bullet in the \pntext group is a fallback for readers without list support; it must not
    // show up in the text of a real list item.
    EXPECT_EQ(item.text(), QStringLiteral("item"));
    EXPECT_NE(item.textList(), nullptr);
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("secret")));
    EXPECT_FALSE(doc.toPlainText().contains(QStringLiteral("Writer")));
}

TEST(RichText, WrittenDocumentReadsBackTheSame)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0, 0, 255));
    c.insertText(QStringLiteral("Title {1}"), bold);
    QTextBlockFormat indented;
    indented.setLeftMargin(30);
    indented.setAlignment(Qt::AlignRight);
    c.insertBlock(indented);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    // A letter beyond ASCII, a backslash and a Chinese character: each needs an escape in the
    // written RTF.
    c.insertText(QString::fromUtf8("\u00fcber \\ \u4e2d"), italic);
    // The explicit empty format stops the new block from inheriting the right alignment and margin
    // of the block before.
    c.insertBlock(QTextBlockFormat());
    c.createList(QTextListFormat::ListDisc);
    c.insertText(QStringLiteral("point"));

    const QByteArray rtf = WriteRichText(&doc);
    EXPECT_TRUE(IsRichText(rtf));
    // The cast matters where char is signed: a byte of 0x80 or more would be negative there and
    // pass the comparison.
    for (char ch : rtf)
        ASSERT_LT(uchar(ch), 0x80u) << "RTF is 7-bit text";
    QTextDocument back;
    ReadRichText(rtf, &back);
    ASSERT_EQ(back.blockCount(), 3) << rtf.constData();
    EXPECT_EQ(back.findBlockByNumber(0).text(), QStringLiteral("Title {1}"));
    EXPECT_EQ(back.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(formatAt(back, 0).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(back, 0).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(back.findBlockByNumber(1).text(), QString::fromUtf8("\u00fcber \\ \u4e2d"));
    EXPECT_EQ(back.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // 30 pixels are 450 twips; the tolerance is wider than one twip, which is about 0.067 pixels.
    EXPECT_NEAR(back.findBlockByNumber(1).blockFormat().leftMargin(), 30, 0.1);
    EXPECT_TRUE(formatAt(back, 1).fontItalic());
    EXPECT_NE(back.findBlockByNumber(2).textList(), nullptr);
    EXPECT_EQ(back.findBlockByNumber(2).text(), QStringLiteral("point"));
}

TEST(RichText, TextThatIsNotRtfIsReadAsPlainText)
{
    QTextDocument doc;
    ReadRichText("just {text}\nline", &doc);
    // Without an RTF header braces are ordinary characters and stay in the text.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("just {text}\nline"));
    EXPECT_FALSE(IsRichText("just text"));
    // A truncated document reads as far as it goes.
    ReadRichText("{\\rtf1 abc {\\b def", &doc);
    // The same document was filled before, so this also shows that reading replaces the old
    // contents.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("abc def"));
}
