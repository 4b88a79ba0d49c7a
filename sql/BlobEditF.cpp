/*
 * Shows and edits the BLOB fields of data sets that other windows hand over, in one shared window
 * with a tree of databases, data sets and fields beside five views of the same bytes. Selecting a
 * field copies its value into m_buffer; ShowPage fills the visible view from it, and StorePage
 * takes a modified view back into it when the page changes or the data set posts. An edit in a
 * view marks the buffer as changed and puts the data set into edit mode. The bytes reach the field
 * through the data set's BeforePost event, which the window hooks while a node shows that data
 * set. Tree nodes hold plain addresses, so a host has to release its data set here before freeing
 * it.
 */
#include "sql/BlobEditF.h"

#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/Exception.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "platform/classes/StatusBar.h"
#include "platform/db/DbDataSet.h"
#include "platform/db/DbNavigator.h"
#include "shell/CommonFuncs.h"
#include "kit/KitImages.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "sql/HexEditorFm.h"
#include "sql/MemoFm.h"
#include "sql/RichEditorFm.h"

#include <QActionGroup>
#include <QBuffer>
#include <QWidgetAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollArea>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextList>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Returns a reference, so the constructor and destructor can register and unregister the window
// through it. The QPointer turns null by itself when the window is freed.
QPointer<TfmBlobEdit> &blobWindow()
{
    static QPointer<TfmBlobEdit> window;
    return window;
}

// The data each tree node carries. roOwner is set on data set nodes and not on the field nodes
// below them, so the owner of a field is read from its parent.
enum TNodeRole { roKind = Qt::UserRole + 1, roDatabase, roDataSet, roOwner };

int nodeKind(const QTreeWidgetItem *Node)
{
    // No node gives -1, so a test such as nodeKind(currentItem()) == kFieldNode also covers an
    // empty tree.
    return Node ? Node->data(0, roKind).toInt() : -1;
}
DbDataSet *nodeDataSet(const QTreeWidgetItem *Node)
{
    // The address is stored as an integer and nothing checks it here; the node must go before the
    // data set is freed. A database node has no roDataSet, which reads as 0 and so gives nullptr.
    return Node ? reinterpret_cast<DbDataSet *>(Node->data(0, roDataSet).value<quintptr>()) : nullptr;
}
TMyDatabase *nodeDatabase(const QTreeWidgetItem *Node)
{
    return Node ? reinterpret_cast<TMyDatabase *>(Node->data(0, roDatabase).value<quintptr>()) : nullptr;
}
quintptr nodeOwner(const QTreeWidgetItem *Node)
{
    // The owner mainly serves as an identity: nodes are matched by comparing this number, without
    // touching the widget.
    return Node ? Node->data(0, roOwner).value<quintptr>() : 0;
}

// Shows HTML without fetching anything it refers to: no scripts run in a text browser, and
// every image, style sheet or link target asked for is refused.
class TSafeHtmlView : public QTextBrowser
{
public:
    explicit TSafeHtmlView(QWidget *Parent) : QTextBrowser(Parent)
    {
        // A click on a link then neither navigates in the view nor starts an external browser.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setProperty("refusedLoads", 0);
    }
    QVariant loadResource(int, const QUrl &) override
    {
        // Counts the refusals in a dynamic property, which can be read from outside without
        // knowing this class.
        setProperty("refusedLoads", property("refusedLoads").toInt() + 1);
        return QVariant();
    }
};

QString filterOf(const char *Key, const char *Name, const char *Pattern)
{
    // Joins the translated name and the fixed pattern: "Text files" and " (*.txt)" give "Text
    // files (*.txt)". The pattern stays out of the translation, so a translated text cannot change
    // which files match.
    return GetLocalizedMessage(QString::fromLatin1(Key), QString::fromLatin1(Name)) + QLatin1String(Pattern);
}

QIcon objectIcon(int Image)
{
    // Without the image module, or with an index outside the list, the node gets an empty icon
    // instead of an access beyond the list.
    if (!dmImages || !dmImages->ImageList || Image < 0 || Image >= dmImages->ImageList->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(Image)));
}

QString allFiles()
{
    return GetLocalizedMessage(QStringLiteral("sAllFiles"), QStringLiteral("All files")) + QStringLiteral(" (*)");
}

} // namespace

TfmBlobEdit *BlobEditor()
{
    // The open editor, or nullptr when there is none; it does not create one.
    return blobWindow();
}

