/*
 * Drives the BLOB editor window over a real table: the tests open table b in a data frame, point
 * the window at one record and field, then look at its pages or type into them. Edits travel from
 * a page into the frame's query and reach the server only when that query is posted and its
 * transaction committed. The frame and the window that BlobEditor() returns are shared state, so
 * the table must be opened before a field is shown. A separate admin connection prepares the rows
 * and reads them back, which keeps the checks independent of what the frame holds in memory.
 */
#include "tests/sql/DataViewFixtures.h"

#include "platform/bars/ActionList.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbNavigator.h"
#include "platform/db/DbQueryDataSet.h"
#include "sql/BlobEditF.h"
#include "sql/HexEditorFm.h"
#include "sql/MemoFm.h"
#include "sql/RichEditorFm.h"
#include "tests/kit/ModalDriver.h"

#include <QBuffer>
#include <QImage>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>

using dataviewfixtures::DataViewTest;

namespace {

// Encodes a plain red square in memory and returns the complete image file. A format that Qt has
// no writer for gives an empty array, because the result of save is not looked at.
QByteArray imageBytes(const char *format, int size = 8)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

} // namespace

class BlobEditTest : public DataViewTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the statements below already need its connection.
        DataViewTest::SetUp();
        db.exec(QStringLiteral("CREATE TABLE b (id INT PRIMARY KEY, name VARCHAR(20), data LONGBLOB, memo TEXT) ENGINE=InnoDB"));
        // Row 1 has a NULL BLOB and row 2 the single byte 0x41, the letter A. The ids equal the
        // record numbers, so Show(2) and PutBlob(2, ...) mean the same row.
        db.exec(QStringLiteral("INSERT INTO b VALUES (1, 'none', NULL, 'plain'), (2, 'one', x'41', NULL)"));
    }
    void TearDown() override
    {
        // A test may have freed the frame itself, which sets the pointer to null, hence the check.
        if (frame)
            FreeDataFrame(frame);
        // The window closes by itself only some time after its last data set is gone, so it is
        // deleted here to keep it out of the next test. Deleting null does nothing.
        delete BlobEditor();
        DataViewTest::TearDown();
    }
    TDataFrame *OpenTable()
    {
        TDataFrame *f = MakeFrame();
        f->SetTableName(QStringLiteral("b"));
        f->OpenData();
        return f;
    }
    // Stores a value in row id through the admin connection and shows the field in the window.
    TfmBlobEdit *Show(int recNo, const QString &field = QStringLiteral("data"), bool readOnly = false)
    {
        // Nothing is written here. The query has to stand on the wanted record before the window
        // is pointed at it; recNo is a position in the result, not a key.
        frame->Query()->SetRecNo(recNo);
        ShowBlobEditor(database, QStringLiteral("b"), frame->Query(), nullptr, readOnly, field);
        return BlobEditor();
    }
    // Stores bytes through the admin connection; the view reads them again in a new transaction.
    void PutBlob(int id, const QByteArray &bytes)
    {
        // A hex literal carries zero bytes and quotes through the statement unchanged: "A" becomes
        // x'41'. The digits contain no percent sign, so the second arg can only fill %2.
        db.exec(QStringLiteral("UPDATE b SET data = x'%1' WHERE id = %2").arg(QString::fromLatin1(bytes.toHex())).arg(id));
        // An open InnoDB transaction may go on reading its old snapshot, so it ends before the
        // refresh. The check is needed because committing on a disconnected transaction raises.
        if (frame->IsTransactionActive())
            frame->CommitTransaction();
        frame->RefreshData();
    }
    QByteArray ServerBlob(int id)
    {
        // A posted edit stays invisible to the admin connection until it is committed. Reading a
        // value back this way therefore also ends the frame's pending transaction.
        if (frame->IsTransactionActive())
            frame->CommitTransaction();
        // HEX keeps binary data intact through the text result. NULL and an empty BLOB both come
        // back as an empty array, so a test that must tell them apart asks the server with IS
        // NULL.
        return QByteArray::fromHex(db.scalar(QStringLiteral("SELECT HEX(data) FROM b WHERE id = %1").arg(id)).toLatin1());
    }
};

