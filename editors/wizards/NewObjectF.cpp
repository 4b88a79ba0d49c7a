/*
 * Runs the modal dialog that asks which object to create: a new table or function, or a duplicate
 * of an existing one under a new name. The constructor builds the widgets and FormCreate fills
 * them. The database box and the form's own database are kept equal by SetDatabase and
 * cbDatabasesChange, which call each other until both agree. Each entry carries its kind, which
 * the OK handler turns into the resulting object type. OK stores the answers in the form's fields,
 * and ShowNewObjectDialog copies them to its caller before the form goes out of scope.
 */
#include "editors/wizards/NewObjectF.h"

#include "kit/KitImages.h"
#include "kit/SohoBtns.h"
#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "model/MySQLTables.h"
#include "model/MySQLUDFs.h"
#include "platform/classes/Application.h"
#include "platform/bars/Bars.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 57;
// The kind of an entry: its image of the large object images (0 table, 1 function).
constexpr int KindRole = Qt::UserRole + 1;

using localized::msg;

// Gives an empty icon when the image list is absent or too short, so an entry then appears with
// its text alone.
QIcon largeIcon(int Image)
{
    if (!dmImages || !dmImages->LargeObjects || Image >= dmImages->LargeObjects->Count())
        return QIcon();
    return QIcon(QPixmap::fromImage(dmImages->LargeObjects->GetImage(Image)));
}

QListWidget *iconList(QWidget *Parent, const char *Name)
{
    auto *list = new QListWidget(Parent);
    list->setObjectName(QLatin1String(Name));
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(32, 32));
    list->setGridSize(QSize(120, 64));
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setWordWrap(true);
    // The text must stay the object's real name, because OK reads it back as SourceName.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Kind serves twice: as the index of the picture and as the value OK reads back through KindRole.
// The item adds itself to List, which owns it, so clearing the list deletes it.
void addEntry(QListWidget *List, const QString &Text, int Kind)
{
    auto *item = new QListWidgetItem(largeIcon(Kind), Text, List);
    item->setData(KindRole, Kind);
}

} // namespace

TfmNewObject::TfmNewObject(QWidget *Owner) : TfmChild(Owner)
{
    setObjectName(QStringLiteral("fmNewObject"));
    KeepOwnCaption();
    setWindowTitle(QStringLiteral("New Object"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    resize(420, 330);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    auto *laDatabases = new QLabel(QStringLiteral("Database"), this);
    laDatabases->setObjectName(QStringLiteral("laDatabases"));
    cbDatabases = new QComboBox(this);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    laDatabases->setBuddy(cbDatabases);
    top->addWidget(laDatabases);
    top->addWidget(cbDatabases, 1);
    layout->addLayout(top);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    tsNew = new QWidget;
    tsNew->setObjectName(QStringLiteral("tsNew"));
    tsExisting = new QWidget;
    tsExisting->setObjectName(QStringLiteral("tsExisting"));
    Pages->addTab(tsNew, QStringLiteral("New"));
    Pages->addTab(tsExisting, QStringLiteral("Duplicate existing"));
    layout->addWidget(Pages, 1);

    auto *newLayout = new QVBoxLayout(tsNew);
    lvNew = iconList(tsNew, "lvNew");
    newLayout->addWidget(lvNew);

    // The objects bar stands at the left of the page, beside the list of existing objects.
    bm = new TBarManager(tsExisting, QStringLiteral("bm"));
    if (dmImages)
        bm->SetImages(dmImages->ImageList);
    dcLeft = bm->AddDockControl(QStringLiteral("dcLeft"), dsLeft);
    bbTables = bm->AddButton(QStringLiteral("bbTables"), QStringLiteral("Tables"), 0, IMAGE_TABLE);
    bbUDFs = bm->AddButton(QStringLiteral("bbUDFs"), QStringLiteral("UDFs"), 0, IMAGE_UDF);
    for (TBarButton *b : {bbTables, bbUDFs}) {
        b->SetButtonStyle(TBarButtonStyle::Checked);
        b->SetGroupIndex(1);
        b->OnClick = [this](TBarItem *) { RefillExistingObjects(); };
    }
    // Set before any database is assigned, so the first fill of the existing objects finds Tables
    // down and lists tables.
    bbTables->SetDown(true);
    ObjectsBar = bm->AddBar(QStringLiteral("ObjectsBar"), QStringLiteral("Objects Bar"), dcLeft,
                            {.NotDocking = {dsNone, dsTop, dsRight, dsBottom}, .AllowClose = false, .ShowMark = false});
    ObjectsBar->ItemLinks().Add(bbTables);
    ObjectsBar->ItemLinks().Add(bbUDFs);
    auto *existingLayout = new QVBoxLayout(bm->ClientArea());
    existingLayout->setContentsMargins(4, 0, 0, 0);
    laObjType = new QLabel(bm->ClientArea());
    laObjType->setObjectName(QStringLiteral("laObjType"));
    existingLayout->addWidget(laObjType);
    lvDupl = iconList(bm->ClientArea(), "lvDupl");
    existingLayout->addWidget(lvDupl, 1);

    frmOkCancel = new TOkCancelFrame(this);
    frmOkCancel->setObjectName(QStringLiteral("frmOkCancel"));
    frmOkCancel->setFixedSize(246, 26);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(frmOkCancel);
    layout->addLayout(bottom);
    // OK decides itself whether the dialog ends.
    frmOkCancel->buOK->disconnect(this);
    connect(frmOkCancel->buOK, &QPushButton::clicked, this, [this] { OkCancelFrame1OKClick(); });

    // This signal also fires when code changes the index, which is why the methods that set the
    // box themselves block its signals first.
    connect(cbDatabases, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cbDatabasesChange(); }); });
    connect(Pages, &QTabWidget::currentChanged, this, [this] {
        (Pages->currentWidget() == tsExisting ? lvDupl : lvNew)->setFocus();
    });
}

