/*
 * Copies a database object by scripting it, renaming it in the script and running the result in a
 * chosen database. Prepare extracts the script from the source, passes it through the text
 * functions at the top and stores it on the tree node, from where SelectNode puts it into the
 * editor. OK runs the editor's text, with the user's changes, through FormCloseQuery and
 * RunScript; a refusal keeps the dialog open. The combo box decides m_target, which may differ
 * from the source database. DuplicateObject uses its Database argument both for the source and for
 * the answer.
 */
#include "editors/DuplicateF.h"

#include "editors/ServiceExpertF.h"

#include "kit/SohoBtns.h"
#include "kit/SohoMessageDlg.h"
#include "model/MySQLDatabase.h"
#include "platform/classes/Application.h"
#include "platform/db/DbScanner.h"
#include "platform/db/DbError.h"
#include "platform/db/DbSession.h"
#include "platform/db/DbScript.h"
#include "platform/db/DbText.h"
#include "shell/CommonFuncs.h"
#include "shell/GlobalDm.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OkCancelFr.h"
#include "sql/MySQLMemo.h"
#include "sql/SynLexers.h"
#include "kit/KitImages.h"

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace {

constexpr int kHelpContext = 710;
// The one object type told apart here: it is scripted through TableNames and has its foreign keys
// adapted. Other values go through UDFNames and are only renamed.
constexpr int kTableKind = 1;

// The first of Text's occurrences of Name that stands between two blanks, or -1.
qsizetype IndexBetweenBlanks(const QString &Text, const QString &Name, qsizetype From = 0)
{
    // The place returned is that of the leading blank, not of the name, so callers replace the
    // blanks too. A name next to a line break or a bracket is not found.
    return Text.indexOf(QLatin1Char(' ') + Name + QLatin1Char(' '), From);
}

} // namespace

QString ReplaceObjectName(const QString &Script, const QString &SourceName, const QString &NewName,
                          const IMyDatabaseTraits *Database)
{
    QString out = Script;
    // The name as the script quotes it: a name holding a backtick or a blank is found whole.
    const QString quoted = DbQuoteIdentifier(SourceName);
    // Only the first occurrence changes. In CREATE TABLE `a` (`a` int) the table becomes `b` and
    // the column stays `a`.
    if (const qsizetype at = out.indexOf(quoted); at >= 0)
        return out.replace(at, quoted.size(), DbQuoteIdentifier(NewName));

    // The fallback for a script with unquoted names. The replacement carries both blanks again,
    // since the match covers them.
    const QString blanked = QLatin1Char(' ') + SourceName + QLatin1Char(' ');
    const QString replacement = QLatin1Char(' ') + QuoteName(NewName, Database) + QLatin1Char(' ');
    // Without a database the version is 0, which is treated below like a server that has
    // backticks.
    const int version = Database ? Database->GetServerVersion() : 0;
    // A server that has backticks wrote the object's own name first; a column of the same name
    // further on keeps it. Without backticks every such place is the name's.
    if (version == 0 || version >= MyVersion::Quotes) {
        if (const qsizetype at = IndexBetweenBlanks(out, SourceName); at >= 0)
            out.replace(at, blanked.size(), replacement);
        return out;
    }
    // The search resumes on the trailing blank of the replacement, because that blank may also
    // lead the next match. Turning a into b in " a a " gives " b a " first; the search goes on at
    // 0 + 3 - 1 = 2 and finds the second a. It also never looks inside the new name, so a name
    // containing the old one cannot loop forever.
    for (qsizetype at = IndexBetweenBlanks(out, SourceName); at >= 0;
         at = IndexBetweenBlanks(out, SourceName, at + replacement.size() - 1)) {
        out.replace(at, blanked.size(), replacement);
    }
    return out;
}

