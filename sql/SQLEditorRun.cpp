// Running SQL in the SQL Editor: statement by statement into the data view, the log, the error
// display, EXPLAIN, Compile and the run marker.
#include "sql/SQLEditorF.h"

#include "model/MySQLDatabase.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/DateTime.h"
#include "platform/db/DbError.h"
#include "platform/db/DbField.h"
#include "platform/db/DbMonitor.h"
#include "platform/db/DbQueryDataSet.h"
#include "platform/db/DbScript.h"
#include "shell/CommonFuncs.h"
#include "shell/ImagesDm.h"
#include "shell/LocalizedMessage.h"
#include "shell/OptClasses.h"
#include "sql/DataFm.h"
#include "sql/EditFm.h"
#include "sql/MySQLMemo.h"

#include "kit/SohoMessageDlg.h"
#include "kit/KitImages.h"

#include <QApplication>
#include <climits>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using localized::msg;

// Dividing as double keeps the fraction, and six decimals are written whatever the value: 1234 ms
// gives "1.234000".
QString seconds(qint64 Ms)
{
    return QString::number(double(Ms) / 1000.0, 'f', 6);
}

// The formats are read on each call, so an entry follows the date and time settings in force when
// it is written.
QString logTime()
{
    const TFormatSettings f = TFormatSettings::Current();
    return FormatDateTime(f.ShortDateFormat + QLatin1Char(' ') + f.LongTimeFormat, Now(), f);
}

// The statement as logged: ended by one ";" after its last character that is no blank, tab, line
// break or ";".
QString withSemicolon(const QString &Text)
{
    // "end" counts the characters to keep. For "SELECT 1; ;" it moves back to just after the "1",
    // and the result is "SELECT 1;". Text with nothing to keep would give a lone ";", which
    // StatementHeader avoids by testing for blank text first.
    qsizetype end = Text.size();
    while (end > 0) {
        const QChar c = Text.at(end - 1);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\r') && c != QLatin1Char('\n')
            && c != QLatin1Char(';'))
            break;
        --end;
    }
    return Text.left(end) + QLatin1Char(';');
}

} // namespace

// ---- the run marker ----

