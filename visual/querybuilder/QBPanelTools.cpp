/*
 * Holds small helpers for the builder's panels; the largest renames table qualifiers inside SQL
 * text. That one copies the text token by token, using the quoting functions above it to skip
 * literals whole and to compare names without their quotes. The others ask a question, find the
 * builder or the dragged field from a widget, and turn exceptions into an error box.
 */
#include "visual/querybuilder/QBPanelTools.h"

#include "platform/classes/Application.h"
#include "visual/querybuilder/QBWorkArea.h"
#include "visual/querybuilder/QueryBuilder.h"

#include <QMessageBox>

namespace {
bool IsNameChar(QChar C)
{
    return C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('$');
}

// The end of a quoted run that starts at I (the quote itself), doubled quotes inside; the text's
// end when it is not closed.
qsizetype QuotedEnd(const QString &S, qsizetype I, bool Backslash)
{
    const QChar quote = S[I];
    qsizetype k = I + 1;
    while (k < S.size()) {
        if (Backslash && S[k] == QLatin1Char('\\')) {
            // Skipping two may pass the end when the text stops on a backslash; the loop then ends
            // and the text's size is returned.
            k += 2;
            continue;
        }
        if (S[k] == quote) {
            // In 'it''s' the pair at 3 and 4 is stepped over as content, and the quote at 6 closes
            // the run, giving 7.
            if (k + 1 < S.size() && S[k + 1] == quote) {
                k += 2;
                continue;
            }
            return k + 1;
        }
        ++k;
    }
    return S.size();
}

QString Unquoted(const QString &S, QChar Quote)
{
    // The length test keeps a lone quote from counting as both opening and closing.
    if (S.size() >= 2 && S.front() == Quote && S.back() == Quote)
        return S.mid(1, S.size() - 2).replace(QString(2, Quote), QString(Quote));
    return S;
}

QString Quoted(const QString &S, QChar Quote)
{
    // Reverses Unquoted; the copy is there because replace changes the string it is called on.
    return Quote + QString(S).replace(QString(Quote), QString(2, Quote)) + Quote;
}

bool IsPlainName(const QString &S)
{
    // An empty name or one with a leading digit has to be written in quotes.
    if (S.isEmpty() || S[0].isDigit())
        return false;
    for (QChar c : S)
        if (!IsNameChar(c))
            return false;
    return true;
}
} // namespace

QString QBRenameQualifier(const QString &Text, const QString &OldName, const QString &NewName, QChar Quote)
{
    const QString oldBare = Unquoted(OldName, Quote);
    const QString newBare = Unquoted(NewName, Quote);
    if (oldBare.isEmpty() || oldBare == newBare)
        return Text;
    QString out;
    out.reserve(Text.size() + 16);
    qsizetype i = 0;
    // Whether the last token written ends in a dot: the next name is then a later part.
    bool afterDot = false;
    // Renaming a to ba in a.x = b.a.y gives ba.x = b.a.y: the second a follows a dot and is kept.
    while (i < Text.size()) {
        const QChar c = Text[i];
        if (c == Quote || c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Backslash escapes count only in literals, not inside identifier quotes.
            const qsizetype end = QuotedEnd(Text, i, c != Quote);
            const QString token = Text.mid(i, end - i);
            const bool isName = c == Quote;
            if (isName && !afterDot && end < Text.size() && Text[end] == QLatin1Char('.')
                && Unquoted(token, Quote) == oldBare)
                out += Quoted(newBare, Quote);
            else
                out += token;
            i = end;
            afterDot = false;
            continue;
        }
        if (IsNameChar(c)) {
            qsizetype end = i;
            // The whole run is read before comparing, so data is never matched by its last letter.
            // The comparison is case-sensitive.
            while (end < Text.size() && IsNameChar(Text[end]))
                ++end;
            const QString word = Text.mid(i, end - i);
            if (!afterDot && word == oldBare && end < Text.size() && Text[end] == QLatin1Char('.'))
                out += IsPlainName(newBare) ? newBare : Quoted(newBare, Quote);
            else
                out += word;
            i = end;
            afterDot = false;
            continue;
        }
        out += c;
        afterDot = c == QLatin1Char('.');
        ++i;
    }
    return out;
}

bool QBConfirm(QWidget *Parent, const QString &Text)
{
    QMessageBox box(QMessageBox::Question, QObject::tr("Confirmation"), Text, QMessageBox::Yes | QMessageBox::No,
                    Parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Esc and closing the box count as No, since Qt makes the one button with the No role its
    // escape button.
    return box.exec() != QMessageBox::No;
}

TCustomQueryBuilder *QBBuilderOf(const QWidget *Widget)
{
    // The search starts at the parent, so a builder passed in does not find itself; the nearest
    // one above wins.
    for (QWidget *w = Widget ? Widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *b = qobject_cast<TCustomQueryBuilder *>(w))
            return b;
    return nullptr;
}

TQBListItem *QBDraggedField(QWidget *Source)
{
    auto *area = qobject_cast<TQBWorkArea *>(Source);
    // The selected object need not be a table box, so its type is checked before its line is read.
    auto *box = area ? dynamic_cast<TQBTable *>(area->SelectedObject) : nullptr;
    return box ? box->FocusedLine : nullptr;
}

void QBRun(const std::function<void()> &Work)
{
    try {
        Work();
    } catch (const std::exception &E) {
        ApplicationShowException(E);
    }
}