namespace {

// The tokens of a script that the server reads (no blanks, no comments), and whether one of them is
// the keyword W.
struct TScriptTokens {
    explicit TScriptTokens(const QString &Script) : script(Script)
    {
        DbSqlLexer lexer(Script);
        for (DbToken token; lexer.Next(token);)
            if (token.Kind != DbTokenKind::Blank && token.Kind != DbTokenKind::Comment)
                tokens.push_back(token);
    }
    size_t size() const { return tokens.size(); }
    const DbToken &operator[](size_t I) const { return tokens[I]; }
    // Start and Length are places in the original script. Like operator[], this does not check I.
    QStringView text(size_t I) const { return QStringView(script).mid(tokens[I].Start, tokens[I].Length); }
    // Answers false past the end, as name and symbol do, so callers may look several tokens ahead
    // without testing the size.
    bool word(size_t I, QLatin1String W) const
    {
        return I < tokens.size() && tokens[I].Kind == DbTokenKind::Word && text(I).compare(W, Qt::CaseInsensitive) == 0;
    }
    // An unquoted word counts as a name even when it is a keyword; callers must rule out the
    // keywords that matter to them.
    bool name(size_t I) const
    {
        return I < tokens.size() && (tokens[I].Kind == DbTokenKind::QuotedName || tokens[I].Kind == DbTokenKind::Word);
    }
    // A name token as the server reads it: backticks taken off, doubled ones made single.
    QString nameText(size_t I) const
    {
        if (tokens[I].Kind != DbTokenKind::QuotedName)
            return text(I).toString();
        // The token `a``b` gives a`b: the outer backticks go first, then the doubled one becomes
        // single.
        return text(I).mid(1, text(I).size() - 2).toString().replace(QStringLiteral("``"), QStringLiteral("`"));
    }
    bool symbol(size_t I, QChar C) const
    {
        return I < tokens.size() && tokens[I].Kind == DbTokenKind::Symbol && text(I) == QStringView(&C, 1);
    }

    // A reference, not a copy: the script must outlive this object and stay unchanged, or the
    // token places no longer fit. The functions below therefore edit a separate string.
    const QString &script;
    std::vector<DbToken> tokens;
};

} // namespace

QString WithoutForeignKeyNames(const QString &Script)
{
    // Foreign key names must be unique within a database, so a copy beside its source would be
    // refused with the old ones; without a name the server makes one up. CONSTRAINT `fk1` FOREIGN
    // KEY becomes FOREIGN KEY.
    const TScriptTokens tokens(Script);
    QString out = Script;
    // From the end, so the places still ahead stay where the lexer found them.
    for (size_t i = tokens.size(); i-- > 0;) {
        // In CONSTRAINT FOREIGN KEY there is no name, but FOREIGN would pass as one. The test of
        // the third token leaves other named constraints, such as CHECK, untouched.
        const bool named = tokens.name(i + 1) && !tokens.word(i + 1, QLatin1String("FOREIGN"));
        if (tokens.word(i, QLatin1String("CONSTRAINT")) && named && tokens.word(i + 2, QLatin1String("FOREIGN")))
            out.remove(tokens[i].Start, tokens[i + 2].Start - tokens[i].Start);
    }
    return out;
}

QString WithSelfReferencesRenamed(const QString &Script, const QString &SourceName, const QString &NewName,
                                  const QString &SourceDatabase, const IMyDatabaseTraits *Database)
{
    // Makes a table that refers to itself refer to the copy instead. Copying node to node2 turns
    // REFERENCES `node` into REFERENCES `node2`; references to other tables stay as they are.
    const TScriptTokens tokens(Script);
    QString out = Script;
    for (size_t i = tokens.size(); i-- > 0;) {
        if (!tokens.word(i, QLatin1String("REFERENCES")) || !tokens.name(i + 1))
            continue;
        // REFERENCES table, or REFERENCES database.table naming the source's own database.
        size_t table = i + 1;
        if (tokens.symbol(i + 2, QLatin1Char('.')) && tokens.name(i + 3)) {
            // A table of the same name in another database is not the source, so its reference is
            // kept.
            if (tokens.nameText(i + 1) != SourceDatabase)
                continue;
            table = i + 3;
        }
        if (tokens.nameText(table) != SourceName)
            continue;
        // Follows the quoting the script used at this place.
        const QString replacement = tokens[table].Kind == DbTokenKind::QuotedName ? DbQuoteIdentifier(NewName)
                                                                                  : QuoteName(NewName, Database);
        // Replaces from the first name token through the table's, so a database qualifier goes as
        // well: REFERENCES `shop`.`node` becomes REFERENCES `node2`, which the server looks up in
        // the database the copy is made in.
        const qsizetype start = tokens[i + 1].Start;
        out.replace(start, tokens[table].Start + tokens[table].Length - start, replacement);
    }
    return out;
}