TfmBlobEdit::TfmBlobEdit(QWidget *Owner) : TfmChild(Owner)
{
    setObjectName(QStringLiteral("fmBlobEdit"));
    setWindowTitle(GetLocalizedMessage(QStringLiteral("sBlobEditorCaption"), QStringLiteral("BLOB Viewer/Editor")));
    resize(760, 520);
    bm = new TBarManager(this, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->MenuImages);
    TDockControl *dcTop = bm->AddDockControl(QStringLiteral("dcTop"), dsTop);
    TDockControl *dcLeft = bm->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
    bm->AddDockControl(QStringLiteral("dcRight"), dsRight);

    TActionList *actions = ObjectActions();
    aLoad = actions->AddAction(QStringLiteral("aLoad"), QStringLiteral("Load..."));
    aLoad->setToolTip(QStringLiteral("Load From File"));
    aSaveAs = actions->AddAction(QStringLiteral("aSaveAs"), QStringLiteral("Save As..."));
    aSaveAs->setToolTip(QStringLiteral("Save To File"));
    aShowTree = actions->AddAction(QStringLiteral("aShowTree"), QStringLiteral("Show/Hide Tree"));
    aShowTree->setCheckable(true);
    aShowTree->setChecked(true);

    ToolsBar = bm->AddBar(QStringLiteral("ToolsBar"), QStringLiteral("Tools"), dcTop);
    ToolsBar->ItemLinks().Add(aLoad);
    ToolsBar->ItemLinks().Add(aSaveAs);
    ToolsBar->ItemLinks().Add(aShowTree);

    tlExplorer = new QTreeWidget;
    tlExplorer->setObjectName(QStringLiteral("tlExplorer"));
    tlExplorer->setHeaderHidden(true);
    tlExplorer->setColumnCount(1);
    tlExplorer->setSelectionBehavior(QAbstractItemView::SelectRows);
    tlExplorer->setMinimumWidth(160);
    if (dmImages)
        tlExplorer->setIconSize(QSize(16, 16));
    auto *container = bm->AddItem<TBarContainerItem>(QStringLiteral("ciExplorer"));
    ExplorerBar = bm->AddBar(QStringLiteral("ExplorerBar"), QStringLiteral("Explorer"), dcLeft,
                             {.Kind = TBarKind::Container, .NotDocking = {dsTop, dsBottom}});
    ExplorerBar->ItemLinks().Add(container);
    container->SetControl(tlExplorer);

    auto *client = new QWidget;
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Navigator = new DbNavigator(client);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->SetConfirmDelete(true);
    Navigator->OnConfirmDelete = [] {
        return ConfirmDestructive(GetLocalizedMessage(QStringLiteral("sDeleteRecord"), QStringLiteral("Delete 1 record?")));
    };
    Navigator->OnError = [](const QString &Message) { ShowErrorBox(Message); };
    Navigator->setFixedSize(240, 25);
    layout->addWidget(Navigator);

    pcBlob = new QTabWidget(client);
    pcBlob->setObjectName(QStringLiteral("pcBlob"));
    // The pages are made without a parent; addTab below gives them one. RichFrame has to exist
    // before BuildRichTextBar, which binds its actions to the frame's editor.
    HexFrame = new THexEditorFm;
    MemoFrame = new TMemoFrame;
    RichFrame = new TRichEditorFm;
    auto *imagePage = new QWidget;
    auto *imageLayout = new QVBoxLayout(imagePage);
    imageLayout->setContentsMargins(0, 0, 0, 0);
    imageLayout->setSpacing(0);
    sbImage = new QScrollArea(imagePage);
    sbImage->setObjectName(QStringLiteral("sbImage"));
    imImage = new QLabel;
    imImage->setObjectName(QStringLiteral("imImage"));
    imImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    sbImage->setWidget(imImage);
    // The label keeps its own size and the area scrolls over it. That is why ShowPage calls
    // adjustSize after each new picture.
    sbImage->setWidgetResizable(false);
    imageLayout->addWidget(sbImage, 1);
    stImage = new TStatusBar(imagePage);
    stImage->setObjectName(QStringLiteral("stImage"));
    for (int w : {200, 120, 100})
        stImage->AddPanel(w);
    imageLayout->addWidget(stImage);
    wbHtml = new TSafeHtmlView(nullptr);
    wbHtml->setObjectName(QStringLiteral("wbHtml"));
    // The tab order has to match the pg constants and the filter array in aLoad's handler, because
    // both are used with currentIndex().
    pcBlob->addTab(HexFrame, QStringLiteral("He&xdecimal"));
    pcBlob->addTab(MemoFrame, QStringLiteral("&Text"));
    pcBlob->addTab(RichFrame, QStringLiteral("&Rich text"));
    pcBlob->addTab(imagePage, QStringLiteral("&Image"));
    pcBlob->addTab(wbHtml, QStringLiteral("&HTML"));
    layout->addWidget(pcBlob, 1);
    bm->SetClientArea(client);
    BuildRichTextBar();

    // Asks for a file name and returns an empty string when the user cancels, which both callers
    // take as "do nothing". It is held in a member, so the dialog can be replaced without touching
    // the load and save handlers.
    ChooseFile = [](QWidget *Parent, bool Save, const QString &Filter, const QString &DefaultExt) {
        QFileDialog dialog(Parent);
        dialog.setNameFilter(Filter);
        dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(DefaultExt);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                        : QString();
    };

    aLoad->OnExecute = [this](TAction *) {
        static const char *const filters[] = {"", "Text files (*.txt)", "Rich text files (*.rtf)",
                                              "Images (*.bmp *.wmf *.ico *.jpg *.jpeg *.gif *.png)", "HTML files (*.html *.htm)"};
        // The array gives a default by page; the four pages with a file type of their own then
        // replace it by the translated text. The hexadecimal page keeps the empty entry and so
        // offers all files alone.
        QString filter = QString::fromLatin1(filters[pcBlob->currentIndex()]);
        if (pcBlob->currentIndex() == pgText)
            filter = filterOf("sTextFiles", "Text files", " (*.txt)");
        else if (pcBlob->currentIndex() == pgRich)
            filter = filterOf("sRichTextFiles", "Rich text files", " (*.rtf)");
        else if (pcBlob->currentIndex() == pgImage)
            filter = filterOf("sImages", "Images", " (*.bmp *.wmf *.ico *.jpg *.jpeg *.gif *.png)");
        else if (pcBlob->currentIndex() == pgHtml)
            filter = filterOf("sHTMLFiles", "HTML files", " (*.html *.htm)");
        // Qt separates filters with ";;", so the text page offers "Text files (*.txt);;All files
        // (*)" with the specific filter first.
        filter = filter.isEmpty() ? allFiles() : filter + QStringLiteral(";;") + allFiles();
        const QString name = ChooseFile(this, false, filter, QString());
        if (!name.isEmpty())
            LoadFromFile(name);
    };
    aSaveAs->OnExecute = [this](TAction *) {
        QString filter, ext;
        switch (pcBlob->currentIndex()) {
        case pgText:
            filter = filterOf("sTextFiles", "Text files", " (*.txt)"), ext = QStringLiteral("txt");
            break;
        case pgRich:
            filter = filterOf("sRichTextFiles", "Rich text files", " (*.rtf)"), ext = QStringLiteral("rtf");
            break;
        case pgImage:
            // m_imageType holds one of the names ImageTypeOf returns, so the strings here and
            // there must stay equal. A PNG picture gives "PNGImage", the filter *.png and the
            // default suffix png; an empty type falls through to all files.
            if (m_imageType == QLatin1String("Bitmap"))
                filter = filterOf("sBitmaps", "Bitmaps", " (*.bmp)"), ext = QStringLiteral("bmp");
            else if (m_imageType == QLatin1String("Icon"))
                filter = filterOf("sIcons", "Icons", " (*.ico)"), ext = QStringLiteral("ico");
            else if (m_imageType == QLatin1String("JPEGImage"))
                filter = filterOf("sJPEGImages", "JPEG images", " (*.jpg *.jpeg)"), ext = QStringLiteral("jpg");
            else if (m_imageType == QLatin1String("GIFImage"))
                filter = filterOf("sGIFImages", "GIF images", " (*.gif)"), ext = QStringLiteral("gif");
            else if (m_imageType == QLatin1String("PNGImage"))
                filter = filterOf("sPNGImages", "PNG images", " (*.png)"), ext = QStringLiteral("png");
            break;
        case pgHtml:
            filter = filterOf("sHTMLFiles", "HTML files", " (*.html *.htm)"), ext = QStringLiteral("htm");
            break;
        default:
            break;
        }
        filter = filter.isEmpty() ? allFiles() : filter + QStringLiteral(";;") + allFiles();
        const QString name = ChooseFile(this, true, filter, ext);
        if (!name.isEmpty())
            SaveToFile(name);
    };
    // The bar follows the action's check mark here; in the other direction UpdateActions sets the
    // mark from the bar's visibility.
    aShowTree->OnExecute = [this](TAction *) { ExplorerBar->SetVisible(aShowTree->isChecked()); };
    actions->OnUpdate = [this](TAction *, bool &) { UpdateActions(); };

    connect(tlExplorer, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *c, QTreeWidgetItem *p) { NodeChanged(c, p); });
    // When the signal comes, m_currentPage still names the page being left. Its changes must go
    // into m_buffer before ShowPage fills the new page from it; in the other order the new page
    // would show the old bytes.
    connect(pcBlob, &QTabWidget::currentChanged, this, [this](int page) {
        StorePage(m_currentPage);
        m_currentPage = page;
        ShowPage(page);
        UpdateActions();
    });
    connect(HexFrame->Hex, &THexView::StateChanged, this, [this] {
        // StateChanged alone does not mean an edit, so the modified flag is tested too. m_loading
        // keeps out the signals that ShowPage, StorePage and ClearViews cause themselves.
        if (!m_loading && HexFrame->Hex->Modified()) {
            m_trackChanges = true;
            BufferEdited();
        }
    });
    // A file loaded inside the hex frame replaces the whole buffer. It counts as an edit, so the
    // data set goes into edit mode and the bytes are written at the next post.
    HexFrame->OnLoaded = [this](const QByteArray &Data) {
        m_buffer = Data;
        m_trackChanges = true;
        BufferEdited();
    };
    connect(MemoFrame->Memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            BufferEdited();
    });
    connect(RichFrame->Editor, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            BufferEdited();
    });
    // Both signals are needed: the caret can move without a selection change, and the buttons show
    // the format at the caret.
    connect(RichFrame->Editor, &QTextEdit::cursorPositionChanged, this, [this] { UpdateRichTools(); });
    connect(RichFrame->Editor, &QTextEdit::selectionChanged, this, [this] { UpdateRichTools(); });
    // Puts the views and the status texts into their empty state. The edit handlers are already
    // connected, but m_loading is set inside, so this does not count as an edit.
    ClearViews();
    blobWindow() = this;
}

