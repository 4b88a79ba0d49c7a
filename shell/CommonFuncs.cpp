/*
 * Holds the state and helpers that the program's windows share. AppSettings hands out an installed
 * settings object or else one made on demand, while the database list, the explorer sync handler
 * and the completion popup are set from outside and tested before use. The rest converts value
 * lists, names and host strings, fills lists of databases through one common filter, copies a
 * table field, compares tree rows and finds forms and editors. Completion requests go through the
 * event loop to the frame around an editor.
 */
#include "shell/CommonFuncs.h"

#include "kit/SoCalendar.h"
#include "kit/SoClass.h"
#include "kit/SohoInputQuery.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLMeta.h"
#include "platform/classes/Ownership.h"
#include "platform/db/DbText.h"
#include "shell/GlobalDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>

#include <memory>

// ---- the settings object --------------------------------------------------------------------

namespace {

// A static inside a function is made on the first call, so the settings can be asked for even
// while other globals are still being initialised.
std::unique_ptr<TAppSettings> &OwnSettings()
{
    static std::unique_ptr<TAppSettings> settings;
    return settings;
}

TAppSettings *&InstalledSettings()
{
    static TAppSettings *settings = nullptr;
    return settings;
}

} // namespace

// The root key and key are set once, when the object is made. The reference stays valid until
// FreeAppSettings is called.
TAppSettings &CreateAppSettings()
{
    std::unique_ptr<TAppSettings> &own = OwnSettings();
    if (!own) {
        own = std::make_unique<TAppSettings>();
        own->SetRootKey(HKEY_CURRENT_USER);
        own->SetKey(QLatin1String(PRODUCT_KEY));
    }
    return *own;
}

TAppSettings &AppSettings()
{
    if (TAppSettings *installed = InstalledSettings())
        return *installed;
    return CreateAppSettings();
}

// Destroys only the object made by CreateAppSettings, so references to it must not be used
// afterwards; the next request makes a new one. An object installed through SetAppSettings is not
// touched.
void FreeAppSettings()
{
    OwnSettings().reset();
}

// Returns the object installed before, so a caller can swap one in for a while and then put the
// old one back. Only the pointer is kept, and nothing here deletes it; nullptr makes AppSettings
// fall back to its own object.
TAppSettings *SetAppSettings(TAppSettings *Settings)
{
    TAppSettings *before = InstalledSettings();
    InstalledSettings() = Settings;
    return before;
}

// ---- the registered databases and the shared state -----------------------------------------------

namespace {
TMyDatabases *registeredDatabases = nullptr;
TExplorerSyncHandler &ExplorerSyncHandler()
{
    static TExplorerSyncHandler handler;
    return handler;
}
} // namespace

TMyDatabases *RegisteredDatabases()
{
    return registeredDatabases;
}

void SetRegisteredDatabases(TMyDatabases *Databases)
{
    registeredDatabases = Databases;
}

TSearchInfo FindSearchInfo;
TSearchInfo ReplaceSearchInfo;
QString CompletionWord;
QString CompletionQualifier;
bool InsightAccept = false;
int InsightKind = 0;

// ---- object types and images ------------------------------------------------------------------

namespace {
struct TypeImage {
    int type;
    int image;
};
// Read in both directions, and the first match wins. If two types shared an image,
// ImageIndexToObjectType would find only the earlier one, so each image number should stay unique.
constexpr TypeImage kTypeImages[] = {
    {otTable, IMAGE_TABLE},        {otUDF, IMAGE_UDF},           {otIndex, IMAGE_INDEX},
    {otField, IMAGE_FIELD},        {otKind7, 7},                 {otSQLEditor, 9},
    {otSQLScript, 16},             {otQueryBuilder, 13},         {otSQLMonitor, 14},
    {otBlobEditor, 17},            {otUserManager, 10},          {otGrantManager, 15},
    {otServerProperties, 11},      {otPrintMetadata, 20},        {otHTMLReport, 23},
    {otVisualDesigner, 24},
};
} // namespace

// An unlisted type gets the general image, whereas the reverse lookup reports an unlisted image as
// -1.
int ObjectTypeToImageIndex(int TypeCode)
{
    for (const TypeImage &t : kTypeImages)
        if (t.type == TypeCode)
            return t.image;
    return IMAGE_OTHER;
}