TfmDuplicate::TfmDuplicate(QWidget *Owner) : TBaseForm(Owner)
{
    setObjectName(QStringLiteral("fmDuplicate"));
    setWindowTitle(QStringLiteral("Duplicate Object"));
    SetBorderStyle(TFormBorderStyle::Dialog);
    SetPosition(poScreenCenter);
    setFixedSize(490, 406);

    laObjectOptions = MakeCaptionBar(this, "laObjectOptions", QStringLiteral("New object options"));
    laObjectOptions->setGeometry(6, 6, 478, 18);

    tlSubObjects = new QTreeWidget(this);
    tlSubObjects->setObjectName(QStringLiteral("tlSubObjects"));
    tlSubObjects->setGeometry(6, 26, 478, 52);
    tlSubObjects->setHeaderHidden(true);
    tlSubObjects->setColumnCount(1);
    tlSubObjects->setRootIsDecorated(false);
    tlSubObjects->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tlSubObjects->setFrameShape(QFrame::Box);
    tlSubObjects->setIconSize(QSize(16, 16));

    smmEdit = new TMySQLMemo(this);
    smmEdit->setObjectName(QStringLiteral("smmEdit"));
    smmEdit->setGeometry(6, 82, 478, 276);
    QFont editorFont(QStringLiteral("Courier New"));
    editorFont.setPixelSize(13);
    // With a lexer set, the editor draws in the lexer's fonts and ignores the widget's own, so the
    // font has to go through the lexer.
    if (SynLexers::TSQLLexer *lexer = smmEdit->Highlighter())
        lexer->SetBaseLook(editorFont, lexer->defaultColor(), lexer->defaultPaper());
    else
        smmEdit->setFont(editorFont);
    smmEdit->setMarginsFont(QFont(QStringLiteral("Terminal")));
    smmEdit->SetWantTabs(true);

    laToDatabase = new QLabel(QStringLiteral("To Database"), this);
    laToDatabase->setObjectName(QStringLiteral("laToDatabase"));
    laToDatabase->setGeometry(6, 370, 80, 16);
    cbDatabases = new QComboBox(this);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    cbDatabases->setGeometry(88, 367, 150, 22);
    cbDatabases->setEditable(false);
    laToDatabase->setBuddy(cbDatabases);
    FillConnectedDatabases(cbDatabases);
    // Filling a combo box selects its first entry; this takes the selection back, so that no
    // database becomes the target by accident.
    cbDatabases->setCurrentIndex(-1);

    frmOkCancel = new TOkCancelFrame(this);
    frmOkCancel->setObjectName(QStringLiteral("frmOkCancel"));
    frmOkCancel->move(244, 366);
    // Enter and Escape belong to the script editor here.
    frmOkCancel->buOK->setDefault(false);
    frmOkCancel->buOK->setAutoDefault(false);
    SetCancelButton(nullptr);

    connect(tlSubObjects, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Node) { SelectNode(Node); });
    connect(cbDatabases, &QComboBox::currentIndexChanged, this, [this] { DatabaseChange(); });
    // The selection was settled before the signal was connected, so the first state, no target and
    // OK disabled, is set by hand.
    DatabaseChange();
}

TfmDuplicate::~TfmDuplicate() = default;

void TfmDuplicate::InitHelpContext()
{
    SetHelpContext(this, kHelpContext);
}

void TfmDuplicate::Prepare(int ObjectType, const QString &SourceName, const QString &NewName, TMyDatabase *Database)
{
    // Stored first, because ExtrAfterExtractMetaObject reads these fields further down.
    m_objectType = ObjectType;
    m_sourceName = SourceName;
    m_newName = NewName;
    // A database that is not in the list gives -1, which selects nothing.
    cbDatabases->setCurrentIndex(cbDatabases->findData(QVariant::fromValue(static_cast<void *>(Database))));
    // Called directly, since the signal stays silent when the index does not change.
    DatabaseChange();

    KeepOwnCaption();
    setWindowTitle(FormatMessage(
        GetLocalizedMessage(QStringLiteral("sDuplicateObjectCaption"), QStringLiteral("Duplicate object [%s]")),
        {SourceName}));

    tlSubObjects->clear();
    auto *node = new QTreeWidgetItem(tlSubObjects, {NewName});
    const int image = ObjectTypeToImageIndex(ObjectType);
    if (dmImages && dmImages->ImageList && image < dmImages->ImageList->Count())
        node->setIcon(0, QIcon(QPixmap::fromImage(dmImages->ImageList->GetImage(image))));

    m_metaData.Database = Database;
    m_metaData.Comments = false;
    // Both lists are emptied so that the script covers this one object, also when the dialog is
    // prepared again.
    m_metaData.TableNames().Clear();
    m_metaData.UDFNames().Clear();
    if (ObjectType == kTableKind)
        m_metaData.TableNames().Add(SourceName);
    else
        m_metaData.UDFNames().Add(SourceName);
    TStringList lines;
    m_metaData.GetScript(&lines);
    QString script = lines.List().join(QLatin1Char('\n')).trimmed();

    node->setData(0, NodeObjectNameRole, NewName);
    // Must be on the node before it becomes current, because SelectNode copies the script from
    // there into the editor.
    node->setData(0, NodeScriptRole, ExtrAfterExtractMetaObject(script));
    node->setExpanded(true);
    tlSubObjects->setCurrentItem(node);
    SelectNode(node);
}

