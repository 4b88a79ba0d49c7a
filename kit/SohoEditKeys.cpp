// The typed edit's keyboard: character filtering, the input mask and masked editing.
#include "kit/KitTexts.h"
#include "kit/SohoEdit.h"
#include "platform/classes/Locale.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace {

// Accepts only 0 to 9; QChar::isDigit would also let through the digits of other scripts.
bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

// ---- Mask ----

void TsohoCustomEdit::SetMask(const QString &Value)
{
    m_mask = Value;
    m_useMask = !Value.isEmpty();
    computeMask();
    applyMask();
}

void TsohoCustomEdit::SetUseMask(bool Value)
{
    // Refused before applyMask, so neither the text nor the length limit changes.
    if (Value && m_mask.isEmpty()) {
        m_useMask = false;
        ReportError(KitString(KitText::EditMaskUseError));
        return;
    }
    // Switching on puts the blank mask text in place of whatever the edit held, even if the mask
    // was already on. The parsed mask needs no refresh, since it is recomputed whenever the mask
    // or the blank character changes.
    m_useMask = Value;
    applyMask();
}

// The blank character is built into the stored blank text, so that is computed anew; with a mask
// in force this also discards what was typed.
void TsohoCustomEdit::SetBlankChar(QChar Value)
{
    m_blankChar = Value;
    computeMask();
    applyMask();
}

QString TsohoCustomEdit::EmptyMaskText() const
{
    return m_useMask ? m_emptyMaskText : QString();
}

bool TsohoCustomEdit::IsMaskLiteral(int Position) const
{
    // Positions outside the mask count as no literal, so the scanning loops may run one step past
    // either end, to -1 or to the length, and stop there.
    return m_useMask && Position >= 0 && Position < int(m_literals.size()) && m_literals[std::size_t(Position)];
}

// Splits the mask into body and suffix and builds the blank text with a literal flag for each of
// its positions; both must stay equally long. For "hh:mm am/pm" the body is "hh:mm " and, with "_"
// as blank, the blank text is "__:__ __" with literals at 2 and 5.
void TsohoCustomEdit::computeMask()
{
    m_suffix = Suffix::None;
    m_maskBody = m_mask;
    if (m_mask.endsWith(QLatin1String("am/pm"), Qt::CaseInsensitive))
        m_suffix = Suffix::Long;
    else if (m_mask.endsWith(QLatin1String("a/p"), Qt::CaseInsensitive))
        m_suffix = Suffix::Short;
    else if (m_mask.endsWith(QLatin1String("ampm"), Qt::CaseInsensitive))
        m_suffix = Suffix::Locale;
    // The morning and afternoon texts are read here, so later changes to them count only after the
    // mask or blank character is set again.
    const TFormatSettings settings = TFormatSettings::Current();
    int suffixBlanks = 0;
    switch (m_suffix) {
    case Suffix::None:
        break;
    case Suffix::Long:
        m_maskBody.chop(5);
        suffixBlanks = 2;
        break;
    case Suffix::Short:
        m_maskBody.chop(3);
        suffixBlanks = 1;
        break;
    case Suffix::Locale:
        m_maskBody.chop(4);
        suffixBlanks = int(settings.TimeAMString.size());
        break;
    }
    // The comparison is case-sensitive: M and m are both placeholders, while H is a literal.
    QString placeholders = QStringLiteral("0Madhmsyz");
    if (m_suffix != Suffix::None)
        placeholders += QLatin1Char('p');
    if (m_suffix == Suffix::Locale)
        placeholders += settings.TimeAMString + settings.TimePMString;

    m_emptyMaskText.clear();
    m_literals.clear();
    for (QChar c : m_maskBody) {
        const bool literal = !placeholders.contains(c);
        m_emptyMaskText += literal ? c : m_blankChar;
        m_literals.push_back(literal);
    }
    for (int i = 0; i < suffixBlanks; ++i) {
        m_emptyMaskText += m_blankChar;
        m_literals.push_back(false);
    }
}