int ImageIndexToObjectType(int Image)
{
    for (const TypeImage &t : kTypeImages)
        if (t.image == Image)
            return t.type;
    return -1;
}

// Kind is an image number (IMAGE_TABLE, IMAGE_UDF) and not an ot type code; other values give an
// empty caption.
QString GetObjectKindCaption(int Kind)
{
    switch (Kind) {
    case IMAGE_TABLE:
        return GetLocalizedMessage(QStringLiteral("sTable"), QStringLiteral("Table"));
    case IMAGE_UDF:
        return GetLocalizedMessage(QStringLiteral("sUDF"), QStringLiteral("UDF"));
    default:
        return QString();
    }
}

QString GetObjectGroupCaption(int Kind)
{
    switch (Kind) {
    case IMAGE_TABLE:
        return GetLocalizedMessage(QStringLiteral("sTables"), QStringLiteral("Tables"));
    case IMAGE_UDF:
        return GetLocalizedMessage(QStringLiteral("sUDFs"), QStringLiteral("UDFs"));
    default:
        return QString();
    }
}

QString GetSubGroupCaption(int Index)
{
    switch (Index) {
    case 0:
        return GetLocalizedMessage(QStringLiteral("sFields"), QStringLiteral("Fields"));
    case 1:
        return GetLocalizedMessage(QStringLiteral("sIndices"), QStringLiteral("Indices"));
    default:
        return QString();
    }
}

// ---- text helpers -------------------------------------------------------------------------

QString LinesToCommaList(const QString &S)
{
    // "a\r\nb\r\n" becomes "a,b," and then "a,b". Just one trailing comma is removed, so further
    // empty lines at the end remain as empty members.
    QString out = S;
    out.replace(QLatin1String("\r\n"), QLatin1String(","));
    if (out.endsWith(QLatin1Char(',')))
        out.chop(1);
    return out;
}

QString CommaListToLines(const QString &S)
{
    QString out = S;
    out.replace(QLatin1Char(','), QLatin1String("\r\n"));
    return out;
}

// With a database the quoting is left to DbQuoteString and its transaction. Without one, single
// quotes are doubled: the member it's becomes 'it''s'. The results are joined by commas without
// spaces.
QString QuoteValueList(const QString &S, const TMyDatabase *Database)
{
    QStringList quoted;
    for (const QString &member : SplitValueList(S)) {
        if (Database) {
            quoted << DbQuoteString(member, &Database->Transaction());
        } else {
            QString text = member;
            text.replace(QLatin1Char('\''), QLatin1String("''"));
            quoted << QLatin1Char('\'') + text + QLatin1Char('\'');
        }
    }
    return quoted.join(QLatin1Char(','));
}

// Members written without quotes are emptied but keep their place, so the positions of the others
// do not shift. Only an unquoted empty member at the end is dropped; a quoted empty string there
// is a real value and stays.
QString UnquoteValueList(const QString &S)
{
    QList<bool> unquoted;
    QStringList plain = SQLValueList(S, &unquoted);
    for (qsizetype i = 0; i < plain.size(); ++i)
        if (unquoted.at(i))
            plain[i].clear();
    // The trailing comma of the list adds no member.
    if (!plain.isEmpty() && plain.last().isEmpty() && unquoted.last())
        plain.removeLast();
    return JoinValueList(plain);
}

// Reads from an opening quote at position 0 to its closing quote and turns a doubled quote into
// one: 'it''s' rest gives it's. Text that does not start with the quote gives an empty string, and
// text without a closing quote is read to its end.
QString ExtractQuotedString(const QString &S, QChar Quote)
{
    if (S.isEmpty() || S.at(0) != Quote)
        return QString();
    QString out;
    for (qsizetype i = 1; i < S.size(); ++i) {
        if (S.at(i) == Quote) {
            if (i + 1 < S.size() && S.at(i + 1) == Quote) {
                out += Quote;
                ++i;
                continue;
            }
            break;
        }
        out += S.at(i);
    }
    return out;
}

// A negative StartNumber tries the bare prefix first: with "idx" and "idx1" taken, the result is
// "idx2". Without a collection there is nothing to compare with, so the first candidate is
// returned.
QString MakeUniqueName(const TMetaCollection *Collection, const QString &Prefix, int StartNumber)
{
    QString name = StartNumber < 0 ? Prefix : Prefix + QString::number(StartNumber);
    if (!Collection)
        return name;
    for (int n = 1; Collection->IndexOfName(name) >= 0; ++n)
        name = Prefix + QString::number(n);
    return name;
}