TEST_F(BlobEditTest, NullBlobShowsEmptyViewsAndOnlyHtmlSaves)
{
    OpenTable();
    TfmBlobEdit *w = Show(1);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->BlobBuffer().isEmpty());
    EXPECT_EQ(w->stImage->PanelText(0), QStringLiteral("Type: (empty)"));
    EXPECT_EQ(w->stImage->PanelText(1), QStringLiteral("Size: 0 K"));
    for (int page = 0; page < 5; ++page) {
        w->pcBlob->setCurrentIndex(page);
        // The enabled state is refreshed after each page switch, so the value read next belongs to
        // this page.
        w->UpdateActions();
        EXPECT_EQ(w->aSaveAs->isEnabled(), page == TfmBlobEdit::pgHtml) << page;
    }
    EXPECT_TRUE(w->aLoad->isEnabled());
}

TEST_F(BlobEditTest, NodesAreReusedPerCaptionAndHost)
{
    OpenTable();
    TfmBlobEdit *w = Show(2);
    // The same caption with the same null host a second time must find the existing node instead
    // of adding one.
    Show(2);
    ASSERT_EQ(w->tlExplorer->topLevelItemCount(), 1);
    QTreeWidgetItem *dbNode = w->tlExplorer->topLevelItem(0);
    EXPECT_EQ(dbNode->text(0), QStringLiteral("view"));
    ASSERT_EQ(dbNode->childCount(), 1);
    // The BLOB and the TEXT column are listed.
    EXPECT_EQ(dbNode->child(0)->childCount(), 2);

    // Two SQL Editor tabs of one caption in two host windows are two nodes.
    QWidget hostA, hostB;
    // The host is part of a node's identity: one node for table b plus one for each host makes 3.
    ShowBlobEditor(database, QStringLiteral("SQL Editor"), frame->Query(), &hostA, false, QStringLiteral("data"));
    ShowBlobEditor(database, QStringLiteral("SQL Editor"), frame->Query(), &hostB, false, QStringLiteral("data"));
    EXPECT_EQ(dbNode->childCount(), 3);
    // Each release names its host, so it removes that host's node only: 3 less 2 leaves table b.
    ReleaseBlobDataSet(frame->Query(), &hostA);
    ReleaseBlobDataSet(frame->Query(), &hostB);
    EXPECT_EQ(dbNode->childCount(), 1);
    // The last one gone, the window closes.
    FreeDataFrame(frame);
    // Closing is deferred, so the test polls until the window is gone.
    EXPECT_TRUE(modaldriver::WaitUntil([] { return BlobEditor() == nullptr; }));
}

TEST_F(BlobEditTest, ImagePageNamesTypesAndSizesWithoutRewriting)
{
    const QByteArray png = imageBytes("PNG");
    // Zero bytes after the image must not hide its type. They also set the size to exactly 1024
    // bytes, where the expected figure is 1024 / 1024 + 1 = 2 K; a shorter image gives 0 + 1 = 1
    // K, and bytes that are no image give 0 K.
    QByteArray padded = png + QByteArray(1024 - png.size(), '\0');
    const QByteArray jpeg = imageBytes("JPEG");
    struct Case {
        QByteArray bytes;
        const char *type;
        const char *size;
    } cases[] = {
        {png, "Type: PNGImage", "Size: 1 K"},
        {padded, "Type: PNGImage", "Size: 2 K"},
        {jpeg, "Type: JPEGImage", "Size: 1 K"},
        {imageBytes("BMP"), "Type: Bitmap", "Size: 1 K"},
        {QByteArray("A"), "Type: (not image)", "Size: 0 K"},
    };
    OpenTable();
    for (const Case &c : cases) {
        PutBlob(2, c.bytes);
        TfmBlobEdit *w = Show(2);
        w->pcBlob->setCurrentIndex(TfmBlobEdit::pgImage);
        EXPECT_EQ(w->stImage->PanelText(0), QString::fromLatin1(c.type));
        EXPECT_EQ(w->stImage->PanelText(1), QString::fromLatin1(c.size));
    }
    // An untouched JPEG keeps its exact bytes when the page is left and the row posted.
    PutBlob(2, jpeg);
    TfmBlobEdit *w = Show(2);
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgImage);
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgHex);
    // Only the name changes. JPEG is lossy, so an image encoded again on leaving the page or on
    // posting would differ from the stored bytes.
    frame->Query()->Edit();
    frame->Query()->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("jpeg"));
    ASSERT_TRUE(frame->Query()->Post());
    EXPECT_EQ(ServerBlob(2), jpeg);
}