void TsohoCustomEdit::applyMask()
{
    if (m_useMask && !m_mask.isEmpty() && !m_blankChar.isNull()) {
        // The limit goes first: QLineEdit cuts text to its maximum length, so a shorter limit left
        // by an earlier mask would truncate the new one.
        setMaxLength(int(m_emptyMaskText.size()));
        setText(m_emptyMaskText);
        // Typing starts at the first position.
        setCursorPosition(0);
    } else if (!m_useMask) {
        // This is QLineEdit's own default limit.
        setMaxLength(32767);
    }
}

// Decides whether Ch may stand at Position, which must be a placeholder. It reads the neighbouring
// letter from the mask but the preceding digit from the text.
bool TsohoCustomEdit::maskAllows(int Position, QChar Ch) const
{
    // The blank character fits everywhere, so typing it clears a position.
    if (Ch == m_blankChar)
        return true;
    const int bodyLength = int(m_maskBody.size());
    if (Position >= bodyLength) {
        // The morning/afternoon suffix.
        const int last = int(m_emptyMaskText.size()) - 1;
        const bool timeKind = m_valueKind == vkDate || m_valueKind == vkTime || m_valueKind == vkDateTime;
        const QString ap = QStringLiteral("APap");
        // The last position takes the M and the one before it A or P, in either case.
        if (m_suffix == Suffix::Long && timeKind)
            return Position == last ? QStringLiteral("Mm").contains(Ch) : ap.contains(Ch);
        if (m_suffix == Suffix::Short && Position == last)
            return ap.contains(Ch);
        return true;
    }
    const QChar letter = m_maskBody.at(Position);
    if (letter == QLatin1Char('0'))
        return isAsciiDigit(Ch);
    // Placeholders other than 0 take any character that is not a digit; only digits are limited
    // below.
    if (!isAsciiDigit(Ch))
        return true;
    // Digits follow the date and time fields: the first of two hour digits 0-2 (0-1 on a twelve-
    // hour clock), the second 0-3 after a 2 (0-2 after a 1), minutes and seconds 0-5 first, days
    // 0-3 first and 0-1 after a 3, months 0-1 first and 0-2 after a 1.
    const QChar next = Position + 1 < bodyLength ? m_maskBody.at(Position + 1) : QChar();
    const QChar before = Position > 0 && Position - 1 < text().size() ? text().at(Position - 1) : QChar();
    const bool twelveHour = m_suffix != Suffix::None;
    QChar highest = QLatin1Char('9');
    switch (letter.unicode()) {
    case 'h':
        // An equal letter to the right marks the first digit of a pair. In "hh" without a suffix
        // the first digit goes up to 2; at the second, the mask shows no further h, so a 2 already
        // typed limits it to 3 and 24 cannot be entered.
        if (next == letter)
            highest = twelveHour ? QLatin1Char('1') : QLatin1Char('2');
        else if (!twelveHour && before == QLatin1Char('2'))
            highest = QLatin1Char('3');
        else if (twelveHour && before == QLatin1Char('1'))
            highest = QLatin1Char('2');
        break;
    case 'm':
    case 's':
        if (next == letter)
            highest = QLatin1Char('5');
        break;
    case 'd':
        if (next == letter)
            highest = QLatin1Char('3');
        else if (before == QLatin1Char('3'))
            highest = QLatin1Char('1');
        break;
    case 'M':
        if (next == letter)
            highest = QLatin1Char('1');
        else if (before == QLatin1Char('1'))
            highest = QLatin1Char('2');
        break;
    default:
        break;
    }
    return Ch <= highest;
}

// ---- Caret ----

int TsohoCustomEdit::caret() const
{
    // The masked edit shows its caret as one selected character, and QLineEdit then puts the
    // cursor behind it: with position 3 selected the cursor is at 4, but the caret meant here is
    // 3.
    return hasSelectedText() ? selectionStart() : cursorPosition();
}

// Selects the single character at Position as an overwrite caret. At the end of the text there is
// nothing to select, so a plain cursor is set.
void TsohoCustomEdit::selectAtCaret(int Position)
{
    const int length = int(text().size());
    if (Position >= length) {
        setCursorPosition(length);
        return;
    }
    setSelection(std::max(0, Position), 1);
}

