/*
 * Converts keyboard shortcuts between a packed number (virtual key in the low byte, modifier bits
 * beside it), text such as "Ctrl+F5", and Qt key sequences. The public functions split off the
 * modifiers and leave the key to the helpers, which try letters and digits, then function keys,
 * then one shared table. A key that no helper knows makes the whole result empty or 0, whatever
 * its modifiers.
 */
#include "platform/classes/ShortCut.h"

#include <QKeyCombination>

namespace {

// One row serves both directions of both translations, so a key added to the table is known to
// text and to Qt alike.
struct KeyName {
    quint8 vk;
    const char *name;
    Qt::Key qt;
};

// Keys whose name is not their character; punctuation keys of a US keyboard go by their character.
constexpr KeyName kNamedKeys[] = {
    {VK_BACK, "BkSp", Qt::Key_Backspace}, {VK_TAB, "Tab", Qt::Key_Tab},
    {VK_RETURN, "Enter", Qt::Key_Return}, {VK_ESCAPE, "Esc", Qt::Key_Escape},
    {VK_SPACE, "Space", Qt::Key_Space},   {VK_PRIOR, "PgUp", Qt::Key_PageUp},
    {VK_NEXT, "PgDn", Qt::Key_PageDown},  {VK_END, "End", Qt::Key_End},
    {VK_HOME, "Home", Qt::Key_Home},      {VK_LEFT, "Left", Qt::Key_Left},
    {VK_UP, "Up", Qt::Key_Up},            {VK_RIGHT, "Right", Qt::Key_Right},
    {VK_DOWN, "Down", Qt::Key_Down},      {VK_INSERT, "Ins", Qt::Key_Insert},
    {VK_DELETE, "Del", Qt::Key_Delete},   {0xBA, ";", Qt::Key_Semicolon},
    {0xBB, "=", Qt::Key_Equal},           {0xBC, ",", Qt::Key_Comma},
    {0xBD, "-", Qt::Key_Minus},           {0xBE, ".", Qt::Key_Period},
    {0xBF, "/", Qt::Key_Slash},           {0xC0, "`", Qt::Key_QuoteLeft},
    {0xDB, "[", Qt::Key_BracketLeft},     {0xDC, "\\", Qt::Key_Backslash},
    {0xDD, "]", Qt::Key_BracketRight},    {0xDE, "'", Qt::Key_Apostrophe},
};

struct ModifierName {
    TShortCut bit;
    QLatin1String text;
};

// The order here is the order in written text: Shift+Ctrl+A, not Ctrl+Shift+A. Reading accepts
// either.
const ModifierName kModifiers[] = {
    {scShift, QLatin1String("Shift+")},
    {scCtrl, QLatin1String("Ctrl+")},
    {scAlt, QLatin1String("Alt+")},
};

// Only capitals count, as virtual keys of letters are their upper-case characters; text must be
// converted to upper case first.
bool isLetterOrDigit(quint8 vk)
{
    return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z');
}

QString keyName(quint8 vk)
{
    if (isLetterOrDigit(vk))
        return QString(QChar(vk));
    // The function keys are consecutive: VK_F1 + 4 gives "F5".
    if (vk >= VK_F1 && vk <= VK_F24)
        return QStringLiteral("F%1").arg(vk - VK_F1 + 1);
    for (const KeyName &k : kNamedKeys) {
        if (k.vk == vk)
            return QString::fromLatin1(k.name);
    }
    return QString();
}

// The virtual key named by Text (any letter case), or 0.
quint8 keyFromName(const QString &text)
{
    if (text.size() == 1) {
        const QChar c = text.at(0).toUpper();
        // The range test must precede the narrowing to a byte: U+0141 would otherwise be cut to
        // 0x41 and pass for "A".
        if (c.unicode() < 0x80 && isLetterOrDigit(quint8(c.unicode())))
            return quint8(c.unicode());
    }
    if (text.size() >= 2 && text.at(0).toUpper() == QLatin1Char('F')) {
        bool ok = false;
        const int n = text.mid(1).toInt(&ok);
        // toInt alone would also take "F+5" and "F05"; the tests on the second character refuse
        // both, and the range stops at F24.
        if (ok && n >= 1 && n <= VK_F24 - VK_F1 + 1 && text.at(1) != QLatin1Char('0') && text.at(1).isDigit())
            return quint8(VK_F1 + n - 1);
    }
    for (const KeyName &k : kNamedKeys) {
        if (text.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.vk;
    }
    return 0;
}

Qt::Key qtKey(quint8 vk)
{
    if (isLetterOrDigit(vk))
        return Qt::Key(vk); // Qt's codes of letters and digits are their characters too
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key(Qt::Key_F1 + (vk - VK_F1));
    for (const KeyName &k : kNamedKeys) {
        if (k.vk == vk)
            return k.qt;
    }
    return Qt::Key_unknown;
}

quint8 vkFromQt(Qt::Key key)
{
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return quint8(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return quint8(VK_F1 + (key - Qt::Key_F1));
    // Qt tells the keypad's Enter from Return and reports Shift+Tab as Backtab. Neither is in the
    // table, so they are folded here into the plain keys; converted back they come out as Return
    // and Tab.
    if (key == Qt::Key_Enter)
        return VK_RETURN;
    if (key == Qt::Key_Backtab)
        return VK_TAB;
    for (const KeyName &k : kNamedKeys) {
        if (k.qt == key)
            return k.vk;
    }
    return 0;
}

} // namespace

TShortCut ShortCut(quint8 Key, TShortCut Modifiers)
{
    // The mask keeps stray bits in Modifiers from altering the key byte.
    return TShortCut(Key | (Modifiers & (scShift | scCtrl | scAlt)));
}

QString ShortCutToText(TShortCut ShortCut)
{
    const QString name = keyName(quint8(ShortCut & 0xFF));
    if (name.isEmpty())
        return QString();
    QString text;
    for (const ModifierName &m : kModifiers) {
        if (ShortCut & m.bit)
            text += m.text;
    }
    return text + name;
}

TShortCut TextToShortCut(const QString &Text)
{
    QString rest = Text.trimmed();
    TShortCut modifiers = 0;
    // Passes repeat until one strips nothing, so prefixes may come in any order: "Alt+Ctrl+A"
    // loses "Alt+" in the first pass and "Ctrl+" in the second.
    for (bool found = true; found;) {
        found = false;
        for (const ModifierName &m : kModifiers) {
            // A prefix with nothing after it stays in place, so "Ctrl+" alone is looked up as a
            // key name, fails and gives 0.
            if (rest.startsWith(m.text, Qt::CaseInsensitive) && rest.size() > m.text.size()) {
                modifiers |= m.bit;
                rest = rest.mid(m.text.size());
                found = true;
            }
        }
    }
    const quint8 vk = keyFromName(rest);
    return vk ? TShortCut(vk | modifiers) : TShortCut(0);
}

QKeySequence ShortCutToKeySequence(TShortCut ShortCut)
{
    const Qt::Key key = qtKey(quint8(ShortCut & 0xFF));
    if (key == Qt::Key_unknown)
        return QKeySequence();
    Qt::KeyboardModifiers modifiers;
    if (ShortCut & scShift)
        modifiers |= Qt::ShiftModifier;
    if (ShortCut & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (ShortCut & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

TShortCut KeySequenceToShortCut(const QKeySequence &Sequence)
{
    if (Sequence.isEmpty())
        return 0;
    // Only the first combination of a sequence of several is converted.
    const QKeyCombination combination = Sequence[0];
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    // Other modifiers, such as Meta, have no bit in the stored form, so the shortcut is refused
    // rather than changed into a different one. The keypad flag is let through and dropped.
    if (modifiers & ~(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier))
        return 0;
    const quint8 vk = vkFromQt(combination.key());
    if (!vk)
        return 0;
    TShortCut result = vk;
    if (modifiers & Qt::ShiftModifier)
        result |= scShift;
    if (modifiers & Qt::ControlModifier)
        result |= scCtrl;
    if (modifiers & Qt::AltModifier)
        result |= scAlt;
    return result;
}