TDebugSupportPlugin::TDebugSupportPlugin(TfmSQLEditor *Window) : m_window(Window)
{
    TMySQLMemo *editor = Window->Editor();
    QImage image;
    // The image data module may be absent or its list too short to hold the marker. The image then
    // stays null and is replaced by a transparent one, so a marker is defined in either case.
    if (dmImages && dmImages->ilGutter && GutterImage::RunMarker < dmImages->ilGutter->Count())
        image = dmImages->ilGutter->GetImage(GutterImage::RunMarker);
    if (image.isNull()) {
        image = QImage(11, 14, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    m_marker = editor->markerDefine(QPixmap::fromImage(image));
    editor->setMarginType(2, QsciScintilla::SymbolMargin);
    // The mask has one bit per marker number, so margin 2 shows this marker and no other. A
    // negative number means that none was defined, and it must not be used as a shift count.
    editor->setMarginMarkerMask(2, m_marker >= 0 ? 1 << m_marker : 0);
    editor->setMarginWidth(2, 0);
}

// The marker goes to the greater of the paused line and the error line, and only if a statement of
// the last parse starts there. An error located further down inside a statement therefore shows no
// marker. It has to be called again after either line or the parsed statements change.
void TDebugSupportPlugin::AfterPaint()
{
    TMySQLMemo *editor = m_window->Editor();
    const int line = qMax(editor->HighlightLine(), editor->ErrorLine());
    int marked = -1;
    if (line > 0)
        for (const auto &statement : m_window->Parser.Statements())
            if (statement->Line == line) {
                marked = line;
                break;
            }
    // With the target unchanged, the marker and the margin width are left alone.
    if (marked == m_markedLine)
        return;
    // Removed by handle rather than by line, because the editor moves a marker along with its text
    // when lines are added or removed above it.
    if (m_handle >= 0)
        editor->markerDeleteHandle(m_handle);
    m_handle = -1;
    m_markedLine = marked;
    if (marked > 0 && m_marker >= 0)
        m_handle = editor->markerAdd(marked - 1, m_marker);
    editor->setMarginWidth(2, marked > 0 ? 14 : 0);
}

// Neither the position nor the count is used: an insertion only refreshes the status bar, and
// m_markedLine keeps its value until the next AfterPaint.
void TDebugSupportPlugin::LinesInserted(int FirstLine, int Count)
{
    Q_UNUSED(FirstLine)
    Q_UNUSED(Count)
    m_window->frmEdit->UpdateStatusBar();
}

void TDebugSupportPlugin::LinesDeleted(int FirstLine, int Count)
{
    Q_UNUSED(FirstLine)
    Q_UNUSED(Count)
    m_window->frmEdit->UpdateStatusBar();
}

// ---- the log ----

void TfmSQLEditor::AppendToLog(const QString &Text)
{
    TMyDatabase *database = GetDatabase();
    if (database && database->SQLLog)
        AppendToLogFile(database->SQLLogFile, Text, 0);
    // Appended in place: rebuilding the whole text per entry grows with the log.
    TMySQLMemo *log = frmLog->smmEdit;
    // The read-only state is remembered and put back as it was found, not simply switched on
    // again.
    const bool readOnly = log->isReadOnly();
    log->setReadOnly(false);
    log->append(Text);
    log->setReadOnly(readOnly);
}

QString TfmSQLEditor::StatementHeader(const TMyStatement &Statement) const
{
    QString entry = QStringLiteral("\r\n/*------ ") + logTime() + QStringLiteral(" --------*/\r\n\r\n");
    // Passwords are masked here, before the text reaches AppendToLog, which may also write it to a
    // file. A blank statement gives the dated header alone.
    if (!Statement.Text().trimmed().isEmpty())
        entry += withSemicolon(DbMaskPasswords(Statement.Text())) + QStringLiteral("\r\n");
    return entry;
}

// ---- running ----

void TfmSQLEditor::RunQuery()
{
    const QStringList lines = frmEdit->GetEditorText().split(QLatin1Char('\n'));
    ExecuteEditorScript(&lines);
}

void TfmSQLEditor::RunSelected()
{
    TMySQLMemo *editor = Editor();
    const int start = editor->GetSelStart();
    const int length = editor->GetSelLength();
    // Offsets count two characters per line break, as the editor's own do.
    QString text = editor->text();
    // Everything is brought to "\n" first and then to "\r\n", so breaks that already were "\r\n"
    // do not become "\r\r\n". In "a", line break, "bc", the "b" is then character 4 counted from
    // 1, and mid() takes it from index 3.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QString selected = text.mid(start - 1, length);
    // Without this, splitting at "\n" would leave a "\r" at the end of each line but the last.
    selected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = selected.split(QLatin1Char('\n'));
    ExecuteEditorScript(&lines);
}

void TfmSQLEditor::ExecuteEditorScript(const QStringList *Lines)
{
    // A new run replaces the shown result: its row in edit is answered for first, and a Cancel
    // leaves the result, the edit and the run position as they were.
    if (!Lines || !AskPostResultEdit())
        return;
    // The statements go to a server that answers: one that ended the session is reached again
    // first (and the user told once what was lost).
    if (DataFrame && DataFrame->CheckConnection() == TSessionCheck::Failed)
        return;
    // The text is parsed anew even when a paused run goes on, so the place to resume is found by
    // line and ordinal, not by a kept index. AfterPaint reads the same statements later.
    Parser.Parse(Lines->join(QLatin1Char('\n')));
    aRunQuery->setToolTip(msg("sExecute", "Execute"));
    if (DataFrame)
        DataFrame->NotifyBlobEditor();
    TMySQLMemo *editor = Editor();
    // Where a paused run goes on: behind the paused statement, also among those on its line.
    const int pausedLine = editor->HighlightLine();
    // When the highlighted line is not the one the pause recorded, INT_MAX makes every statement
    // on that line count as done, and the run resumes on a later line.
    const int pausedOrdinal = pausedLine == m_pausedLine ? m_pausedOrdinal : INT_MAX;
    m_pausedLine = -1;
    ClearErrorIndicator();
    HideExplain();
    if (TBar *bar = GetMessageBar(); bar && !bar->Visible())
        bar->SetVisible(true);

    int first = 0;
    if (pausedLine >= 0) {
        // Stays at the count when nothing follows the paused statement, and then the loop below
        // runs nothing.
        first = Parser.Count();
        int ordinal = 0;
        for (int i = 0; i < Parser.Count(); ++i) {
            const int line = Parser.Items(i)->Line;
            ordinal = i > 0 && Parser.Items(i - 1)->Line == line ? ordinal + 1 : 0;
            if (line > pausedLine || (line == pausedLine && ordinal > pausedOrdinal)) {
                first = i;
                break;
            }
        }
    }

    const TEnvSQLEditorOptions options = AppSettings().GetSQLEditorOptions();
    const bool showEach = AppSettings().GetShowEachResult();
    // Declared outside the try block because the handler needs the line of the statement that
    // failed.
    int currentLine = 0;
    bool cancelled = false;
    try {
        for (int i = first; i < Parser.Count(); ++i) {
            const TMyStatement *statement = Parser.Items(i);
            if (statement->IsEmpty())
                continue;
            currentLine = statement->Line;
            // Logged before the statement runs, so one that fails or is cancelled is in the log
            // too, and the error text follows its statement.
            AppendToLog(StatementHeader(*statement));
            const QString text = statement->Text();
            // Without ShowEachResult, in "SELECT 1; UPDATE ...; SELECT 2" only the last statement
            // opens in the data view. The first SELECT goes through the other branch and is merely
            // executed.
            if (statement->ReturnsRows() && (showEach || !Parser.HasLaterResultStatement(i))) {
                // The plan has to come before the data, because ExplainQuery clears the message
                // pane that receives the row count below.
                if (options.contains(sqleExplainQuery))
                    ExplainQuery(text);
                DataFrame->CloseData();
                DataFrame->SetReadOnly(true);
                DataFrame->SetSQLText(text);
                DataFrame->SetQueryAllRecords(options.contains(sqleFetchAll));
                // Declining the parameters ends the whole run, not just this statement. Statements
                // already executed stay executed.
                if (!DataFrame->RequestParams()) {
                    cancelled = true;
                    break;
                }
                DataFrame->OpenData();
                const QString message =
                    DataFrame->FetchedCount() > 0
                        ? FormatMessage(msg("sRowsFetched", "%d rows fetched (%5.2f sec)"),
                                        {QString::number(DataFrame->FetchedCount()), seconds(DataFrame->ElapsedMs())})
                        : FormatMessage(msg("sEmptySet", "Empty set (%2f sec)"), {seconds(DataFrame->ElapsedMs())});
                mmMessage->setPlainText(message);
                ShowResultsTab(true);
                if (SwitchToResults)
                    Pages->setCurrentWidget(tsResults);
                FocusActivePage();
                if (showEach) {
                    if (Parser.HasLaterResultStatement(i)) {
                        // The highlight is what the next run reads back as its paused line. The
                        // recorded line and ordinal tell it how far it got on that line.
                        editor->MarkLine(currentLine, 0);
                        m_pausedLine = currentLine;
                        m_pausedOrdinal = 0;
                        // Counts the statements before this one on its line, so the third one gets
                        // 2. Empty statements count as well, just as they do when the resume point
                        // is searched.
                        for (int j = i - 1; j >= 0 && Parser.Items(j)->Line == currentLine; --j)
                            ++m_pausedOrdinal;
                        aRunQuery->setToolTip(msg("sContinueBatchExecution", "Continue Batch Execution"));
                        break;
                    }
                    // No further result follows, so the highlight is dropped and the next Execute
                    // starts from the top again.
                    editor->MarkLine(-1, 0);
                }
                AppendToLog(QStringLiteral("\r\n/* Result : \"") + message + QStringLiteral("\" */\r\n\r\n"));
            } else {
                // A statement without rows ends the shown result and its transaction.
                if (ResultsTabShown()) {
                    // Committed, not rolled back: the changes made through the data view are kept
                    // when a later statement takes its place.
                    if (DataFrame->IsTransactionActive())
                        DataFrame->CommitTransaction();
                    ShowResultsTab(false);
                }
                DataFrame->CloseData();
                DataFrame->SetSQLText(text);
                if (!DataFrame->RequestParams()) {
                    cancelled = true;
                    break;
                }
                // Started after the parameter request, so the time the user spends answering it is
                // not counted.
                QElapsedTimer ticks;
                ticks.start();
                DataFrame->ExecuteSQL();
                const qint64 elapsed = ticks.elapsed();
                const QString message = FormatMessage(msg("sQueryOK", "Query OK, %d rows affected (%2f sec)"),
                                                      {QString::number(DataFrame->RowsAffected()), seconds(elapsed)});
                mmMessage->setPlainText(message);
                AppendToLog(QStringLiteral("\r\n/* Result : \"") + message + QStringLiteral("\" */\r\n\r\n"));
            }
        }
    } catch (const EDatabaseError &E) {
        // Set only while the error is shown, then put back to 1, the base CompileText relies on
        // for text that starts at the editor's first line.
        m_errorBaseLine = currentLine;
        ShowServerError(E);
        m_errorBaseLine = 1;
        // A failed run is not resumed: without the highlight the next Execute begins at the first
        // statement.
        editor->MarkLine(-1, 0);
        // When the message gave no usable position, the error is put on the line where the failing
        // statement starts.
        if (m_locatedLine > 0)
            editor->SetErrorPos(m_locatedLine, m_locatedColumn);
        else
            editor->SetErrorPos(currentLine, 0);
    }
    // The pause or error line is final only now. The earlier call through ClearErrorIndicator came
    // before either was set.
    m_debugPlugin->AfterPaint();
    if (cancelled)
        return;
    // A run that paused or failed gets here as well, while one given up at the parameter request
    // does not.
    if (GetDatabase())
        StoreCurrentQuery();
}

// ---- errors ----

void TfmSQLEditor::ClearErrorIndicator()
{
    delete ErrorImage;
    // Must be reset, since the next call deletes the pointer again; deleting null does nothing.
    ErrorImage = nullptr;
    mmMessage->clear();
    Editor()->SetErrorPos(-1, 0);
    if (m_debugPlugin)
        m_debugPlugin->AfterPaint();
}

void TfmSQLEditor::ShowServerError(const EDatabaseError &E)
{
    // The order matters: clearing wipes the pane and the error position, so it precedes
    // LocateServerError, which sets the new position, and the message text, which is written last.
    // HideExplain makes the message memo visible again if a plan had replaced it.
    ClearErrorIndicator();
    LocateServerError(E);
    HideExplain();
    ErrorImage = new QLabel(paMessage);
    ErrorImage->setObjectName(QStringLiteral("ErrorImage"));
    ErrorImage->setFixedWidth(40);
    ErrorImage->setAlignment(Qt::AlignCenter);
    const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    if (!icon.isNull())
        ErrorImage->setPixmap(icon.pixmap(32, 32));
    PaneLayout()->insertWidget(0, ErrorImage);
    ErrorImage->show();
    AppendToLog(QStringLiteral("\r\n/* Error : \"") + E.Message() + QStringLiteral("\" */\r\n\r\n"));
    mmMessage->setPlainText(E.Message());
}

// Tries the message in turn for a line with a character position, for a syntax error's line, and
// for an unknown column or table name to search in the text. The result is left in m_locatedLine
// and m_locatedColumn; the line stays -1 when nothing was found, which the run takes as its cue to
// mark the statement's first line.
void TfmSQLEditor::LocateServerError(const EDatabaseError &E)
{
    TMySQLMemo *editor = Editor();
    const QString M = E.Message();
    m_locatedLine = -1;
    m_locatedColumn = 0;
    auto number = [&M](const QString &Pattern) {
        const QRegularExpressionMatch match = QRegularExpression(Pattern).match(M);
        if (!match.hasMatch())
            return -1;
        QString digits = match.captured(0);
        digits.remove(QRegularExpression(QStringLiteral("[A-Za-z ]")));
        return digits.toInt();
    };
    const int line = number(QStringLiteral("(?i)LINE +\\d+"));
    const int column = number(QStringLiteral("(?i)CHAR +\\d+"));
    if (line >= 0 && column >= 0) {
        editor->SetCaretLine(line);
        editor->SetCaretColumn(column + 2);
        // Read back from the caret, so the error position is where the editor actually put it.
        editor->SetErrorPos(editor->GetCaretLine(), editor->GetCaretColumn());
        m_locatedLine = editor->GetCaretLine();
        m_locatedColumn = editor->GetCaretColumn();
        return;
    }
    // A syntax error names its line within the statement, and the text it stopped at.
    if (E.ErrorCode() == 1064 && line > 0) {
        const int target = m_errorBaseLine + line - 1;
        int at = 1;
        const QRegularExpressionMatch near =
            QRegularExpression(QStringLiteral("near '(.{1,40})")).match(M);
        if (near.hasMatch()) {
            // At most 20 characters are searched for, enough to find the spot without needing the
            // whole quoted rest. From "near 'FORM customers WHERE id = 1'" that is "FORM customers
            // WHERE"; in "SELECT * FORM customers WHERE id = 1" it is found at index 9, so the
            // column is 10. If it is not on the line, the column stays 1.
            const QString snippet = near.captured(1).section(QLatin1Char('\n'), 0, 0).left(20).trimmed();
            const int found = int(editor->LineText(target).indexOf(snippet));
            if (!snippet.isEmpty() && found >= 0)
                at = found + 1;
        }
        editor->SetCaretPos(target, at);
        editor->SetErrorPos(target, at);
        m_locatedLine = target;
        m_locatedColumn = at;
        return;
    }
    // True searches each line for the name at once; false first waits for a line containing FROM,
    // so that a table's name is not looked for in the lines before it.
    bool columnMode;
    QString name;
    qsizetype p = M.indexOf(QLatin1String("Column unknown"));
    if (p >= 0) {
        columnMode = true;
        // Skips the 14 characters of "Column unknown" and two more; the last three characters are
        // then cut off. The table case does the same with its 13 characters.
        name = M.mid(p + 16, 255);
        name.chop(3);
    } else if ((p = M.indexOf(QLatin1String("Table unknown"))) >= 0) {
        columnMode = false;
        name = M.mid(p + 15, 255);
        name.chop(3);
    } else if (E.ErrorCode() == 1054) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Unknown column '([^']+)'")).match(M);
        if (!m.hasMatch())
            return;
        columnMode = true;
        name = m.captured(1);
    } else if (E.ErrorCode() == 1146) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Table '([^']+)' doesn't exist")).match(M);
        if (!m.hasMatch())
            return;
        columnMode = false;
        // The part up to the last dot is dropped next: "shop.orders" becomes "orders". Without a
        // dot lastIndexOf gives -1, and the name is kept whole from index 0.
        name = m.captured(1);
        // "db.t": the statement names the table without its database as often as with it.
        name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    } else {
        return;
    }
    // An empty name would match at the start of any line.
    if (name.isEmpty())
        return;
    bool found = false;
    // Starts at the failing statement, so the same name in an earlier statement is not taken for
    // the error.
    for (int i = qMax(1, m_errorBaseLine); i <= editor->LineCount() && !found; ++i) {
        const QString text = editor->LineText(i);
        // The line with FROM is itself searched, since the table often stands right behind it.
        if (!columnMode && text.contains(QLatin1String("FROM"), Qt::CaseInsensitive))
            columnMode = true;
        if (!columnMode)
            continue;
        // Names are matched whatever their case: the server reports them as the statement wrote them.
        const qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive);
        if (at >= 0) {
            editor->SetCaretPos(i, int(at) + 1);
            found = true;
        }
    }
    // If the name was not found, the caret has not moved and its place is marked, but
    // m_locatedLine stays -1, so a run replaces this with the statement's line.
    editor->SetErrorPos(editor->GetCaretLine(), editor->GetCaretColumn());
    if (found) {
        m_locatedLine = editor->GetCaretLine();
        m_locatedColumn = editor->GetCaretColumn();
    }
}