// Takes the window out of the data sets it hooked, which live on in their hosts. A pending edit is
// cancelled first, without a question, while the hooks are still in place; then the listener goes,
// then the nodes, whose deletion restores the saved event handlers.
TfmBlobEdit::~TfmBlobEdit()
{
    if (m_currentDataSet && m_currentDataSet->IsEditing()) {
        try {
            m_currentDataSet->Cancel();
        } catch (const std::exception &) {
            // Going away: the data set keeps whatever it could not drop.
        }
    }
    if (m_listenedDataSet)
        m_listenedDataSet->RemoveListener(m_listener);
    // With this cleared, the BindDataSet(nullptr) that DeleteDataSetNode may call detaches the
    // navigator and returns before it would remove the listener a second time.
    m_listenedDataSet = nullptr;
    while (tlExplorer->topLevelItemCount() > 0) {
        QTreeWidgetItem *db = tlExplorer->topLevelItem(0);
        while (db->childCount() > 0)
            DeleteDataSetNode(db->child(0));
        delete db;
    }
    // Another window may have registered since; its entry must stay.
    if (blobWindow() == this)
        blobWindow() = nullptr;
    // The bars let go of the window's actions before the action list frees them.
    ToolsBar->ItemLinks().Clear();
    RichTextBar->ItemLinks().Clear();
}

void TfmBlobEdit::InitHelpContext()
{
    SetHelpContext(this, 650);
}

QString TfmBlobEdit::GetStorageKey() const
{
    return QStringLiteral("\\Software\\Korvane\\Tidewell\\Forms\\Tools");
}

QString TfmBlobEdit::GetStorageSection() const
{
    return QStringLiteral("BLOBEditor");
}

void TfmBlobEdit::resizeEvent(QResizeEvent *Event)
{
    TfmChild::resizeEvent(Event);
}