TEST_F(BlobEditTest, HexEditIsPostedToTheServer)
{
    OpenTable();
    TfmBlobEdit *w = Show(2);
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgHex);
    THexView *hex = w->HexFrame->Hex;
    // The 13 characters are eight offset digits, a colon, a space, and "41 " for the first byte.
    EXPECT_EQ(hex->LineText(0).left(13), QStringLiteral("00000000: 41 "));
    EXPECT_EQ(w->HexFrame->StatusBar->PanelText(2), QStringLiteral("Overwrite"));
    hex->setFocus();
    // In overwrite mode the two digits replace the two halves of the byte, turning 41 into 42.
    QTest::keyClicks(hex, QStringLiteral("42"));
    hex->SetInsertMode(true);
    // Position 1 counts bytes and lies just past the only one, so the inserted c3 is appended: 42
    // c3.
    hex->SetCursorPos(1);
    QTest::keyClicks(hex, QStringLiteral("c3"));
    EXPECT_EQ(hex->Data(), QByteArray::fromHex("42c3"));
    EXPECT_EQ(w->HexFrame->StatusBar->PanelText(1), QStringLiteral("Modified"));
    // Typing alone has put the data set into edit; the test never calls Edit.
    EXPECT_TRUE(frame->Query()->IsEditing());
    ASSERT_TRUE(frame->Query()->Post());
    EXPECT_EQ(ServerBlob(2), QByteArray::fromHex("42c3"));
}

TEST_F(BlobEditTest, PostWritesOnlyTheShownDataSet)
{
    OpenTable();
    TfmBlobEdit *w = Show(2);
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgHex);
    QTest::keyClicks(w->HexFrame->Hex, QStringLiteral("7a"));
    ASSERT_TRUE(frame->Query()->Post());
    // A second data view hooked into the window posts its own edit: the buffer stays out of it.
    TDataFrame *other = nullptr;
    // TearDown frees only the fixture's frame, so the test has to free this one.
    CreateDataFrame(other, nullptr, nullptr, true, database);
    other->SetTableName(QStringLiteral("b"));
    other->OpenData();
    other->Query()->SetRecNo(1);
    ShowBlobEditor(database, QStringLiteral("other"), other->Query(), nullptr, false, QString());
    other->Query()->Edit();
    other->Query()->FieldByName(QStringLiteral("name")).SetAsString(QStringLiteral("renamed"));
    ASSERT_TRUE(other->Query()->Post());
    if (other->IsTransactionActive())
        other->CommitTransaction();
    FreeDataFrame(other);
    // Had the window's buffer gone along with the other post, row 1 would now hold 7a instead of
    // NULL.
    EXPECT_EQ(ServerBlob(1), QByteArray());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT data IS NULL FROM b WHERE id = 1")), QStringLiteral("1"));
    EXPECT_EQ(ServerBlob(2), QByteArray::fromHex("7a"));
}

TEST_F(BlobEditTest, TextPageKeepsTheBytesCodec)
{
    OpenTable();
    // A lone 0xe9 is not valid UTF-8, so the page has to read it as a single-byte character.
    // Saving as UTF-8 would turn it into c3 a9; the test expects e9 to stay and only 21, the
    // exclamation mark, to be added.
    PutBlob(2, QByteArray("caf\xe9", 4));
    TfmBlobEdit *w = Show(2);
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgText);
    QPlainTextEdit *memo = w->MemoFrame->Memo;
    EXPECT_EQ(memo->toPlainText(), QString::fromUtf8("caf\u00e9"));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral("!"));
    ASSERT_TRUE(frame->Query()->Post());
    EXPECT_EQ(ServerBlob(2), QByteArray("caf\xe9!", 5));
}