// ---- EXPLAIN ----

void TfmSQLEditor::HideExplain()
{
    // The pointers are set to null after deletion, so repeated calls are harmless, and several
    // paths here do call it more than once.
    if (ExplainTree) {
        ExplainTree->setParent(nullptr);
        delete ExplainTree;
        ExplainTree = nullptr;
    }
    if (ExplainLabel) {
        ExplainLabel->setParent(nullptr);
        delete ExplainLabel;
        ExplainLabel = nullptr;
    }
    mmMessage->setVisible(true);
}

void TfmSQLEditor::CreateExplainTree()
{
    // Removes an earlier tree first, so there is one at most. The label goes to the top of the
    // column and the tree to its end, where the stretch of 1 gives it the spare height.
    HideExplain();
    ExplainLabel = new QLabel(QStringLiteral("EXPLAIN :"), paMessage);
    ExplainLabel->setObjectName(QStringLiteral("ExplainLabel"));
    MessageColumn->insertWidget(0, ExplainLabel);
    ExplainTree = new QTreeWidget(paMessage);
    ExplainTree->setObjectName(QStringLiteral("ExplainTree"));
    ExplainTree->setToolTip(msg("sExplainQuery", "Explain query"));
    ExplainTree->setRootIsDecorated(false);
    ExplainTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    ExplainTree->header()->setSectionsMovable(true);
    ExplainTree->setFrameShape(QFrame::NoFrame);
    MessageColumn->addWidget(ExplainTree, 1);
}