// Makes the formatting actions, the two font boxes and their bar, and ties them to the rich text
// editor. Changes run from the controls to the text through mergeFormat, and back from the text to
// the controls through UpdateRichTools; m_updatingTools keeps the second path from starting the
// first.
void TfmBlobEdit::BuildRichTextBar()
{
    TActionList *actions = ObjectActions();
    auto add = [actions](const char *name, const QString &caption, const QString &hint = {}) {
        TAction *a = actions->AddAction(QString::fromLatin1(name), caption);
        if (!hint.isEmpty())
            a->setToolTip(hint);
        return a;
    };
    aCut = add("aCut", QStringLiteral("Cut"), QStringLiteral("Cut To Clipboard"));
    aCopy = add("aCopy", QStringLiteral("Copy"), QStringLiteral("Copy To Clipboard"));
    aPaste = add("aPaste", QStringLiteral("Paste"), QStringLiteral("Paste From Clipboard"));
    aUndo = add("aUndo", QStringLiteral("Undo"));
    aPrint = add("aPrint", QStringLiteral("Print..."), QStringLiteral("Print"));
    aBold = add("aBold", QStringLiteral("Bold"));
    aItalic = add("aItalic", QStringLiteral("Italic"));
    aUnderline = add("aUnderline", QStringLiteral("Underline"));
    aAlignLeft = add("aAlignLeft", QStringLiteral("Align Left"));
    aCenter = add("aCenter", QStringLiteral("Center"));
    aAlignRight = add("aAlignRight", QStringLiteral("Align Right"));
    aBullets = add("aBullets", QStringLiteral("Bullets"), QStringLiteral("Enter bullet mode"));
    for (TAction *a : {aBold, aItalic, aUnderline, aAlignLeft, aCenter, aAlignRight, aBullets})
        a->setCheckable(true);
    // An action group is exclusive by default, so checking one alignment unchecks the other two.
    auto *alignGroup = new QActionGroup(this);
    for (TAction *a : {aAlignLeft, aCenter, aAlignRight})
        alignGroup->addAction(a);

    QTextEdit *e = RichFrame->Editor;
    aCut->OnExecute = [e](TAction *) { e->cut(); };
    aCopy->OnExecute = [e](TAction *) { e->copy(); };
    aPaste->OnExecute = [e](TAction *) { e->paste(); };
    aUndo->OnExecute = [e](TAction *) { e->undo(); };
    aPrint->OnExecute = [this, e](TAction *) {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            e->print(&printer);
    };
    // Applies just the properties set in f and leaves the rest of the format alone, so making a
    // mixed selection bold keeps its fonts and sizes. It does nothing while UpdateRichTools is
    // setting the controls, since a mere caret move would otherwise rewrite the text's format.
    auto mergeFormat = [this, e](const QTextCharFormat &f) {
        if (m_updatingTools)
            return;
        QTextCursor c = e->textCursor();
        if (c.hasSelection())
            c.mergeCharFormat(f);
        e->mergeCurrentCharFormat(f);
    };
    aBold->OnExecute = [mergeFormat, this](TAction *) {
        QTextCharFormat f;
        // The button's new check state decides, not the text: a selection that is partly bold
        // becomes bold or normal as a whole.
        f.setFontWeight(aBold->isChecked() ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    };
    aItalic->OnExecute = [mergeFormat, this](TAction *) {
        QTextCharFormat f;
        f.setFontItalic(aItalic->isChecked());
        mergeFormat(f);
    };
    aUnderline->OnExecute = [mergeFormat, this](TAction *) {
        QTextCharFormat f;
        f.setFontUnderline(aUnderline->isChecked());
        mergeFormat(f);
    };
    aAlignLeft->OnExecute = [e](TAction *) { e->setAlignment(Qt::AlignLeft); };
    aCenter->OnExecute = [e](TAction *) { e->setAlignment(Qt::AlignHCenter); };
    aAlignRight->OnExecute = [e](TAction *) { e->setAlignment(Qt::AlignRight); };
    aBullets->OnExecute = [this, e](TAction *) {
        if (m_updatingTools)
            return;
        QTextCursor c = e->textCursor();
        // A paragraph in a list leaves it, any other one starts a new disc list. QTextList::remove
        // keeps the paragraph at the indent it had in the list, so the indent is set to 0 to bring
        // it back to the margin.
        if (QTextList *list = c.currentList()) {
            list->remove(c.block());
            QTextBlockFormat b = c.blockFormat();
            b.setIndent(0);
            c.setBlockFormat(b);
        } else {
            c.createList(QTextListFormat::ListDisc);
        }
    };

    cbFontName = new QFontComboBox;
    cbFontName->setObjectName(QStringLiteral("cbFontName"));
    cbFontName->setMaxVisibleItems(12);
    cbFontName->setCurrentFont(e->document()->defaultFont());
    cbFontSize = new QComboBox;
    cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    cbFontSize->setEditable(true);
    for (int s : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbFontSize->addItem(QString::number(s));
    cbFontSize->setCurrentText(QStringLiteral("8"));
    connect(cbFontName, &QFontComboBox::currentFontChanged, this, [mergeFormat](const QFont &font) {
        QTextCharFormat f;
        f.setFontFamilies({font.family()});
        mergeFormat(f);
    });
    connect(cbFontSize, &QComboBox::currentTextChanged, this, [mergeFormat](const QString &t) {
        // The box is editable and reports text while it is being typed. An empty text, "x" or "0"
        // gives no positive size and changes nothing.
        bool ok = false;
        const double size = t.toDouble(&ok);
        if (!ok || size <= 0)
            return;
        QTextCharFormat f;
        f.setFontPointSize(size);
        mergeFormat(f);
    });
    // A bar takes actions, so each box is wrapped in a widget action, which owns the widget set as
    // its default.
    auto *fontName = new QWidgetAction(this);
    fontName->setDefaultWidget(cbFontName);
    auto *fontSize = new QWidgetAction(this);
    fontSize->setDefaultWidget(cbFontSize);

    // The bar goes to the first dock control, the top one made in the constructor, and asks for no
    // new row, to stand beside the tools bar.
    RichTextBar = bm->AddBar(QStringLiteral("RichTextBar"), QStringLiteral("Rich text bar"), bm->DockControls().isEmpty() ? nullptr : bm->DockControls().first(),
                             {.NewRow = false});
    for (QAction *a : std::initializer_list<QAction *>{aCut, aCopy, aPaste, aUndo, aPrint, fontName, fontSize, aBold,
                                                      aItalic, aUnderline, aAlignLeft, aCenter, aAlignRight, aBullets})
        RichTextBar->ItemLinks().Add(a, a == aPrint || a == fontName || a == aBold || a == aAlignLeft || a == aBullets);
}

// Makes the buttons and font boxes show the format at the caret. The flag is raised for the whole
// run, so the handlers that check it leave the text as it is.
void TfmBlobEdit::UpdateRichTools()
{
    m_updatingTools = true;
    QTextEdit *e = RichFrame->Editor;
    const QTextCharFormat f = e->currentCharFormat();
    // Weights from 600 (DemiBold) up show as bold, although the button itself sets 700.
    aBold->setChecked(f.fontWeight() >= QFont::DemiBold);
    aItalic->setChecked(f.fontItalic());
    aUnderline->setChecked(f.fontUnderline());
    aBullets->setChecked(e->textCursor().currentList() != nullptr);
    // The mask drops the vertical flags, which would make the comparisons below fail.
    const Qt::Alignment a = e->alignment() & Qt::AlignHorizontal_Mask;
    aAlignLeft->setChecked(a == Qt::AlignLeft || a == Qt::AlignLeading);
    aCenter->setChecked(a == Qt::AlignHCenter);
    aAlignRight->setChecked(a == Qt::AlignRight || a == Qt::AlignTrailing);
    {
        // Setting the boxes would emit their change signals. A format that names no family or has
        // no point size leaves the box at its last value.
        const QSignalBlocker b1(cbFontName), b2(cbFontSize);
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty())
            cbFontName->setCurrentFont(QFont(families.first()));
        if (f.fontPointSize() > 0)
            cbFontSize->setCurrentText(QString::number(f.fontPointSize()));
    }
    m_updatingTools = false;
}

// ---- tree -----------------------------------------------------------------------------------------

QTreeWidgetItem *TfmBlobEdit::DatabaseNode(TMyDatabase *Database, bool Create)
{
    // Databases are matched by address and not by alias, so two connections with the same alias
    // get a node each.
    for (int i = 0; i < tlExplorer->topLevelItemCount(); ++i) {
        QTreeWidgetItem *n = tlExplorer->topLevelItem(i);
        if (nodeKind(n) == kDatabaseNode && nodeDatabase(n) == Database)
            return n;
    }
    if (!Create)
        return nullptr;
    // Giving the tree as the parent appends the node at the top level at once.
    auto *n = new QTreeWidgetItem(tlExplorer, {Database->Alias()});
    n->setData(0, roKind, kDatabaseNode);
    n->setData(0, roDatabase, QVariant::fromValue(reinterpret_cast<quintptr>(Database)));
    n->setIcon(0, objectIcon(0));
    return n;
}

// Finds or makes the data set's node, identified by caption and owner together, and rebuilds its
// field nodes. Returns nullptr, with the node deleted, when the data set has no BLOB field; the
// database node may then be left without children, and the caller has to remove it.
QTreeWidgetItem *TfmBlobEdit::AddDataSetNode(QTreeWidgetItem *Parent, const QString &Caption, QWidget *OwnerHandle,
                                             DbDataSet *DataSet)
{
    const quintptr owner = reinterpret_cast<quintptr>(OwnerHandle);
    QTreeWidgetItem *node = nullptr;
    int insertAt = Parent->childCount();
    for (int i = 0; i < Parent->childCount(); ++i) {
        QTreeWidgetItem *c = Parent->child(i);
        if (c->text(0) == Caption && nodeOwner(c) == owner) {
            node = c;
            break;
        }
    }
    // The old node's position is taken before it is deleted, so the new node stands in its place:
    // with the old one second of three, insertAt is 1 and the new node goes between the two that
    // remain.
    if (node && nodeDataSet(node) != DataSet) {
        // The same host shows another data set under this caption now: the old one lets go.
        insertAt = Parent->indexOfChild(node);
        DeleteDataSetNode(node);
        node = nullptr;
    }
    if (!node) {
        node = new QTreeWidgetItem({Caption});
        Parent->insertChild(std::min(insertAt, Parent->childCount()), node);
        const bool sqlEditor =
            Caption.compare(GetLocalizedMessage(QStringLiteral("sSQLEditor"), QStringLiteral("SQL Editor")), Qt::CaseInsensitive) == 0;
        // The kind is also the node's image index, passed to objectIcon below. Both 2 and 9 mean a
        // data set node, so NodeChanged has to test for the two of them.
        node->setData(0, roKind, sqlEditor ? 9 : 2);
        node->setData(0, roDatabase, Parent->data(0, roDatabase));
        node->setData(0, roDataSet, QVariant::fromValue(reinterpret_cast<quintptr>(DataSet)));
        node->setData(0, roOwner, QVariant::fromValue(owner));
    }
    // Must come before the check for missing fields below, since DeleteDataSetNode unhooks again.
    // Hooking a data set that is already hooked does nothing.
    HookDataSet(DataSet);
    // Removing the old field nodes can change the current item. Unblocked, NodeChanged would run
    // on a half-built tree and could ask about saving.
    const QSignalBlocker block(tlExplorer);
    qDeleteAll(node->takeChildren());
    for (int i = 0; i < DataSet->FieldCount(); ++i) {
        const DbField *f = DataSet->Field(i);
        if (!f->IsBlob())
            continue;
        auto *fn = new QTreeWidgetItem(node, {f->FieldName()});
        fn->setData(0, roKind, kFieldNode);
        fn->setData(0, roDatabase, node->data(0, roDatabase));
        fn->setData(0, roDataSet, node->data(0, roDataSet));
        fn->setIcon(0, objectIcon(IMAGE_FIELD));
    }
    if (node->childCount() == 0) {
        DeleteDataSetNode(node);
        return nullptr;
    }
    node->setIcon(0, objectIcon(nodeKind(node)));
    node->setExpanded(true);
    Parent->setExpanded(true);
    tlExplorer->scrollToItem(node);
    return node;
}

// Puts this window's handlers on the data set and keeps the host's to call them afterwards. The
// early return matters: a second hook would save our own handler as the previous one, and
// BeforePost would then call itself without end.
void TfmBlobEdit::HookDataSet(DbDataSet *DataSet)
{
    for (const TSavedEvents &s : std::as_const(m_savedEvents))
        if (s.DataSet == DataSet)
            return;
    m_savedEvents.append({DataSet, DataSet->BeforePost, DataSet->BeforeCancel});
    DataSet->BeforePost = [this](DbDataSet &d) { BeforePost(d); };
    DataSet->BeforeCancel = [this](DbDataSet &d) { BeforeCancel(d); };
}

// Gives the host its handlers back. Whatever was assigned to the two events since the hook is
// overwritten by the saved ones.
void TfmBlobEdit::UnhookDataSet(DbDataSet *DataSet)
{
    for (int i = 0; i < m_savedEvents.size(); ++i) {
        if (m_savedEvents[i].DataSet != DataSet)
            continue;
        DataSet->BeforePost = m_savedEvents[i].BeforePost;
        DataSet->BeforeCancel = m_savedEvents[i].BeforeCancel;
        m_savedEvents.removeAt(i);
        return;
    }
}

// Deletes a data set node with its field nodes. With the last node of the data set the window lets
// go of it entirely: events, navigator, listener and m_currentDataSet. Signals are blocked, so
// NodeChanged does not run; a caller that needs the view refreshed has to do it.
void TfmBlobEdit::DeleteDataSetNode(QTreeWidgetItem *Node)
{
    DbDataSet *ds = nodeDataSet(Node);
    bool stillShown = false;
    // Another node (another caption or host) may show the same data set.
    for (int i = 0; i < tlExplorer->topLevelItemCount() && !stillShown; ++i) {
        QTreeWidgetItem *db = tlExplorer->topLevelItem(i);
        for (int j = 0; j < db->childCount(); ++j)
            if (db->child(j) != Node && nodeDataSet(db->child(j)) == ds)
                stillShown = true;
    }
    if (!stillShown) {
        UnhookDataSet(ds);
        if (ds == m_listenedDataSet || ds == Navigator->DataSet())
            BindDataSet(nullptr);
        if (ds == m_currentDataSet)
            m_currentDataSet = nullptr;
    }
    const QSignalBlocker block(tlExplorer);
    delete Node;
}

// Makes DataSet the one the navigator works on and the window listens to; nullptr detaches both.
// There is one listener at a time, since m_listener holds a single registration, and the old one
// has to be removed before it is overwritten.
void TfmBlobEdit::BindDataSet(DbDataSet *DataSet)
{
    Navigator->SetDataSet(DataSet);
    if (m_listenedDataSet == DataSet)
        return;
    if (m_listenedDataSet)
        m_listenedDataSet->RemoveListener(m_listener);
    m_listenedDataSet = DataSet;
    if (!DataSet)
        return;
    // The reload is limited to browse mode: while the data set is being edited, a notice must not
    // replace the user's unsaved content by the field's value. It also needs a selected field and
    // the data set currently shown.
    m_listener = DataSet->AddListener([this, DataSet](const DbDataNotice &n) {
        // Another record: its content is shown.
        if ((n.Event == DbDataEvent::Scrolled || n.Event == DbDataEvent::DataChanged) &&
            DataSet->State() == DbDataSetState::Browse && nodeKind(tlExplorer->currentItem()) == kFieldNode &&
            DataSet == m_currentDataSet)
            LoadBlobFromField();
    });
}

void TfmBlobEdit::ShowDataSetField(TMyDatabase *Database, const QString &Caption, QWidget *OwnerHandle,
                                   const QString &FieldName, DbDataSet *DataSet)
{
    // Has to come before m_currentDataSet changes: BeforePost writes the buffer just for the
    // current data set, so a later question would post the old record without its edit.
    if (m_currentDataSet && m_currentDataSet != DataSet)
        AskSaveChanges(m_currentDataSet);
    m_currentDataSet = DataSet;
    QTreeWidgetItem *dbNode = DatabaseNode(Database, true);
    ClearViews();
    QTreeWidgetItem *node = AddDataSetNode(dbNode, Caption, OwnerHandle, DataSet);
    // A data set without BLOB fields leaves no node, and a database node made just for it is
    // removed again. The window is then neither shown nor brought forward.
    if (dbNode->childCount() == 0) {
        delete dbNode;
        dbNode = nullptr;
    }
    if (node) {
        show();
        BringToFront();
    }
    if (!node)
        return;
    BindDataSet(DataSet);
    m_currentCaption = Caption;
    m_ownerHandle = OwnerHandle;
    // Field names are compared without regard to letter case. Without a name, or with one that is
    // not found, the tree's selection is left alone.
    if (!FieldName.isEmpty()) {
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0).compare(FieldName, Qt::CaseInsensitive) == 0) {
                // Selecting the item that is already current emits no signal, so the content is
                // loaded by a direct call. Passing the same node twice skips the question about
                // saving.
                if (tlExplorer->currentItem() == node->child(i))
                    NodeChanged(node->child(i), node->child(i));
                else
                    tlExplorer->setCurrentItem(node->child(i));
                break;
            }
    }
}