TEST_F(BlobEditTest, RichTextBoldAndCentredRoundTrip)
{
    OpenTable();
    TfmBlobEdit *w = Show(2);
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgRich);
    QTextEdit *e = w->RichFrame->Editor;
    e->clear();
    QTest::keyClicks(e, QStringLiteral("Title"));
    e->selectAll();
    // A disabled QAction ignores trigger, so the actions are refreshed once the text is selected.
    w->UpdateActions();
    w->aBold->trigger();
    w->aCenter->trigger();
    ASSERT_TRUE(frame->Query()->Post());
    const QByteArray stored = ServerBlob(2);
    EXPECT_TRUE(stored.startsWith("{\\rtf1")) << stored.constData();
    // In RTF \qc centres a paragraph and \b starts bold. The space after \b keeps longer control
    // words that begin with b from matching.
    EXPECT_TRUE(stored.contains("\\qc") && stored.contains("\\b ")) << stored.constData();
    // Read back: centred and bold.
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgHex);
    // The view is refreshed while another page is in front, so that returning to the rich text
    // page shows what was stored and not the document left from typing.
    frame->CommitTransaction();
    frame->RefreshData();
    Show(2);
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgRich);
    const QTextBlock block = e->document()->firstBlock();
    EXPECT_EQ(block.text(), QStringLiteral("Title"));
    // The mask drops the vertical flags that Qt keeps in the same value.
    EXPECT_EQ(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_GE(block.begin().fragment().charFormat().fontWeight(), QFont::Bold);
}

TEST_F(BlobEditTest, ReadOnlyHidesEditingButtons)
{
    OpenTable();
    TfmBlobEdit *w = Show(2, QStringLiteral("data"), true);
    for (auto b : {DbNavigator::nbInsert, DbNavigator::nbDelete, DbNavigator::nbEdit, DbNavigator::nbPost, DbNavigator::nbCancel})
        EXPECT_FALSE(w->Navigator->IsButtonVisible(b)) << b;
    EXPECT_TRUE(w->Navigator->IsButtonVisible(DbNavigator::nbNext));
    w->UpdateActions();
    EXPECT_FALSE(w->aLoad->isEnabled());
    EXPECT_TRUE(w->aSaveAs->isEnabled());
    EXPECT_TRUE(w->HexFrame->Hex->ReadOnlyView());
    // The keys are sent although the view is read-only: the byte must stay 41 and the data set
    // must not enter edit.
    QTest::keyClicks(w->HexFrame->Hex, QStringLiteral("ff"));
    EXPECT_EQ(w->HexFrame->Hex->Data(), QByteArray("A"));
    EXPECT_FALSE(frame->Query()->IsEditing());
}

TEST_F(BlobEditTest, HtmlPageFetchesNothing)
{
    // A real listener on a free local port makes an attempted image download visible as a
    // connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QString html = QStringLiteral("<html><body><p>hi</p><img src=\"http://127.0.0.1:%1/x.png\">"
                                        "<link rel=stylesheet href=\"file:///etc/passwd\"></body></html>")
                             .arg(server.serverPort());
    OpenTable();
    PutBlob(2, html.toUtf8());
    TfmBlobEdit *w = Show(2);
    w->show();
    w->pcBlob->setCurrentIndex(TfmBlobEdit::pgHtml);
    // The event loop needs time to run, or a late request would go unnoticed.
    QTest::qWait(200);
    EXPECT_TRUE(w->wbHtml->toPlainText().contains(QStringLiteral("hi")));
    // At least one refusal shows that the page did ask for its resources, so the missing
    // connection is not just a page that was never laid out.
    EXPECT_GE(w->wbHtml->property("refusedLoads").toInt(), 1);
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_FALSE(server.waitForNewConnection(100));
    // Save As writes the stored bytes.
    const QString file = QString::fromLocal8Bit(qgetenv("TIDEWELL_TEST_SCRATCH")) + QStringLiteral("/page.htm");
    w->SaveToFile(file);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), html.toUtf8());
}