void TfmNewObject::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmNewObject::ApplyEnvironmentStyle()
{
    // A dialog in both window styles: never put into the main window.
    TBaseForm::ApplyEnvironmentStyle();
}

int TfmNewObject::GetObjectTypeCode() const
{
    return -1;
}

void TfmNewObject::FormCreate()
{
    TfmChild::FormCreate();
    addEntry(lvNew, msg("sTable", "Table"), LargeImage::Table);
    addEntry(lvNew, msg("sUserDefFunction", "User-definable function"), LargeImage::UDF);
    {
        // Filling the box would otherwise run cbDatabasesChange for a half-prepared form. The
        // index is then cleared so that SetDatabase below makes the first choice.
        const QSignalBlocker blocker(cbDatabases);
        FillConnectedDatabases(cbDatabases);
        cbDatabases->setCurrentIndex(-1);
    }
    SetDatabase(dmGlobal ? dmGlobal->CurrentDatabase() : nullptr);
    // No current database: the first connected one, as the box's change chooses it.
    if (!GetDatabase())
        cbDatabasesChange();
}

void TfmNewObject::FormShow()
{
    TfmChild::FormShow();
    // Changing the page moves the focus through currentChanged, but that signal stays silent when
    // the page is already current, so the focus is also set explicitly.
    Pages->setCurrentWidget(Duplicate ? tsExisting : tsNew);
    (Duplicate ? lvDupl : lvNew)->setFocus();
}

// The base class takes the database first, since the refill reads it through GetDatabase. With A
// and B in the box, passing B lists B's objects, moves the box to index 1, and the closing
// cbDatabasesChange finds both equal and stops. A database that is not in the box gives way to the
// box's entry; with an empty box it stays as passed.
void TfmNewObject::SetDatabase(TMyDatabase *Database)
{
    TfmChild::SetDatabase(Database);
    if (Database)
        RefillExistingObjects();
    {
        const QSignalBlocker blocker(cbDatabases);
        for (int i = 0; i < cbDatabases->count(); ++i)
            if (DatabaseOfItem(cbDatabases, i) == Database && Database)
                cbDatabases->setCurrentIndex(i);
    }
    cbDatabasesChange();
}