// Moves the whole window to the selected node: navigator, buffer, views and actions. A field node
// loads its value, a data set node binds the navigator but shows empty views, and a database node
// or no node at all just clears the views.
void TfmBlobEdit::NodeChanged(QTreeWidgetItem *Current, QTreeWidgetItem *Previous)
{
    // Asked first, while m_currentDataSet and m_fieldName still name the field being left, so that
    // a post writes the buffer to that field. The question also comes when moving between two
    // fields of one data set.
    if (Previous && Previous != Current && nodeDataSet(Previous))
        AskSaveChanges(nodeDataSet(Previous));
    aLoad->setEnabled(false);
    m_currentCaption.clear();
    m_ownerHandle = nullptr;
    m_currentDataSet = nodeDataSet(Current);
    const int kind = nodeKind(Current);
    if (kind == 2 || kind == 9) {
        BindDataSet(m_currentDataSet);
        m_currentCaption = Current->text(0);
        m_ownerHandle = reinterpret_cast<QWidget *>(nodeOwner(Current));
        ClearViews();
    } else if (kind == kFieldNode) {
        // Caption and owner belong to the data set node above; the field node carries the data set
        // but not these.
        QTreeWidgetItem *parent = Current->parent();
        BindDataSet(m_currentDataSet);
        m_currentCaption = parent->text(0);
        m_ownerHandle = reinterpret_cast<QWidget *>(nodeOwner(parent));
        m_fieldName = Current->text(0);
        LoadBlobFromField();
    } else {
        ClearViews();
    }
    if (TMyDatabase *db = nodeDatabase(Current))
        SetDatabase(db);
    // The views accept input on a field node alone, as otherwise there would be no field to take
    // the edit. The image page is not in the list, since it has nothing to edit.
    const bool field = kind == kFieldNode;
    for (QWidget *w : {static_cast<QWidget *>(HexFrame), static_cast<QWidget *>(MemoFrame),
                       static_cast<QWidget *>(RichFrame), static_cast<QWidget *>(wbHtml)})
        w->setEnabled(field);
    UpdateActions();
}