// Moves a caret that stands on a literal to the nearest placeholder in the wanted direction, or in
// the other one if none is left there. In "__:__" position 2 goes to 1 backwards and to 3
// forwards. On a placeholder nothing happens and the selection survives.
void TsohoCustomEdit::stepOverLiteral(bool Backwards)
{
    const int length = int(text().size());
    int position = caret();
    if (!IsMaskLiteral(position))
        return;
    int back = position;
    while (back >= 0 && IsMaskLiteral(back))
        --back;
    int forward = position;
    while (forward < length && IsMaskLiteral(forward))
        ++forward;
    position = (Backwards && back >= 0) || forward >= length ? std::max(back, 0) : forward;
    setCursorPosition(position);
}

// Expects a selection. The replacement has the same length and keeps the literals, so the mask
// stays aligned: selecting "2:3" in "12:34" gives "1_:_4".
void TsohoCustomEdit::blankSelection()
{
    const int start = selectionStart();
    const QString selected = selectedText();
    QString blanked = selected;
    for (int i = 0; i < blanked.size(); ++i)
        if (!IsMaskLiteral(start + i))
            blanked[i] = m_blankChar;
    if (blanked != selected)
        insert(blanked);
    setCursorPosition(start);
}

void TsohoCustomEdit::typeMasked(QChar Ch)
{
    const int length = int(text().size());
    if (length == 0)
        return;
    // Behind the last character the caret is pulled back onto it, as a masked text cannot grow.
    int position = std::min(caret(), length - 1);
    while (position < length && IsMaskLiteral(position))
        ++position;
    if (position >= length || !maskAllows(position, Ch))
        return;
    // Overwrite typing: the character at the caret is replaced.
    setSelection(position, 1);
    insert(QString(Ch));
    m_movedBack = false;
}

bool TsohoCustomEdit::maskedKeyDown(QKeyEvent *Event)
{
    const int key = Event->key();
    const bool typing = Event->text().size() == 1 && Event->text().at(0).isPrint();
    // Keys that change the text first blank a selection of several characters; keys that only
    // move the caret leave it.
    if ((typing || key == Qt::Key_Backspace || key == Qt::Key_Delete) && selectedText().size() >= 2)
        blankSelection();
    const int length = int(text().size());
    // Read after the blanking above, so it is the start of a former selection.
    const int position = caret();
    const auto blankAt = [this, length](int At) {
        if (At >= 0 && At < length && !IsMaskLiteral(At) && text().at(At) != m_blankChar) {
            setSelection(At, 1);
            insert(QString(m_blankChar));
        }
    };
    switch (key) {
    case Qt::Key_Backspace:
        // Backspace clears the character under the caret, not the one before it, and then moves
        // left. In "12:34" with the caret on the 3 the text becomes "12:_4" and the caret passes
        // the colon to position 1.
        blankAt(position);
        m_movedBack = true;
        selectAtCaret(std::max(0, position - 1));
        stepOverLiteral(true);
        return true;
    case Qt::Key_Delete:
        blankAt(position);
        selectAtCaret(position);
        return true;
    case Qt::Key_Left: {
        int target = position - 1;
        while (target > 0 && IsMaskLiteral(target))
            --target;
        // Remembered for keyReleaseEvent, which uses it to choose the side on which to leave a
        // literal. With "(00)" the caret can stop on the opening bracket here and is moved to
        // position 1 on release.
        m_movedBack = true;
        selectAtCaret(std::max(0, target));
        return true;
    }
    case Qt::Key_Right: {
        int target = position + 1;
        while (target < length && IsMaskLiteral(target))
            ++target;
        m_movedBack = false;
        // Trailing literals can end the search at the length; the caret then rests on the last
        // character until the key release takes it back to a placeholder.
        selectAtCaret(std::min(target, std::max(0, length - 1)));
        return true;
    }
    default:
        // The key is not used up here; a character goes on to filtering and typeMasked with the
        // caret already off a literal.
        stepOverLiteral(false);
        return false;
    }
}

// ---- Keys ----