// Makes the form follow the box. An unset index becomes 0, so passing null to SetDatabase while
// nothing is chosen ends with the first listed database. The comparison with GetDatabase ends the
// mutual calls.
void TfmNewObject::cbDatabasesChange()
{
    if (cbDatabases->count() == 0)
        return;
    if (cbDatabases->currentIndex() < 0) {
        const QSignalBlocker blocker(cbDatabases);
        cbDatabases->setCurrentIndex(0);
    }
    TMyDatabase *chosen = DatabaseOfItem(cbDatabases, cbDatabases->currentIndex());
    if (chosen != GetDatabase())
        SetDatabase(chosen);
}

// Without a database the list keeps its former entries. Otherwise it is rebuilt for the button
// that is down, and the earlier selection is lost, so OK does nothing until an entry is picked
// again.
void TfmNewObject::RefillExistingObjects()
{
    TMyDatabase *database = GetDatabase();
    if (!database)
        return;
    lvDupl->clear();
    if (bbTables->Down()) {
        TMyTables *tables = database->GetTables(true);
        for (int i = 0; tables && i < tables->Count(); ++i)
            addEntry(lvDupl, tables->GetItem(i)->GetName(), LargeImage::Table);
        laObjType->setText(GetObjectGroupCaption(IMAGE_TABLE));
    } else if (bbUDFs->Down()) {
        TMyUDFs *udfs = database->UDFs();
        for (int i = 0; udfs && i < udfs->Count(); ++i)
            addEntry(lvDupl, udfs->GetItem(i)->GetName(), LargeImage::UDF);
        laObjType->setText(GetObjectGroupCaption(IMAGE_UDF));
    }
}

void TfmNewObject::OkCancelFrame1OKClick()
{
    Duplicate = Pages->currentWidget() == tsExisting;
    QListWidget *list = Duplicate ? lvDupl : lvNew;
    QListWidgetItem *entry = list->currentItem();
    // A list can have a current item that is not selected, for instance after merely receiving the
    // focus; only a selected one counts as a choice.
    if (!entry || !entry->isSelected())
        return;
    if (Duplicate) {
        SourceName = entry->text();
        // Asks until the name is usable; cancelling the query returns to the open dialog. Each
        // round starts again from the suggestion, so for "orders" a refused name is replaced by
        // "orders_new". The comparison covers only the kind now listed: a table name is not
        // checked against functions.
        for (;;) {
            QString name = SourceName + QStringLiteral("_new");
            if (!ShowInputQuery(msg("sNewObject", "New Object..."), msg("sName", "Name"), name))
                return;
            // Only an exact match is taken: the server decides about names that differ in case.
            if (!lvDupl->findItems(name, Qt::MatchExactly | Qt::MatchCaseSensitive).isEmpty()) {
                ShowInfoBox(msg("sObjAlreadyExists", "Object \"%s\" already exists!").replace(QLatin1String("%s"), name));
                continue;
            }
            // Trimming only serves the test for blank input; the name is kept with any outer
            // spaces.
            if (name.trimmed().isEmpty())
                continue;
            NewName = name;
            break;
        }
    }
    ObjectType = entry->data(KindRole).toInt() == LargeImage::UDF ? otUDF : otTable;
    ResultDatabase = GetDatabase();
    SetModalResult(mrOk);
}

// Duplicate goes in as the page to open and comes back as the page of the last OK click, even one
// that did not close the dialog. SourceName and NewName change only for a confirmed duplicate, and
// ObjectType is -1 after a cancel. Callers should go by the return value, which is also false when
// OK was pressed with no database.
bool ShowNewObjectDialog(int &ObjectType, bool &Duplicate, QString &SourceName, QString &NewName,
                         TMyDatabase *&Database)
{
    TfmNewObject form;
    // Must be set before the form is shown, as FormShow picks the page from it.
    form.Duplicate = Duplicate;
    form.Create();
    const bool confirmed = form.ShowModal() == mrOk;
    ObjectType = confirmed ? form.ObjectType : -1;
    Duplicate = form.Duplicate;
    if (confirmed && form.Duplicate) {
        SourceName = form.SourceName;
        NewName = form.NewName;
    }
    Database = form.ResultDatabase;
    return confirmed && form.ResultDatabase != nullptr;
}