// Removes the nodes of DataSet that belong to OwnerHandle; nodes another host made for the same
// data set stay. Both loops run backwards, because deleting a node moves those behind it one place
// forward.
void TfmBlobEdit::ReleaseDataSet(DbDataSet *DataSet, QWidget *OwnerHandle)
{
    const quintptr owner = reinterpret_cast<quintptr>(OwnerHandle);
    bool removed = false;
    for (int i = tlExplorer->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *db = tlExplorer->topLevelItem(i);
        for (int j = db->childCount() - 1; j >= 0; --j) {
            QTreeWidgetItem *n = db->child(j);
            if (nodeDataSet(n) == DataSet && nodeOwner(n) == owner) {
                if (DataSet == m_currentDataSet && DataSet->IsEditing())
                    m_buffer.clear();
                DeleteDataSetNode(n);
                removed = true;
            }
        }
        if (db->childCount() == 0) {
            const QSignalBlocker block(tlExplorer);
            delete db;
        }
    }
    // Nothing of this host was listed, so the shown content is left untouched.
    if (!removed)
        return;
    if (tlExplorer->topLevelItemCount() == 0) {
        m_currentDataSet = nullptr;
        ClearViews();
        // The call comes from the host, so the close is queued and runs from the event loop after
        // the host's call has returned.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    } else {
        // The deletions ran with signals blocked, so the new current node is taken over by hand. A
        // null Previous means no question about saving the node that is gone.
        NodeChanged(tlExplorer->currentItem(), nullptr);
    }
}

// ---- content ------------------------------------------------------------------------------------

void TfmBlobEdit::LoadBlobFromField()
{
    // Showing a stored value must not put the data set into edit mode, so tracking is off until
    // the load is done.
    m_trackChanges = false;
    m_bufferChanged = false;
    DbField *f = m_currentDataSet ? m_currentDataSet->FindField(m_fieldName) : nullptr;
    // A missing field, a field of another type and a null value all show as empty.
    if (!f || !f->IsBlob() || f->IsNull()) {
        ClearViews();
    } else {
        m_buffer = f->AsBytes();
        // Just the visible page is filled; another one gets the buffer when the user switches to
        // it.
        ShowPage(pcBlob->currentIndex());
    }
    m_trackChanges = true;
    UpdateActions();
}

// Recognises the picture by its bytes, not by a file name or field type. Formats outside this list
// give an empty string and are treated as no image, even where Qt could read them.
QString TfmBlobEdit::ImageTypeOf(const QByteArray &Data) const
{
    QBuffer buffer;
    buffer.setData(Data);
    buffer.open(QIODevice::ReadOnly);
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format == "bmp")
        return QStringLiteral("Bitmap");
    if (format == "ico" || format == "cur")
        return QStringLiteral("Icon");
    if (format == "jpeg" || format == "jpg")
        return QStringLiteral("JPEGImage");
    if (format == "gif")
        return QStringLiteral("GIFImage");
    if (format == "png")
        return QStringLiteral("PNGImage");
    return QString();
}

void TfmBlobEdit::ShowPage(int Page)
{
    // The setters below emit the same change signals as typing does. The flag keeps the handlers
    // from taking them for an edit.
    m_loading = true;
    switch (Page) {
    case pgHex:
        HexFrame->Hex->SetData(m_buffer);
        // StorePage copies a view back when it is marked as modified, so a freshly filled view has
        // to start unmarked or the bytes would be rewritten without an edit.
        HexFrame->Hex->SetModified(false);
        HexFrame->UpdateStatus();
        break;
    case pgText: {
        // Bytes that are not UTF-8 are read (and written back) as Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Being stateless, the decoder also reports a sequence cut off at the end as an error. The
        // single byte E9 is not valid UTF-8, so it is read as Latin-1 and goes back as E9; C3 A9
        // shows the same letter and goes back as two bytes.
        QString text = utf8.decode(m_buffer);
        m_textUtf8 = !utf8.hasError();
        if (!m_textUtf8)
            text = QString::fromLatin1(m_buffer);
        MemoFrame->Memo->setPlainText(text);
        MemoFrame->Memo->document()->setModified(false);
        MemoFrame->SetModified(false);
        break;
    }
    case pgRich:
        RichFrame->SetRichText(m_buffer);
        RichFrame->UpdateStatus();
        break;
    case pgImage: {
        const QString size = GetLocalizedMessage(QStringLiteral("sSize"), QStringLiteral("Size: %d K"));
        const QString type = GetLocalizedMessage(QStringLiteral("sImageType"), QStringLiteral("Type: %s"));
        m_imageType = ImageTypeOf(m_buffer);
        QImage image;
        if (!m_imageType.isEmpty()) {
            QBuffer buffer;
            buffer.setData(m_buffer);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            image = reader.read();
        }
        if (!image.isNull()) {
            imImage->setPixmap(QPixmap::fromImage(image));
            imImage->adjustSize();
            stImage->SetPanelText(0, FormatMessage(type, {m_imageType}));
            // Whole kilobytes plus one, so that a small picture does not show as 0: 500 bytes give
            // 1 and 3000 bytes give 3.
            stImage->SetPanelText(1, FormatMessage(size, {QString::number(m_buffer.size() / 1024 + 1)}));
        } else {
            // Reached also when the format was recognised but the picture could not be decoded.
            // Clearing the type makes CanSave refuse the image page.
            m_imageType.clear();
            imImage->clear();
            stImage->SetPanelText(0, FormatMessage(type, {GetLocalizedMessage(QStringLiteral("sNotImage"), QStringLiteral("(not image)"))}));
            stImage->SetPanelText(1, FormatMessage(size, {QStringLiteral("0")}));
        }
        break;
    }
    case pgHtml:
        wbHtml->setHtml(QString::fromUtf8(m_buffer));
        break;
    default:
        break;
    }
    m_loading = false;
}