bool TsohoCustomEdit::filterChar(QChar &Ch) const
{
    if (m_directEnter)
        return false;
    // Translation comes before the digit check, so the limit applies to the resulting character. A
    // character whose place in FromChars lies beyond the end of ToChars stays as it is.
    const qsizetype at = m_fromChars.indexOf(Ch);
    if (at >= 0 && at < m_toChars.size())
        Ch = m_toChars.at(at);
    if (m_valueKind == vkFloat && m_floatDigits > 0 && isAsciiDigit(Ch)) {
        const QString t = text();
        const qsizetype point = t.indexOf(DecimalSeparator());
        // Counts the digits behind the separator: "12.34" has 5 characters with the point at 2, so
        // 5 - 2 - 1 = 2, and a limit of 2 refuses another digit.
        if (point >= 0 && t.size() - point - 1 >= m_floatDigits)
            return false;
    }
    return true;
}

void TsohoCustomEdit::keyPressEvent(QKeyEvent *Event)
{
    // The keypad flag is left out on purpose of the comparison, so keypad digits and the keypad's
    // Enter count as keys without modifiers.
    const auto modifiers = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int key = Event->key();

    if (m_useMask) {
        // Clipboard and word keys would change the mask's length: pasted text is typed into
        // it, cut text is blanked, whole words are not deleted.
        if (Event->matches(QKeySequence::Paste)) {
            for (QChar ch : QGuiApplication::clipboard()->text()) {
                if (filterChar(ch)) {
                    typeMasked(ch);
                    selectAtCaret(caret());
                }
            }
            return;
        }
        if (Event->matches(QKeySequence::Cut)) {
            // The copy must come first, since blanking destroys the selected text.
            copy();
            if (hasSelectedText())
                blankSelection();
            return;
        }
        if (Event->matches(QKeySequence::DeleteStartOfWord) || Event->matches(QKeySequence::DeleteEndOfWord) ||
            Event->matches(QKeySequence::DeleteCompleteLine))
            return;
        if (modifiers == Qt::NoModifier && maskedKeyDown(Event))
            return;
    }

    const QString typed = Event->text();
    const bool character =
        typed.size() == 1 && typed.at(0).isPrint() && !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    if (character) {
        QChar ch = typed.at(0);
        if (!filterChar(ch))
            return;
        // Masked characters never reach the base class, whose plain insertion would not respect
        // the literals.
        if (m_useMask) {
            typeMasked(ch);
            return;
        }
        if (ch != typed.at(0)) {
            // The text of a key event is fixed when it is built, so a translated character needs a
            // new event.
            QKeyEvent translated(Event->type(), key, Event->modifiers(), QString(ch), Event->isAutoRepeat());
            TsohoFlatEdit::keyPressEvent(&translated);
            return;
        }
        TsohoFlatEdit::keyPressEvent(Event);
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && !MultiLine() &&
        modifiers == Qt::NoModifier) {
        // Dialog keys: the form's default and cancel buttons take them; Escape undoes first.
        if (key == Qt::Key_Escape)
            Undo();
        Event->ignore();
        return;
    }
    // Backspace is not a printable character and so bypasses filterChar; DirectEnter has to stop
    // it here.
    if (key == Qt::Key_Backspace && modifiers == Qt::NoModifier && m_directEnter)
        return;
    TsohoFlatEdit::keyPressEvent(Event);
}

// Restores the one-character caret after each key in a masked edit, since typing and Backspace
// leave only a plain cursor.
void TsohoCustomEdit::keyReleaseEvent(QKeyEvent *Event)
{
    TsohoFlatEdit::keyReleaseEvent(Event);
    if (!m_useMask)
        return;
    const auto modifiers = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // A key released while Shift is held may have extended a selection, which must not collapse.
    if (modifiers == Qt::ShiftModifier && Event->key() != Qt::Key_Shift)
        return;
    stepOverLiteral(m_movedBack);
    int position = caret();
    // After typing into the last position of "__:__" the cursor is at 5; it returns to 4 so that a
    // character can be selected.
    if (maxLength() > 0 && position >= maxLength())
        position = maxLength() - 1;
    // Releasing Shift itself selects nothing, so a range marked with it stays if it starts on a
    // placeholder.
    if (Event->key() != Qt::Key_Shift)
        selectAtCaret(position);
}