// Works on UTF-8 bytes, so one character can give several groups: a space becomes %20 and é
// becomes %C3%A9. Everything but ASCII letters and digits is encoded, including "-" and ".". The
// reserve covers the worst case of three characters for each byte.
QString PercentEncode(const QString &S)
{
    QString out;
    const QByteArray bytes = S.toUtf8();
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9'))
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// The port is left out only when it is 3306, MySQL's default, and the user has not asked to see
// it. ExtractHostPort supplies the same default, so the shortened form still reads back correctly.
QString FormatHostAndPort(const QString &Host, const QString &Port)
{
    if (Port == QLatin1String("3306") && !AppSettings().GetShowDefPort())
        return Host;
    return Host + QLatin1Char(':') + Port;
}

QString ExtractHostName(const QString &S)
{
    const qsizetype colon = S.indexOf(QLatin1Char(':'));
    return colon < 0 ? S : S.left(colon);
}

// "db1:3307" gives 3307, while "db1" and "db1:" both give 3306.
QString ExtractHostPort(const QString &S)
{
    const qsizetype colon = S.indexOf(QLatin1Char(':'));
    const QString port = colon < 0 ? QString() : S.mid(colon + 1);
    return port.isEmpty() ? QStringLiteral("3306") : port;
}

// Every line is preceded by a line feed, so the result can be appended straight to a message. Five
// lines with Shown 3 give three lines and a last one that counts the 2 left out.
QString LinesShown(const QStringList &Lines, int Shown)
{
    QString text;
    for (qsizetype i = 0; i < Lines.size() && i < Shown; ++i)
        text += QLatin1Char('\n') + Lines.at(i);
    if (Lines.size() > Shown)
        text += QLatin1Char('\n')
                + FormatMessage(GetLocalizedMessage(QStringLiteral("sObjectsMore"), QStringLiteral("... and %d more")),
                                {QString::number(Lines.size() - Shown)});
    return text;
}

// ---- registered databases for lists -----------------------------------------------------------

namespace {

// An empty Host switches off the port test too; otherwise both have to match exactly. The list is
// cleared first, so it ends up empty when no databases are registered. Entries hold plain pointers
// that do not keep a database alive.
void FillDatabases(TDatabaseList &Items, bool ConnectedOnly, const QString &Host, const QString &Port)
{
    Items.clear();
    const TMyDatabases *databases = RegisteredDatabases();
    if (!databases)
        return;
    for (int i = 0; i < databases->Count(); ++i) {
        TMyDatabase *db = databases->GetItem(i);
        if (ConnectedOnly && !db->GetConnected())
            continue;
        if (!Host.isEmpty() && (db->GetHost() != Host || db->GetPort() != Port))
            continue;
        Items.append({db->Alias() + QStringLiteral(" [") + db->GetName() + QLatin1Char(']'), db});
    }
}

void FillBox(QComboBox *Box, const TDatabaseList &Items)
{
    if (!Box)
        return;
    Box->clear();
    // The pointer is stored as void *, and DatabaseOfItem reads it back as the same type; the two
    // have to change together.
    for (const TDatabaseListEntry &e : Items)
        Box->addItem(e.Text, QVariant::fromValue(static_cast<void *>(e.Database)));
}

void FillBox(QComboBox *Box, bool ConnectedOnly, const QString &Host, const QString &Port)
{
    TDatabaseList items;
    FillDatabases(items, ConnectedOnly, Host, Port);
    FillBox(Box, items);
}

} // namespace

void FillRegisteredDatabases(TDatabaseList &Items)
{
    FillDatabases(Items, false, QString(), QString());
}

void FillHostDatabases(TDatabaseList &Items, const QString &Host, const QString &Port)
{
    FillDatabases(Items, false, Host, Port);
}

void FillConnectedDatabases(TDatabaseList &Items)
{
    FillDatabases(Items, true, QString(), QString());
}

void FillConnectedHostDatabases(TDatabaseList &Items, const QString &Host, const QString &Port)
{
    FillDatabases(Items, true, Host, Port);
}

void FillRegisteredDatabases(QComboBox *Items)
{
    FillBox(Items, false, QString(), QString());
}

void FillHostDatabases(QComboBox *Items, const QString &Host, const QString &Port)
{
    FillBox(Items, false, Host, Port);
}

void FillConnectedDatabases(QComboBox *Items)
{
    FillBox(Items, true, QString(), QString());
}

void FillConnectedHostDatabases(QComboBox *Items, const QString &Host, const QString &Port)
{
    FillBox(Items, true, Host, Port);
}

// An index outside the list, such as the -1 of a box without a selection, gives nullptr.
TMyDatabase *DatabaseOfItem(const QComboBox *Items, int Index)
{
    if (!Items || Index < 0 || Index >= Items->count())
        return nullptr;
    return static_cast<TMyDatabase *>(Items->itemData(Index).value<void *>());
}

// ---- schema helpers -----------------------------------------------------------------------

void DuplicateTableField(TMyDatabase *Database, const QString &TableName, const QString &FieldName,
                         TMyFields *Fields)
{
    if (!Database || !Fields)
        return;
    TMyField *source = Fields->FindByName(FieldName);
    if (!source)
        return;

    QString newName;
    for (;;) {
        // Set again in each round, so a blank or already used name brings back the original
        // proposal. Cancelling returns before anything has been added to the table.
        newName = FieldName + QStringLiteral("_new");
        if (!ShowInputQuery(GetLocalizedMessage(QStringLiteral("sNewField"), QStringLiteral("New Field...")),
                            GetLocalizedMessage(QStringLiteral("sName"), QStringLiteral("Name")), newName))
            return;
        if (!newName.trimmed().isEmpty() && Fields->IndexOfName(newName) < 0)
            break;
    }

    TMyField *copy = Fields->Add();
    copy->Assign(source);
    copy->SetName(newName);
    TMyFieldFlags flags = copy->Flags();
    // MySQL allows one primary key and one AUTO_INCREMENT column in a table, so the copy must not
    // carry over either flag.
    flags.exclude(myffPriKey);
    flags.exclude(myffAutoIncrement);
    copy->SetFlags(flags);
    // Commits the new field before the UPDATE below, which names it as its target.
    copy->Commit();

    const QString question =
        GetLocalizedMessage(QStringLiteral("sCopyDataFromFieldToField"), QStringLiteral("Copy data from %s to %s?"));
    if (ConfirmYesNo(FormatMessage(question, {FieldName, newName}))) {
        Database->ExecSQL(QStringLiteral("UPDATE ") + QuoteName(TableName, Database) + QStringLiteral(" SET ")
                          + QuoteName(newName, Database) + QLatin1Char('=') + QuoteName(FieldName, Database));
    }
    // Runs whether or not the data was copied, because the table has a new field in both cases.
    ScheduleExplorerSync(TableName, otTable, CHANGE_FIELDS);
}

// Without a handler the change is dropped silently, so callers need not check
// HasExplorerSyncHandler first.
void ScheduleExplorerSync(const QString &Name, int ObjectTypeCode, int ChangeKind)
{
    if (const TExplorerSyncHandler &handler = ExplorerSyncHandler())
        handler(Name, ObjectTypeCode, ChangeKind);
}

void SetExplorerSyncHandler(TExplorerSyncHandler Handler)
{
    ExplorerSyncHandler() = std::move(Handler);
}

bool HasExplorerSyncHandler()
{
    return bool(ExplorerSyncHandler());
}

// ---- windows and controls ------------------------------------------------------------------

QWidget *FindFormIf(const std::function<bool(QWidget *)> &Matches)
{
    // Top-level windows are all tried before any nested widget, so a match among them wins. The
    // second pass finds windows that have a parent and forms embedded in others; plain controls
    // are skipped before Matches sees them.
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (Matches(w))
            return w;
    for (QWidget *top : tops) {
        const QList<QWidget *> inner = top->findChildren<QWidget *>();
        for (QWidget *w : inner)
            if ((w->isWindow() || OwnerKind(w) == TOwnerKind::Form) && Matches(w))
                return w;
    }
    return nullptr;
}

// Parent itself keeps its state. The whole tree below it is set explicitly, so enabling also turns
// on controls that had been disabled one by one.
void EnableChildControls(QWidget *Parent, bool Enabled)
{
    if (!Parent)
        return;
    const QList<QWidget *> children = Parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        child->setEnabled(Enabled);
        EnableChildControls(child, Enabled);
    }
}