// Takes the edits of a page back into m_buffer and then empties that view; ShowPage has to fill it
// again before it is seen. A page that was not modified leaves the buffer as it is, so looking at
// a value in several views does not convert it.
void TfmBlobEdit::StorePage(int Page)
{
    switch (Page) {
    case pgHex:
        if (HexFrame->Hex->Modified()) {
            m_buffer = HexFrame->Hex->Data();
            m_loading = true;
            HexFrame->Hex->SetCursorPos(0);
            HexFrame->Hex->SetModified(false);
            m_loading = false;
            m_trackChanges = true;
        }
        break;
    case pgText:
        if (MemoFrame->Memo->document()->isModified()) {
            const QString text = MemoFrame->Memo->toPlainText();
            // Uses the encoding ShowPage found for this content, so the unchanged parts of the
            // text keep their bytes.
            m_buffer = m_textUtf8 ? text.toUtf8() : text.toLatin1();
            // Emptying the view emits textChanged, which would otherwise be handled as a new edit.
            m_loading = true;
            MemoFrame->Memo->clear();
            MemoFrame->Memo->document()->setModified(false);
            MemoFrame->SetModified(false);
            m_loading = false;
            m_trackChanges = true;
        }
        break;
    case pgRich:
        if (RichFrame->Modified()) {
            // An empty document is stored as no bytes at all, not as rich text markup without
            // content.
            m_buffer = RichFrame->Editor->document()->isEmpty() ? QByteArray() : RichFrame->RichText();
            m_loading = true;
            RichFrame->Editor->clear();
            RichFrame->SetModified(false);
            m_loading = false;
            m_trackChanges = true;
        }
        break;
    default:
        // The image page shows the bytes as they are and the HTML page only reads them: nothing
        // to store, so an untouched picture keeps its exact bytes.
        break;
    }
}

// Empties the buffer and all views and drops the changed flag, so a later post writes nothing from
// here. It touches neither the data set nor the selected node; callers set those themselves.
void TfmBlobEdit::ClearViews()
{
    m_loading = true;
    m_buffer.clear();
    HexFrame->Hex->SetData(QByteArray());
    HexFrame->UpdateStatus();
    imImage->clear();
    m_imageType.clear();
    MemoFrame->Memo->clear();
    MemoFrame->Memo->document()->setModified(false);
    MemoFrame->SetModified(false);
    RichFrame->Editor->clear();
    RichFrame->SetModified(false);
    wbHtml->setHtml(QString());
    stImage->SetPanelText(0, FormatMessage(GetLocalizedMessage(QStringLiteral("sImageType"), QStringLiteral("Type: %s")),
                                           {GetLocalizedMessage(QStringLiteral("sEmpty"), QStringLiteral("(empty)"))}));
    stImage->SetPanelText(1, FormatMessage(GetLocalizedMessage(QStringLiteral("sSize"), QStringLiteral("Size: %d K")),
                                           {QStringLiteral("0")}));
    m_bufferChanged = false;
    m_loading = false;
}

// Runs for each change in a view. It only marks the content as changed; the bytes stay in the view
// until StorePage collects them.
void TfmBlobEdit::BufferEdited()
{
    m_bufferChanged = true;
    EditDataSet();
}

void TfmBlobEdit::EditDataSet()
{
    DbDataSet *ds = Navigator->DataSet();
    // Already editing is left alone, so the first change starts the edit and later ones cost
    // nothing. Tracking is off while a value is loaded, and a read-only window never starts an
    // edit.
    if (ds && m_trackChanges && !m_readOnly && !ds->IsEditing())
        ds->Edit();
}

void TfmBlobEdit::BeforePost(DbDataSet &DataSet)
{
    // The host's handler is copied out first and called last, so it finds the new value already in
    // the field.
    std::function<void(DbDataSet &)> previous;
    for (const TSavedEvents &s : std::as_const(m_savedEvents))
        if (s.DataSet == &DataSet)
            previous = s.BeforePost;
    // Only the shown data set takes the buffer, and only when the content was changed here.
    if (&DataSet == m_currentDataSet && !m_readOnly) {
        // What was typed since the last page change is still in the view alone, so it is collected
        // before the flag is tested.
        StorePage(pcBlob->currentIndex());
        if (m_bufferChanged)
            WriteBlobToField();
    }
    if (previous)
        previous(DataSet);
}

void TfmBlobEdit::BeforeCancel(DbDataSet &DataSet)
{
    std::function<void(DbDataSet &)> previous;
    for (const TSavedEvents &s : std::as_const(m_savedEvents))
        if (s.DataSet == &DataSet)
            previous = s.BeforeCancel;
    // The edit is being given up, so the buffer must not survive it and reach a later post.
    if (&DataSet == m_currentDataSet) {
        m_buffer.clear();
        m_bufferChanged = false;
        // The view shows the field's stored content again once the edit is gone.
        QTimer::singleShot(0, this, [this] {
            if (m_currentDataSet && !m_currentDataSet->IsEditing())
                LoadBlobFromField();
        });
    }
    if (previous)
        previous(DataSet);
}

void TfmBlobEdit::WriteBlobToField()
{
    DbField *f = m_currentDataSet ? m_currentDataSet->FindField(m_fieldName) : nullptr;
    if (!f)
        return;
    // With an empty buffer the field is just cleared and no bytes are set, so emptying the content
    // in a view clears the field.
    f->Clear();
    if (!m_buffer.isEmpty())
        f->SetAsBytes(m_buffer);
    m_bufferChanged = false;
}

// Ends a pending edit one way or the other; there is no answer that keeps it open. Yes posts,
// which fetches the buffer through BeforePost, and No cancels. A data set that is not being edited
// is passed over without a question.
void TfmBlobEdit::AskSaveChanges(DbDataSet *DataSet)
{
    if (!DataSet || !DataSet->IsEditing())
        return;
    if (ConfirmYesNo(GetLocalizedMessage(QStringLiteral("sSaveChanges"), QStringLiteral("Save changes?")))) {
        DataSet->Post();
    } else {
        m_buffer.clear();
        m_bufferChanged = false;
        DataSet->Cancel();
    }
}

