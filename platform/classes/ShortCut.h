#pragma once

#include <QKeySequence>
#include <QString>

// Keyboard shortcuts as the class library stores them: a 16-bit code whose low byte is the
// virtual key and whose high bits are the modifiers. Tools, plugins and bars keep these codes in
// the registry and turn them into Qt key sequences when they bind a command.
using TShortCut = quint16;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

// Virtual keys with a name of their own; letters and digits are their upper-case characters.
inline constexpr quint8 VK_BACK = 0x08;
inline constexpr quint8 VK_TAB = 0x09;
inline constexpr quint8 VK_RETURN = 0x0D;
inline constexpr quint8 VK_ESCAPE = 0x1B;
inline constexpr quint8 VK_SPACE = 0x20;
inline constexpr quint8 VK_PRIOR = 0x21;
inline constexpr quint8 VK_NEXT = 0x22;
inline constexpr quint8 VK_END = 0x23;
inline constexpr quint8 VK_HOME = 0x24;
inline constexpr quint8 VK_LEFT = 0x25;
inline constexpr quint8 VK_UP = 0x26;
inline constexpr quint8 VK_RIGHT = 0x27;
inline constexpr quint8 VK_DOWN = 0x28;
inline constexpr quint8 VK_INSERT = 0x2D;
inline constexpr quint8 VK_DELETE = 0x2E;
inline constexpr quint8 VK_F1 = 0x70;
inline constexpr quint8 VK_F24 = 0x87;

TShortCut ShortCut(quint8 Key, TShortCut Modifiers);

// "Shift+", "Ctrl+" and "Alt+" in this order, then the key's name ("F5", "A", "Del", "PgUp");
// an empty text for 0 or a key without a name.
QString ShortCutToText(TShortCut ShortCut);
// The inverse: modifiers in any order and letter case, then one key name; 0 for a text that is
// not a shortcut (surrounding blanks are ignored).
TShortCut TextToShortCut(const QString &Text);

// The Qt key sequence of a shortcut (empty for 0 or a key Qt has no code for), and the shortcut
// of a sequence's first key (0 when it has a key or modifier without a code here).
QKeySequence ShortCutToKeySequence(TShortCut ShortCut);
TShortCut KeySequenceToShortCut(const QKeySequence &Sequence);