namespace {
template <class T>
int Compare3(const T &a, const T &b)
{
    return a == b ? 0 : (a > b ? 1 : -1);
}
} // namespace

// Returns -1, 0 or 1, with the sign flipped for a descending sort. A missing node or a negative
// column counts as equal. Numbers are compared by value, so 9 sorts before 10, which a comparison
// of the texts would reverse.
int CompareTreeListNodes(TTreeColumnKind Kind, const QTreeWidgetItem *Node1, const QTreeWidgetItem *Node2,
                         int Column, bool Descending)
{
    if (!Node1 || !Node2 || Column < 0)
        return 0;
    int result = 0;
    switch (Kind) {
    case TTreeColumnKind::Date: {
        // A text that is no date sorts as the empty date, before every real one.
        const auto date = [Column](const QTreeWidgetItem *n) -> TDateTime {
            try {
                return DateTextToDate(n->text(Column));
            } catch (const Exception &) {
                return 0;
            }
        };
        result = Compare3(date(Node1), date(Node2));
        break;
    }
    case TTreeColumnKind::Number: {
        bool error = false;
        result = Compare3(StrToFloatChecked(Node1->text(Column), error), StrToFloatChecked(Node2->text(Column), error));
        break;
    }
    case TTreeColumnKind::Other: {
        const QVariant a = Node1->data(Column, Qt::DisplayRole);
        const QVariant b = Node2->data(Column, Qt::DisplayRole);
        const QPartialOrdering order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Less)
            result = -1;
        else if (order == QPartialOrdering::Greater)
            result = 1;
        else if (order == QPartialOrdering::Unordered)
            result = Compare3(a.toString(), b.toString());
        break;
    }
    }
    return Descending ? -result : result;
}

