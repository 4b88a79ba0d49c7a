// The keyboard templates dialog: the name rule, add, rename, delete and switch through the list
// (also after a header sort), the expansion stored without trailing breaks, the enabling of the
// commands and the case choice kept however the dialog closes.
#include "kit/SohoEdit.h"
#include "platform/bars/ActionList.h"
#include "platform/classes/RadioGroup.h"
#include "shell/OkCancelFr.h"
#include "sql/KeyTemplateF.h"
#include "sql/MySQLMemo.h"
#include "tests/kit/ModalDriver.h"
#include "tests/shell/ShellFixtures.h"
#include "tests/sql/MemoFixtures.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

using modaldriver::ModalAnswerer;
using modaldriver::OnNextModal;

namespace {

class KeyTemplateDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : {"SEL", "UPD", "INS"}) {
            TKeyTemplate *t = scope.settings.KeyTemplates.Add();
            t->Name = QLatin1String(name);
            t->Active = true;
            t->Value = QStringLiteral("value of ") + QLatin1String(name);
        }
        dialog.reset(CreateForm<TfmKeyTemplate>());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < dialog->tlTemplates->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = dialog->tlTemplates->topLevelItem(i);
            out << row->text(0) + QLatin1Char(' ') + row->text(1);
        }
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        const TKeyTemplates &t = scope.settings.KeyTemplates;
        for (int i = 0; i < t.Count(); ++i)
            out << t.Items(i)->Name;
        return out;
    }
    QString focusedName() const
    {
        const QTreeWidgetItem *row = dialog->tlTemplates->currentItem();
        return row ? row->text(1) : QString();
    }
    TKeyTemplate *named(const char *Name) const
    {
        const int at = scope.settings.KeyTemplates.FindByName(QLatin1String(Name));
        return at < 0 ? nullptr : scope.settings.KeyTemplates.Items(at);
    }

    shellfixtures::SettingsScope scope;
    std::unique_ptr<TfmKeyTemplate> dialog;
};

} // namespace

TEST_F(KeyTemplateDialog, OpensOnTheFirstRowWithItsExpansion)
{
    EXPECT_EQ(rows(), (QStringList{"Y SEL", "Y UPD", "Y INS"}));
    EXPECT_EQ(focusedName(), QStringLiteral("SEL"));
    EXPECT_EQ(dialog->smmExpansion->text(), QStringLiteral("value of SEL"));
    EXPECT_EQ(dialog->aDelTemplate->text(), QStringLiteral("Delete Template"));
    memofixtures::SaveShot(dialog->grab().toImage(), QStringLiteral("key-templates.png"));
}

TEST_F(KeyTemplateDialog, AddThroughTheInputBoxAndTheNameRule)
{
    // " select " is stored trimmed and in upper case, active, with an empty expansion.
    OnNextModal<QDialog>([](QDialog *box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Add Keyboard Template"));
        auto *edit = box->findChild<TsohoEdit *>(QStringLiteral("Edit"));
        ASSERT_TRUE(edit);
        edit->setText(QStringLiteral(" select "));
        memofixtures::AnswerBox(QStringLiteral("OK"))(box);
    });
    EXPECT_TRUE(dialog->aAddTemplate->Execute());
    EXPECT_EQ(names(), (QStringList{"SEL", "UPD", "INS", "SELECT"}));
    EXPECT_EQ(focusedName(), QStringLiteral("SELECT"));
    EXPECT_TRUE(named("SELECT")->Active);
    EXPECT_TRUE(dialog->smmExpansion->text().isEmpty());

    // "Sel" exists as SEL: that row is focused and the message shown; nothing is added.
    {
        int shown = 0;
        ModalAnswerer<QDialog> box([&](QDialog *b) {
            ++shown;
            memofixtures::AnswerBox(QStringLiteral("OK"), QStringLiteral("Template with the same name already exists!"))(b);
        });
        EXPECT_FALSE(dialog->AddTemplate(QStringLiteral("Sel")));
        EXPECT_EQ(shown, 1);
    }
    EXPECT_EQ(focusedName(), QStringLiteral("SEL"));
    EXPECT_EQ(names().size(), 4);
    // A blank name is ignored without a word.
    EXPECT_FALSE(dialog->AddTemplate(QStringLiteral("   ")));
    EXPECT_EQ(names().size(), 4);
}