// The plan is an extra: errors are caught here and the result is true in each case, so a statement
// that cannot be explained is still run by the caller.
bool TfmSQLEditor::ExplainQuery(const QString &SQL)
{
    mmMessage->setVisible(true);
    ClearErrorIndicator();
    HideExplain();
    mmMessage->clear();
    if (!GetDatabase())
        return true;
    try {
        m_query->SetSQL(QStringLiteral("EXPLAIN %1").arg(SQL));
        m_query->Open();
        if (AppSettings().GetSQLEditorOptions().contains(sqleExplainQuery)) {
            m_query->First();
            CreateExplainTree();
            // Held back until all rows are in, to avoid repainting for each one. If a read fails,
            // the handler deletes the tree, so updates need not be switched on again there.
            ExplainTree->setUpdatesEnabled(false);
            const int fields = m_query->FieldCount();
            QStringList captions;
            for (int i = 0; i < fields; ++i)
                captions << m_query->Field(i)->DisplayLabel();
            ExplainTree->setHeaderLabels(captions);
            // Shares the pane's width evenly: 800 pixels and 10 columns give 79 each. The test
            // avoids a division by zero when there are no fields.
            const int width = fields > 0 ? paMessage->width() / fields - 1 : 0;
            for (int i = 0; i < fields; ++i)
                ExplainTree->setColumnWidth(i, width);
            for (; !m_query->Eof(); m_query->Next()) {
                auto *node = new QTreeWidgetItem(ExplainTree);
                for (int i = 0; i < fields; ++i) {
                    const DbField *field = m_query->Field(i);
                    // NULL is spelled out from the second column on; the first shows whatever
                    // AsString gives for it.
                    node->setText(i, i > 0 && field->IsNull() ? QStringLiteral("NULL") : field->AsString());
                }
            }
            ExplainTree->setUpdatesEnabled(true);
            ExplainTree->show();
            mmMessage->setVisible(false);
        }
    } catch (const std::exception &) {
        // A statement the server cannot explain simply shows no plan.
        HideExplain();
    }
    // Closed on both paths, after success and after failure, and in a block of its own so that an
    // error while closing does not end the run.
    try {
        m_query->Close();
    } catch (const std::exception &) {
    }
    return true;
}

// ---- Compile ----

bool TfmSQLEditor::CompileText()
{
    HideExplain();
    ClearErrorIndicator();
    TMyDatabase *database = GetDatabase();
    // False is kept for a server error already shown in the pane, so having no database or no
    // session also returns true, although nothing was sent.
    if (!database || CheckDatabaseSessions(database) == TSessionCheck::Failed)
        return true;
    // The text goes to the server whole, statement after statement (one call cannot carry
    // several statements on these sessions).
    DbScript script(&database->Transaction());
    script.SetScript(frmEdit->GetEditorText());
    try {
        script.Execute();
    } catch (const EDatabaseError &E) {
        ShowServerError(E);
        return false;
    }
    return true;
}