// Switches the editing views and the navigator together. m_readOnly is also tested by EditDataSet,
// BeforePost, LoadFromFile and UpdateActions, so the content cannot reach the field by those ways
// either.
void TfmBlobEdit::SetReadOnly(bool Value)
{
    if (Value == m_readOnly)
        return;
    m_readOnly = Value;
    HexFrame->Hex->SetReadOnlyView(Value);
    MemoFrame->Memo->setReadOnly(Value);
    RichFrame->Editor->setReadOnly(Value);
    if (Value)
        Navigator->SetVisibleButtons({DbNavigator::nbFirst, DbNavigator::nbPrior, DbNavigator::nbNext,
                                      DbNavigator::nbLast, DbNavigator::nbRefresh});
    else
        Navigator->SetVisibleButtons({DbNavigator::nbFirst, DbNavigator::nbPrior, DbNavigator::nbNext,
                                      DbNavigator::nbLast, DbNavigator::nbInsert, DbNavigator::nbDelete,
                                      DbNavigator::nbEdit, DbNavigator::nbPost, DbNavigator::nbCancel,
                                      DbNavigator::nbRefresh});
    // The width follows the button count: ten buttons in 240 and five in 120 are both 24 each.
    Navigator->setFixedWidth(Value ? 120 : 240);
    UpdateActions();
}

// ---- files --------------------------------------------------------------------------------------

bool TfmBlobEdit::CanSave() const
{
    // Asks the visible view and not m_buffer, which lags behind while the user types. The image
    // page needs a recognised picture; the HTML page can be saved at any time.
    switch (pcBlob->currentIndex()) {
    case pgHex:
        return !HexFrame->Hex->Data().isEmpty();
    case pgText:
        return !MemoFrame->Memo->document()->isEmpty();
    case pgRich:
        return !RichFrame->Editor->document()->isEmpty();
    case pgImage:
        return !m_imageType.isEmpty();
    default:
        return true;
    }
}

// Writes the content as the visible page shows it, unsaved edits included. It reads the view
// directly instead of calling StorePage, which would empty the page the user is looking at. The
// image and HTML pages cannot be edited, so for them the buffer is current.
void TfmBlobEdit::SaveToFile(const QString &FileName)
{
    QByteArray data;
    switch (pcBlob->currentIndex()) {
    case pgHex:
        data = HexFrame->Hex->Data();
        break;
    case pgText: {
        const QString text = MemoFrame->Memo->toPlainText();
        data = m_textUtf8 ? text.toUtf8() : text.toLatin1();
        break;
    }
    case pgRich:
        data = RichFrame->RichText();
        break;
    default:
        data = m_buffer;
        break;
    }
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves an existing file as it was. The three steps stop at the first failure, which is
    // reported as an exception.
    QSaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, f.errorString()));
}

void TfmBlobEdit::LoadFromFile(const QString &FileName)
{
    // Without a selected field there is nothing to receive the bytes, so the file is not even
    // opened.
    if (m_readOnly || nodeKind(tlExplorer->currentItem()) != kFieldNode)
        return;
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString()));
    m_buffer = f.readAll();
    m_trackChanges = true;
    // Set by hand, because ShowPage marks the view as unmodified: StorePage will find nothing to
    // collect, and this flag alone makes BeforePost write the loaded bytes.
    m_bufferChanged = true;
    EditDataSet();
    ShowPage(pcBlob->currentIndex());
    UpdateActions();
}

// Recomputes the state of the actions and font boxes from the window as it is now. It keeps no
// state of its own, so it can be called at any time; the action list's update does so, as do the
// methods that change page, node or mode.
void TfmBlobEdit::UpdateActions()
{
    const bool field = nodeKind(tlExplorer->currentItem()) == kFieldNode;
    aLoad->setEnabled(field && !m_readOnly);
    aSaveAs->setEnabled(CanSave());
    aShowTree->setChecked(ExplorerBar->Visible());
    // The rich text actions need their page in front and a selected field, since NodeChanged
    // disables the frame otherwise.
    const bool rich = pcBlob->currentIndex() == pgRich && RichFrame->isEnabled();
    QTextEdit *e = RichFrame->Editor;
    const bool selection = e->textCursor().hasSelection();
    aCut->setEnabled(rich && selection && !m_readOnly);
    // Copying changes nothing, so unlike its neighbours it stays available in a read-only window.
    aCopy->setEnabled(rich && selection);
    aPaste->setEnabled(rich && e->canPaste() && !m_readOnly);
    aUndo->setEnabled(rich && e->document()->isUndoAvailable() && !m_readOnly);
    aPrint->setEnabled(rich);
    for (TAction *a : {aBold, aItalic, aUnderline, aAlignLeft, aCenter, aAlignRight, aBullets})
        a->setEnabled(rich && !m_readOnly);
    cbFontName->setEnabled(rich && !m_readOnly);
    cbFontSize->setEnabled(rich && !m_readOnly);
}

void TfmBlobEdit::FormCloseQuery(bool &CanClose)
{
    // The pending edit is settled before the inherited query runs. Either answer lets the close go
    // on; CanClose is left to the inherited method.
    if (m_currentDataSet)
        AskSaveChanges(m_currentDataSet);
    TfmChild::FormCloseQuery(CanClose);
}

void TfmBlobEdit::FormClose(TCloseAction &Action)
{
    // Emptied only once closing is sure: a command that asked the window and was then abandoned
    // leaves it showing its value.
    ClearViews();
    TfmChild::FormClose(Action);
}

// ---- openers ------------------------------------------------------------------------------------

void ShowBlobEditor(TMyDatabase *Database, const QString &Caption, DbDataSet *DataSet, QWidget *OwnerHandle,
                    bool ReadOnly, const QString &FieldName)
{
    // One window serves all hosts: an open one is reused and gets the new data set added to its
    // tree, else one is made, which registers itself in its constructor.
    if (!Database || !DataSet)
        return;
    TfmBlobEdit *w = blobWindow();
    if (!w)
        w = CreateForm<TfmBlobEdit>();
    w->setWindowTitle(GetLocalizedMessage(QStringLiteral("sBlobEditorCaption"), QStringLiteral("BLOB Viewer/Editor")));
    w->SetDatabase(Database);
    w->SetReadOnly(ReadOnly);
    w->ShowDataSetField(Database, Caption, OwnerHandle, FieldName, DataSet);
}

void ReleaseBlobDataSet(DbDataSet *DataSet, QWidget *HostForm)
{
    // For a host to call before its data set goes away, with the same widget it passed as
    // OwnerHandle when opening. Does nothing when no editor is open.
    if (TfmBlobEdit *w = blobWindow())
        w->ReleaseDataSet(DataSet, HostForm);
}
