/*
 * Pins down the conversions between a TShortCut code, its text and a QKeySequence. A code is a
 * virtual key number with modifier flags or-ed in, and zero means no shortcut, matching an empty
 * text and an empty sequence. The text cases go from text to code, on to the canonical text and
 * back again.
 */
#include "platform/classes/ShortCut.h"

#include <gtest/gtest.h>

namespace {

// The canonical text may differ from the input in order, case and spacing: "shift+ctrl+f5" comes
// back as "Shift+Ctrl+F5".
struct TextCase {
    const char *text;
    TShortCut expected;
    const char *canonical; // ShortCutToText of the result
};

TEST(ShortCut, TextToShortCutReadsModifiersInAnyOrderAndCase)
{
    const TextCase cases[] = {
        {"Ctrl+Shift+F5", TShortCut(scCtrl | scShift | 0x74), "Shift+Ctrl+F5"},
        {"shift+ctrl+f5", TShortCut(scCtrl | scShift | 0x74), "Shift+Ctrl+F5"},
        {"Alt+X", TShortCut(scAlt | 'X'), "Alt+X"},
        {"ctrl+a", TShortCut(scCtrl | 'A'), "Ctrl+A"},
        {"  Ctrl+Del ", TShortCut(scCtrl | VK_DELETE), "Ctrl+Del"},
        {"F24", TShortCut(VK_F24), "F24"},
        {"PgUp", TShortCut(VK_PRIOR), "PgUp"},
        {"Shift+Ins", TShortCut(scShift | VK_INSERT), "Shift+Ins"},
        {"Ctrl+9", TShortCut(scCtrl | '9'), "Ctrl+9"},
        {"Ctrl+,", TShortCut(scCtrl | 0xBC), "Ctrl+,"},
        {"Alt+Ctrl+Shift+Enter", TShortCut(scAlt | scCtrl | scShift | VK_RETURN), "Shift+Ctrl+Alt+Enter"},
    };
    for (const TextCase &c : cases) {
        const TShortCut sc = TextToShortCut(QString::fromLatin1(c.text));
        EXPECT_EQ(sc, c.expected) << c.text;
        EXPECT_EQ(ShortCutToText(sc), QString::fromLatin1(c.canonical)) << c.text;
        // The canonical text must itself parse to the same code, or a shortcut saved as text would
        // change when it is loaded.
        EXPECT_EQ(TextToShortCut(ShortCutToText(sc)), sc) << c.text;
    }
}

TEST(ShortCut, TextsThatAreNoShortCutGiveZero)
{
    // Function keys run from F1 to F24 without leading zeros, a modifier needs a key after it, and
    // only a plus sign separates the parts.
    for (const char *text : {"", "Ctrl+", "Ctrl+Shift", "F0", "F25", "F01", "Foo", "Ctrl+Foo", "Ctrl-A", "AB", "Ctrl++"})
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(text)), 0) << text;
    EXPECT_EQ(ShortCutToText(0), QString());
    EXPECT_EQ(ShortCutToText(TShortCut(scCtrl | 0x07)), QString()) << "a key without a name";
}

TEST(ShortCut, KeySequencesBothWays)
{
    const TShortCut ctrlShiftF5 = TextToShortCut(QStringLiteral("Ctrl+Shift+F5"));
    EXPECT_EQ(ShortCutToKeySequence(ctrlShiftF5), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5));
    EXPECT_EQ(ShortCutToKeySequence(TShortCut(scAlt | VK_DOWN)), QKeySequence(Qt::ALT | Qt::Key_Down));
    EXPECT_EQ(ShortCutToKeySequence(TShortCut('Q')), QKeySequence(Qt::Key_Q));
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());

    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5)), ctrlShiftF5);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)), TShortCut(scCtrl | 0xDB));
    // The keypad's Enter shares the code of Return, so the way back from a code cannot tell the
    // two apart.
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::Key_Enter)), TShortCut(VK_RETURN));
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::META | Qt::Key_A)), 0) << "no code for the Meta key";
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence(Qt::Key_VolumeUp)), 0);
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence()), 0);
}

} // namespace