QString TfmDuplicate::ExtrAfterExtractMetaObject(const QString &Script) const
{
    // The object's own name comes first for every type. The two foreign key steps follow for
    // tables alone; with no database the name compared is empty, so references qualified with a
    // database name stay unchanged.
    const QString renamed = ReplaceObjectName(Script, m_sourceName, m_newName, m_metaData.Database);
    if (m_objectType != kTableKind)
        return renamed;
    const QString database = m_metaData.Database ? m_metaData.Database->GetName() : QString();
    return WithoutForeignKeyNames(WithSelfReferencesRenamed(renamed, m_sourceName, m_newName, database, m_metaData.Database));
}

void TfmDuplicate::SelectNode(QTreeWidgetItem *Node)
{
    // Node is null when the tree loses its current item; the editor is then emptied.
    m_currentNode = Node;
    smmEdit->setText(Node ? Node->data(0, NodeScriptRole).toString() : QString());
}

void TfmDuplicate::DatabaseChange()
{
    m_target = DatabaseOfItem(cbDatabases, cbDatabases->currentIndex());
    // Without a target there is nowhere to run the script.
    frmOkCancel->buOK->setEnabled(m_target != nullptr);
}

void TfmDuplicate::FormCloseQuery(bool &CanClose)
{
    // The script runs while the dialog is closing with OK. When it fails, CanClose turns false and
    // the edited script stays available for another try.
    TBaseForm::FormCloseQuery(CanClose);
    if (CanClose && ModalResult() == mrOk)
        CanClose = RunScript();
}

bool TfmDuplicate::RunScript()
{
    if (!m_target)
        return false;
    const QString script = smmEdit->text();
    // The copy's statements run by themselves, one after the other, on a session of their own:
    // not through the database's change log, whose commit would also apply (and, on a refusal,
    // throw away) what other windows have pending there, and not on the session the data views
    // share, whose posted rows the implicit commit of a CREATE would make permanent.
    DbSession own(&m_target->Connection());
    // Declared after the session it points to, and so destroyed before it.
    DbScript runner(&own);
    runner.SetScript(script);
    QString statement;
    int number = 0;
    // Remembers the statement about to run, so that the error handler can name it. A number still
    // 0 there means that the failure came before the first statement.
    runner.BeforeStatement = [&](DbScript &, const DbStatementSpan &Statement, int Number) {
        statement = Statement.Text.trimmed();
        number = Number;
    };
    try {
        if (!own.Connect())
            return false;
        runner.Execute();
        // CREATE commits implicitly, but the user may have added statements that leave a
        // transaction open; without this commit their rows would be lost with the session.
        if (own.InTransaction())
            own.Commit();
        // The database's metadata log keeps what the copy ran, as it keeps every committed change.
        LogMetadataChange(m_target, script);
    } catch (const EDatabaseError &e) {
        // The refused statement is named: the user may have edited the script into several.
        if (number > 1)
            m_partlyMadeIn = m_target;
        // Only the first line goes into the message, as a CREATE TABLE can run to many lines.
        const QString line = statement.section(QLatin1Char('\n'), 0, 0).trimmed();
        ShowErrorBox(number > 0 ? FormatMessage(GetLocalizedMessage(QStringLiteral("sDuplicateStatementRefused"),
                                                                    QStringLiteral("Statement %s of the script was refused: "
                                                                                   "%s\n\n%s")),
                                                {QString::number(number), line, e.Message()})
                                : e.Message());
        return false;
    } catch (const Exception &e) {
        // The handlers go from the specific to the general; placed earlier, this one would catch
        // database errors and lose the statement's number.
        ShowErrorBox(e.Message());
        return false;
    } catch (const std::exception &e) {
        ShowErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Database is overwritten on both ways out, so a caller that still needs the source must keep its
// own pointer. After OK it is the target the script ran in. Otherwise it is what PartlyMadeIn
// gives: RunScript records the target when a statement after the first is refused, because the
// earlier ones may already have created something there.
bool DuplicateObject(int ObjectType, const QString &SourceName, const QString &NewName, TMyDatabase *&Database)
{
    std::unique_ptr<TfmDuplicate> dialog(CreateForm<TfmDuplicate>());
    dialog->Prepare(ObjectType, SourceName, NewName, Database);
    if (dialog->ShowModal() != mrOk) {
        Database = dialog->PartlyMadeIn();
        return false;
    }
    Database = dialog->TargetDatabase();
    return true;
}
