#pragma once

#include "shell/ChildF.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <functional>

class DbDataSet;
class DbNavigator;
class QFontComboBox;
class QComboBox;
class QLabel;
class QScrollArea;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class TAction;
class TBar;
class TBarManager;
class THexEditorFm;
class TMemoFrame;
class TRichEditorFm;
class TStatusBar;
class TMyDatabase;

// The program's one BLOB viewer and editor: a tree of databases, the data sets shown so far and
// their BLOB fields, and the chosen field's content on five pages (hexadecimal, text, rich text,
// image, HTML). Edits are held in a buffer and written into the field when its data set posts.
//
// The HTML page shows the content in a text browser that runs no scripts and loads nothing (no
// network, no files). The image page never re-encodes the content.
class TfmBlobEdit : public TfmChild
{
    Q_OBJECT
public:
    explicit TfmBlobEdit(QWidget *Owner = nullptr);
    ~TfmBlobEdit() override;

    enum TPage { pgHex, pgText, pgRich, pgImage, pgHtml };
    // Node kinds: a database, a data set (its image: 9 SQL Editor, 2 table), a field.
    static constexpr int kDatabaseNode = 1000;
    static constexpr int kFieldNode = 4;

    // ---- components ----
    TBarManager *bm = nullptr;
    TBar *ToolsBar = nullptr;
    TBar *ExplorerBar = nullptr;
    TBar *RichTextBar = nullptr;
    QTreeWidget *tlExplorer = nullptr;
    DbNavigator *Navigator = nullptr;
    QTabWidget *pcBlob = nullptr;
    THexEditorFm *HexFrame = nullptr;
    TMemoFrame *MemoFrame = nullptr;
    TRichEditorFm *RichFrame = nullptr;
    QScrollArea *sbImage = nullptr;
    QLabel *imImage = nullptr;
    TStatusBar *stImage = nullptr;
    QTextBrowser *wbHtml = nullptr;
    TAction *aLoad = nullptr;
    TAction *aSaveAs = nullptr;
    TAction *aShowTree = nullptr;
    TAction *aCut = nullptr;
    TAction *aCopy = nullptr;
    TAction *aPaste = nullptr;
    TAction *aUndo = nullptr;
    TAction *aPrint = nullptr;
    TAction *aBold = nullptr;
    TAction *aItalic = nullptr;
    TAction *aUnderline = nullptr;
    TAction *aAlignLeft = nullptr;
    TAction *aCenter = nullptr;
    TAction *aAlignRight = nullptr;
    TAction *aBullets = nullptr;
    QFontComboBox *cbFontName = nullptr;
    QComboBox *cbFontSize = nullptr;

    // ---- state ----
    const QByteArray &BlobBuffer() const { return m_buffer; }
    DbDataSet *CurrentDataSet() const { return m_currentDataSet; }
    const QString &FieldName() const { return m_fieldName; }
    bool ReadOnly() const { return m_readOnly; }
    bool TrackChanges() const { return m_trackChanges; }
    // The image's type as the image page names it ("JPEGImage"), empty without one.
    const QString &ImageType() const { return m_imageType; }
    // Whether the shown content was changed since it was loaded from the field.
    bool BufferChanged() const { return m_bufferChanged; }

    // ---- operations ----
    void SetReadOnly(bool Value);
    void ShowDataSetField(TMyDatabase *Database, const QString &Caption, QWidget *OwnerHandle,
                          const QString &FieldName, DbDataSet *DataSet);
    // The data set is closing or going away: its node goes, and the window closes when the tree
    // is empty then.
    void ReleaseDataSet(DbDataSet *DataSet, QWidget *OwnerHandle);
    void LoadBlobFromField();
    void ShowPage(int Page);
    void StorePage(int Page);
    void ClearViews();
    // The current page's content written to a file; raises the file errors.
    void SaveToFile(const QString &FileName);
    // A file read into the buffer (marks the data set for editing) and shown.
    void LoadFromFile(const QString &FileName);
    // True when the page has something to save.
    bool CanSave() const;
    // Puts the shown data set into edit mode after a change in a view.
    void EditDataSet();
    // Yes: the current page is stored, written into the field and posted; No: the edit is dropped.
    void AskSaveChanges(DbDataSet *DataSet);
    void UpdateActions();
    // The file dialogs' choice (replaced by tests): the file name, or empty when cancelled.
    std::function<QString(QWidget *Parent, bool Save, const QString &Filter, const QString &DefaultExt)> ChooseFile;

    // ---- the child window ----
    TBarManager *GetBarManager() const override { return bm; }
    int GetObjectTypeCode() const override { return 14; }
    void InitHelpContext() override;
    QString GetStorageKey() const override;
    QString GetStorageSection() const override;
    void FormCloseQuery(bool &CanClose) override;
    void FormClose(TCloseAction &Action) override;

protected:
    void resizeEvent(QResizeEvent *Event) override;

private:
    struct TSavedEvents {
        DbDataSet *DataSet;
        std::function<void(DbDataSet &)> BeforePost;
        std::function<void(DbDataSet &)> BeforeCancel;
    };
    QTreeWidgetItem *DatabaseNode(TMyDatabase *Database, bool Create);
    QTreeWidgetItem *AddDataSetNode(QTreeWidgetItem *Parent, const QString &Caption, QWidget *OwnerHandle, DbDataSet *DataSet);
    void DeleteDataSetNode(QTreeWidgetItem *Node);
    void HookDataSet(DbDataSet *DataSet);
    void UnhookDataSet(DbDataSet *DataSet);
    void BindDataSet(DbDataSet *DataSet);
    void NodeChanged(QTreeWidgetItem *Current, QTreeWidgetItem *Previous);
    void BeforePost(DbDataSet &DataSet);
    void BeforeCancel(DbDataSet &DataSet);
    void WriteBlobToField();
    void BuildRichTextBar();
    void UpdateRichTools();
    void BufferEdited();
    QString ImageTypeOf(const QByteArray &Data) const;

    QByteArray m_buffer;
    DbDataSet *m_currentDataSet = nullptr;
    QString m_fieldName;
    QString m_currentCaption;
    QPointer<QWidget> m_ownerHandle;
    bool m_trackChanges = true;
    bool m_readOnly = false;
    bool m_bufferChanged = false;
    bool m_loading = false;
    bool m_updatingTools = false;
    QList<TSavedEvents> m_savedEvents;
    int m_currentPage = 0;
    int m_listener = 0;
    DbDataSet *m_listenedDataSet = nullptr;
    QString m_imageType;
    // Whether the text page read the bytes as UTF-8 (else Latin-1); they are written back so.
    bool m_textUtf8 = true;
};

// Opens the BLOB window (made on the first call) on a field of a data set; nothing without a
// database or a data set.
void ShowBlobEditor(TMyDatabase *Database, const QString &Caption, DbDataSet *DataSet, QWidget *OwnerHandle,
                    bool ReadOnly, const QString &FieldName);
// A data view's data set (hosted by HostForm) is closing or going away.
void ReleaseBlobDataSet(DbDataSet *DataSet, QWidget *HostForm);
// The open BLOB window, if any.
TfmBlobEdit *BlobEditor();
