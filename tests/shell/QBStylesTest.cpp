/*
 * Checks that the colours and styles of the query builder's look repaint the right part of the
 * builder when they are written. A recording owner stands in for the builder: the palette and
 * style objects call it from their setters, and each test reads and empties its log after a write.
 * The first test covers single writes, writes while the owner refuses repainting, and objects
 * without an owner. The second covers Assign, which goes through the same setters and therefore
 * repaints as well, and which rejects an object of another class.
 */
#include "shell/QBStyles.h"

#include <QStringList>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

namespace {

// A query builder stand-in that records what it is asked to repaint.
struct RecordingBuilder : TQBLookOwner {
    bool canRepaint = true;
    QStringList log;
    bool CanRepaintLook() const override { return canRepaint; }
    void RepaintCriteriaPanels() override { log << QStringLiteral("criteria"); }
    void RepaintWorkArea() override { log << QStringLiteral("work area"); }
    // Returns the log and leaves it empty, so each check sees only the repaints since the one
    // before.
    QStringList take() { return std::exchange(log, {}); }
};

TEST(QBStyles, WritersRepaintWhatUsesTheValue)
{
    RecordingBuilder builder;
    TQBPalette palette(&builder);
    // The order matters: "same value again" expects no repaint only because the case before it has
    // already stored clRed.
    const struct {
        const char *what;
        std::function<void()> write;
        QStringList expected;
    } cases[] = {
        {"ActiveCondition", [&] { palette.SetActiveCondition(clRed); }, {"criteria"}},
        {"same value again", [&] { palette.SetActiveCondition(clRed); }, {}},
        {"ConditionText", [&] { palette.SetConditionText(clRed); }, {"criteria"}},
        {"ConditionItemText", [&] { palette.SetConditionItemText(clRed); }, {"criteria"}},
        {"the unpublished colour", [&] { palette.SetAltConditionItemText(clBlue); }, {}},
        {"ProcClient", [&] { palette.SetProcClient(clRed); }, {"work area"}},
        {"TableClient", [&] { palette.SetTableClient(clRed); }, {"work area"}},
        {"ItemText", [&] { palette.SetItemText(clRed); }, {"work area"}},
        {"SelectedItemText", [&] { palette.SetSelectedItemText(clRed); }, {"work area"}},
        {"ActiveCaption", [&] { palette.SetActiveCaption(clRed); }, {"work area"}},
        {"InactiveCaption", [&] { palette.SetInactiveCaption(clRed); }, {"work area"}},
    };
    for (const auto &c : cases) {
        c.write();
        EXPECT_EQ(builder.take(), c.expected) << c.what;
    }

    TQBStyle style(&builder);
    style.SetButtonStyle(qbs3DLook);
    style.ObjectStyle()->SetBorderKind(qbkSunken);
    style.ObjectStyle()->SetFlat(false);
    style.ObjectStyle()->SetFlatButtons(false);
    // One entry for each of the four writes: the button style repaints the criteria, and the three
    // object style settings repaint the work area each.
    EXPECT_EQ(builder.take(), (QStringList{"criteria", "work area", "work area", "work area"}));

    // While the builder loads or is designed the values are only stored.
    builder.canRepaint = false;
    // Both writes change the stored value, so the empty log comes from canRepaint and not from the
    // check for an equal value.
    palette.SetItemText(clGreen);
    style.SetButtonStyle(qbsRaise);
    EXPECT_EQ(palette.ItemText(), clGreen);
    EXPECT_EQ(style.ButtonStyle(), qbsRaise);
    EXPECT_TRUE(builder.take().isEmpty());

    // The settings' copies have no builder.
    TQBPalette settingsPalette;
    // Without an owner the setter must store the colour and skip the repaint instead of calling
    // through a null pointer.
    settingsPalette.SetItemText(clGreen);
    EXPECT_EQ(settingsPalette.ItemText(), clGreen);
}

TEST(QBStyles, AssignCopiesThroughTheWriters)
{
    TQBPalette source;
    // Each colour is 0x010101 times its place in the copied array below, so a swapped or forgotten
    // property shows up as a wrong value. ProcClient, for example, is eighth: at i = 7 the loop
    // expects 0x080808.
    source.SetActiveCondition(0x010101);
    source.SetConditionText(0x020202);
    source.SetAltConditionItemText(0x030303);
    source.SetConditionItemText(0x040404);
    source.SetTableClient(0x050505);
    source.SetItemText(0x060606);
    source.SetSelectedItemText(0x070707);
    source.SetProcClient(0x080808);
    source.SetActiveCaption(0x090909);
    source.SetInactiveCaption(0x0A0A0A);

    RecordingBuilder builder;
    TQBPalette palette(&builder);
    palette.Assign(&source);
    const TColor copied[] = {palette.ActiveCondition(),   palette.ConditionText(),  palette.AltConditionItemText(),
                             palette.ConditionItemText(), palette.TableClient(),    palette.ItemText(),
                             palette.SelectedItemText(),  palette.ProcClient(),     palette.ActiveCaption(),
                             palette.InactiveCaption()};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(copied[i], TColor(0x010101 * (i + 1))) << i;
    // Ten colours change but only nine repaints follow, because AltConditionItemText repaints
    // nothing: three for the criteria, six for the work area.
    EXPECT_EQ(builder.take(), (QStringList{"criteria", "criteria", "criteria", "work area", "work area", "work area",
                                           "work area", "work area", "work area"}));
    EXPECT_EQ(palette.LookOwner(), &builder) << "the owner stays";

    TQBStyle style(&builder);
    TQBStyle other;
    other.SetButtonStyle(qbsRaise);
    other.ObjectStyle()->SetBorderKind(qbkEtched);
    style.Assign(&other);
    EXPECT_EQ(style.ButtonStyle(), qbsRaise);
    EXPECT_EQ(style.ObjectStyle()->BorderKind(), qbkEtched);
    EXPECT_TRUE(style.ObjectStyle()->Flat());
    // The criteria entry is for the button style. One work area entry is for the border kind, the
    // other for writing the object style as a whole, which the next step shows alone. The flat
    // settings are equal on both sides and add nothing.
    EXPECT_EQ(builder.take(), (QStringList{"criteria", "work area", "work area"}));
    style.SetObjectStyle(style.ObjectStyle());
    EXPECT_EQ(builder.take(), QStringList{"work area"}) << "writing its own object style only repaints";

    TQBScriptFormat format;
    format.KeywordsFormat = qfmLowerCase;
    format.FunctionsFormat = qfmFirstUpper;
    format.AlwaysBracketConditions = false;
    TQBScriptFormat copy;
    copy.Assign(&format);
    EXPECT_EQ(copy.KeywordsFormat, qfmLowerCase);
    EXPECT_EQ(copy.FunctionsFormat, qfmFirstUpper);
    EXPECT_FALSE(copy.AlwaysBracketConditions);

    // Each call passes an object of a class the target cannot copy from, and this must throw
    // instead of copying nothing unnoticed.
    EXPECT_THROW(palette.Assign(&style), Exception);
    EXPECT_THROW(style.Assign(style.ObjectStyle()), Exception);
    EXPECT_THROW(style.ObjectStyle()->Assign(&format), Exception);
    EXPECT_THROW(format.Assign(&palette), Exception);
}

} // namespace