// ---- code completion ------------------------------------------------------------------------

namespace {
IInsightPopup *insightPopup = nullptr;

// The nearest parent of Editor that is a completion frame.
QWidget *CompletionFrameOf(QWidget *Editor)
{
    for (QWidget *w = Editor ? Editor->parentWidget() : nullptr; w; w = w->parentWidget())
        if (dynamic_cast<ICodeCompletionFrame *>(w))
            return w;
    return nullptr;
}
} // namespace

// Climbs from the focused widget, since the focus may sit in a child of the editor. A focus widget
// belonging to a window other than the active one gives nullptr.
QWidget *FocusedSQLEditor()
{
    QWidget *active = QApplication::activeWindow();
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (active && w->window() != active)
            return nullptr;
        if (dynamic_cast<ISQLEditorControl *>(w))
            return w;
    }
    return nullptr;
}

bool PostCodeCompletionRequest(QWidget *Editor, int Kind)
{
    QWidget *frame = CompletionFrameOf(Editor);
    if (!frame)
        return false;
    // The request runs later from the event loop, when the editor may be gone, so a guarded
    // pointer is tested first. Having the frame as context drops the call if the frame is
    // destroyed. True therefore means posted, not carried out.
    QPointer<QWidget> editor(Editor);
    QTimer::singleShot(0, frame, [frame, editor, Kind] {
        if (editor)
            dynamic_cast<ICodeCompletionFrame *>(frame)->CodeCompletionRequest(editor, Kind);
    });
    return true;
}

void SetInsightPopup(IInsightPopup *Popup)
{
    insightPopup = Popup;
}

IInsightPopup *InsightPopup()
{
    return insightPopup;
}

// Hides the popup only while it is visible and not the active window, so one the user is working
// in stays open with its items. The window is returned in either case; nullptr means that no popup
// is installed or that it has no window.
QWidget *HideInsightPopup()
{
    if (!insightPopup)
        return nullptr;
    QWidget *window = insightPopup->PopupWindow();
    if (window && window->isVisible() && QApplication::activeWindow() != window) {
        window->hide();
        insightPopup->ClearItems();
    }
    return window;
}

void HideCodeInsight()
{
    HideInsightPopup();
}

// Stopping the timer as well keeps a pending tick from acting after the popup has been hidden.
void CancelCodeInsight()
{
    HideCodeInsight();
    if (dmGlobal && dmGlobal->SmartTimer)
        dmGlobal->SmartTimer->stop();
}