// The Part's edge cases on an existing list.
TEST_F(KeyTemplateDialog, RenameSwitchAndDeleteAfterASort)
{
    // Sorted by name (descending after a second click): the rows no longer follow the collection.
    QHeaderView *header = dialog->tlTemplates->header();
    const QPoint onName(header->sectionViewportPosition(1) + 10, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);
    ASSERT_EQ(rows(), (QStringList{"Y INS", "Y SEL", "Y UPD"}));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, onName);
    ASSERT_EQ(rows(), (QStringList{"Y UPD", "Y SEL", "Y INS"}));

    // Renaming the second row renames SEL, not the collection's second template.
    dialog->tlTemplates->setCurrentItem(dialog->tlTemplates->topLevelItem(1));
    EXPECT_TRUE(dialog->RenameTemplate(QStringLiteral(" sql ")));
    EXPECT_EQ(names(), (QStringList{"SQL", "UPD", "INS"}));
    EXPECT_EQ(rows(), (QStringList{"Y UPD", "Y SQL", "Y INS"}));
    EXPECT_EQ(named("SQL")->Value, QStringLiteral("value of SEL"));
    // The unchanged name counts as existing: only the message.
    {
        ModalAnswerer<QDialog> box(memofixtures::AnswerBox(QStringLiteral("OK")));
        EXPECT_FALSE(dialog->RenameTemplate(QStringLiteral("sql")));
        EXPECT_EQ(box.Count, 1);
    }

    // Switching the last row off switches INS.
    QTreeWidgetItem *last = dialog->tlTemplates->topLevelItem(2);
    last->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(last->text(0), QStringLiteral("N"));
    EXPECT_FALSE(named("INS")->Active);
    EXPECT_TRUE(named("UPD")->Active);

    // An expansion of two lines followed by two empty lines is stored without the breaks.
    dialog->tlTemplates->setCurrentItem(dialog->tlTemplates->topLevelItem(0));
    dialog->smmExpansion->setText(QStringLiteral("UPDATE t\nSET a = 1\n\n\n"));
    EXPECT_EQ(named("UPD")->Value, QStringLiteral("UPDATE t\nSET a = 1"));

    // Deleting the last of three rows (after Yes) focuses the new last row.
    dialog->tlTemplates->setCurrentItem(last);
    {
        ModalAnswerer<QDialog> box(memofixtures::AnswerBox(QStringLiteral("Yes"), QStringLiteral("Remove template \"INS\"?")));
        EXPECT_TRUE(dialog->DeleteTemplate());
    }
    EXPECT_EQ(names(), (QStringList{"SQL", "UPD"}));
    EXPECT_EQ(focusedName(), QStringLiteral("SQL"));
    EXPECT_EQ(dialog->smmExpansion->text(), QStringLiteral("value of SEL"));
    // No keeps it.
    {
        ModalAnswerer<QDialog> box(memofixtures::AnswerBox(QStringLiteral("No")));
        EXPECT_FALSE(dialog->DeleteTemplate());
    }
    EXPECT_EQ(names().size(), 2);
}

TEST_F(KeyTemplateDialog, CommandsFollowFocus)
{
    dialog->tlTemplates->setFocus();
    dialog->alMain->UpdateActions();
    EXPECT_TRUE(dialog->aDelTemplate->isEnabled());
    EXPECT_FALSE(dialog->aExitFromEdit->isEnabled());
    EXPECT_FALSE(dialog->laExpansion->font().bold());

    dialog->smmExpansion->setFocus();
    QApplication::processEvents();
    dialog->alMain->UpdateActions();
    EXPECT_FALSE(dialog->aDelTemplate->isEnabled());
    EXPECT_TRUE(dialog->aExitFromEdit->isEnabled());
    EXPECT_TRUE(dialog->laExpansion->font().bold());
    // The buttons put their macro at the caret.
    dialog->smmExpansion->setText(QString());
    dialog->buAuthor->click();
    EXPECT_EQ(named("SEL")->Value, QStringLiteral("#Author"));

    // Escape leaves the editor for the Close button; the dialog stays.
    QTest::keyClick(dialog->smmExpansion, Qt::Key_Escape);
    EXPECT_TRUE(dialog->frmClose->buOK->hasFocus());
    EXPECT_TRUE(dialog->isVisible());
}

// The case choice is kept when the dialog closes, by its Close button or by Escape.
TEST(KeyTemplateCase, StoredHoweverTheDialogCloses)
{
    shellfixtures::SettingsScope scope;
    const std::pair<int, bool> closes[] = {{2, true}, {3, false}};
    for (const auto &[choice, byButton] : closes) {
        OnNextModal<TfmKeyTemplate>([choice = choice, byButton = byButton](TfmKeyTemplate *d) {
            d->rgCase->SetItemIndex(choice);
            if (byButton)
                d->frmClose->buOK->click();
            else
                QTest::keyClick(d->tlTemplates, Qt::Key_Escape);
        });
        ShowKeyTemplates();
        EXPECT_EQ(scope.settings.GetTemplateCase(), choice) << byButton;
    }
}
