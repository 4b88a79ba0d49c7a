// The localization editor: sections in, sections out, and the forms it translates again.
#include "kit/SohoMessageDlg.h"
#include "platform/bars/ActionList.h"
#include "platform/bars/Bars.h"
#include "platform/classes/Application.h"
#include "shell/BaseF.h"
#include "shell/FormLocalizeF.h"
#include "tests/shell/FormFixtures.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace formfixtures;
using shellfixtures::AnswerDialogs;
using shellfixtures::SettingsScope;

namespace {

// Runs the localization editor against a temporary language file and watches three places: the
// memo, the file on disk and an open form. A form's object name picks its section, and the lines
// in it name a component and property. Saving writes the section and translates the open form
// again, while saving on close only writes. Each test sets up settings, then the language, then
// the forms, so the forms are destroyed while the language source still exists.
const QByteArray kLanguage = "[General Settings]\r\n"
                             "LanguageName=\"Test\"\r\n"
                             "[fmSample]\r\n"
                             "laTitle.Caption=\"Titel\"\r\n"
                             "[fmOther]\r\n"
                             "laTitle.Caption=\"Andere\"\r\n";

class SampleForm : public TBaseForm
{
public:
    SampleForm()
    {
        // The object name ties the form to [fmSample], and the label's name below matches the
        // laTitle part of the key. Changing either leaves the text untranslated.
        setObjectName(QStringLiteral("fmSample"));
        setWindowTitle(QStringLiteral("Sample"));
        title = new QLabel(QStringLiteral("Title"), this);
        title->setObjectName(QStringLiteral("laTitle"));
    }
    QLabel *title;
};

QPlainTextEdit *memoEdit(TfmFormLocalize *editor)
{
    return qobject_cast<QPlainTextEdit *>(editor->Memo()->Widget());
}

// Replaces the memo's text as typing does.
void typeText(TfmFormLocalize *editor, const QString &text)
{
    // Selecting and inserting counts as an edit and marks the document modified. QPlainTextEdit's
    // setPlainText would clear that mark, and the tests need it for Save and for the closing
    // question.
    memoEdit(editor)->selectAll();
    memoEdit(editor)->insertPlainText(text);
}

// Answers a message box by position: 1 is Yes, 2 is No and 3 is Cancel. Other positions would
// index outside the list of names.
void clickButton(QDialog *dialog, int position)
{
    const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
    QStringList captions;
    for (QAbstractButton *b : buttons)
        captions << b->text();
    const QString wanted = QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")}[position - 1];
    // Captions may contain an ampersand for the access key, so it is removed before comparing; a
    // button "&Yes" matches "Yes".
    for (QAbstractButton *b : buttons)
        if (b->text().remove(QLatin1Char('&')) == wanted) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << wanted.toStdString() << " among " << captions.join(QLatin1Char(',')).toStdString();
}

TEST(FormLocalizer, OpenShowsTheSectionAndSaveTranslatesTheOpenFormAgain)
{
    SettingsScope scope;
    ActiveLanguage language(kLanguage, scope);
    std::unique_ptr<SampleForm> form(CreateForm<SampleForm>());
    form->show();
    EXPECT_EQ(form->title->text(), QStringLiteral("Titel")) << "the form is made in its language";

    std::unique_ptr<TfmFormLocalize> editor(CreateForm<TfmFormLocalize>());
    EXPECT_EQ(HelpContextOf(editor.get()), 1090);
    ASSERT_TRUE(editor->OpenSection(QStringLiteral("fmSample")));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Localization Editor - [fmSample]"));
    // The memo shows the value without the quotes that surround it in the file; saving puts them
    // back.
    EXPECT_EQ(editor->Memo()->Lines(), QStringList{QStringLiteral("laTitle.Caption=Titel")});
    EXPECT_FALSE(editor->Memo()->Modified());
    // Brings the action's state up to date by hand, since no idle pass runs between opening the
    // section and the check.
    editor->aSave()->Update();
    EXPECT_FALSE(editor->aSave()->isEnabled()) << "nothing to save";
    ASSERT_TRUE(editor->BarManager()->BarByName(QStringLiteral("ToolBar")));

    // Three kinds of line: a component's property, a line without an equals sign, which is dropped
    // on save, and a property without a component, which applies to the form itself and so changes
    // its window title.
    typeText(editor.get(), QStringLiteral("laTitle.Caption=Neuer Titel\nno name here\nCaption=Probe"));
    EXPECT_TRUE(editor->aSave()->isEnabled());
    editor->aSave()->trigger();
    EXPECT_FALSE(editor->Memo()->Modified());
    EXPECT_EQ(form->title->text(), QStringLiteral("Neuer Titel")) << "Save translates the open form at once";
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Probe"));
    const QString file = language.read();
    EXPECT_TRUE(file.contains(QStringLiteral("laTitle.Caption=\"Neuer Titel\""))) << file.toStdString();
    EXPECT_FALSE(file.contains(QStringLiteral("no name here")));
    EXPECT_TRUE(file.contains(QStringLiteral("[fmOther]"))) << "other sections stay";
}

TEST(FormLocalizer, UnsavedChangesAreAskedForOnCloseAndOnAnotherSection)
{
    SettingsScope scope;
    ActiveLanguage language(kLanguage, scope);
    std::unique_ptr<SampleForm> form(CreateForm<SampleForm>());
    form->show();
    std::unique_ptr<TfmFormLocalize> editor(CreateForm<TfmFormLocalize>());
    editor->OpenSection(QStringLiteral("fmSample"));

    // Cancel on another section keeps the open one and the edit.
    typeText(editor.get(), QStringLiteral("laTitle.Caption=Eins"));
    // A false result tells the caller that the section was not changed.
    EXPECT_FALSE(AnswerMessages({[](QDialog *d) { clickButton(d, 3); }},
                               [&] { return editor->OpenSection(QStringLiteral("fmOther")); }));
    EXPECT_EQ(editor->SectionName(), QStringLiteral("fmSample"));
    EXPECT_TRUE(editor->Memo()->Modified());

    // No drops the edit.
    EXPECT_TRUE(AnswerMessages({[](QDialog *d) { clickButton(d, 2); }},
                              [&] { return editor->OpenSection(QStringLiteral("fmOther")); }));
    EXPECT_EQ(editor->Memo()->Lines(), QStringList{QStringLiteral("laTitle.Caption=Andere")});
    EXPECT_FALSE(language.read().contains(QStringLiteral("Eins")));

    // Closing: Cancel keeps the editor open; Yes writes without translating the form again.
    editor->OpenSection(QStringLiteral("fmSample"));
    typeText(editor.get(), QStringLiteral("laTitle.Caption=Zwei"));
    // The two answers serve two closes. The first close runs once ShowModal's loop has started and
    // is cancelled; 50 ms later the editor is checked to be still visible and closed again, this
    // time with Yes. Only message boxes use up a step, so the modal editor itself takes none.
    const int result = AnswerMessages(
        {[](QDialog *d) { clickButton(d, 3); }, [](QDialog *d) { clickButton(d, 1); }}, [&] {
            QTimer::singleShot(0, [&] {
                editor->close();
                QTimer::singleShot(50, [&] {
                    EXPECT_TRUE(editor->isVisible()) << "Cancel keeps it open";
                    editor->close();
                });
            });
            return editor->ShowModal();
        });
    // Yes answers only the question about saving; the editor, closed without a button of its own,
    // still reports mrCancel.
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(language.read().contains(QStringLiteral("laTitle.Caption=\"Zwei\""))) << "Yes wrote the section";
    EXPECT_EQ(form->title->text(), QStringLiteral("Titel")) << "closing does not translate the form again";
    // Translating the form explicitly picks up the saved text, which shows that the new value was
    // available and had just not been applied.
    RelocalizeForm(form.get());
    EXPECT_EQ(form->title->text(), QStringLiteral("Zwei"));
}

TEST(FormLocalizer, LocalizeCommandOpensTheEditorOnTheFormsSection)
{
    SettingsScope scope;
    ActiveLanguage language(kLanguage, scope);
    std::unique_ptr<SampleForm> form(CreateForm<SampleForm>());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QString seen;
    // AnswerDialogs is used here because the editor is not a message box, and AnswerMessages would
    // pass over it. The title is read before closing, and an unedited memo lets it close without a
    // question.
    AnswerDialogs({[&seen](QDialog *d) {
                      seen = d->windowTitle();
                      d->close();
                  }},
                  [&] {
                      ShowFormLocalizer(form.get());
                      return 0;
                  });
    EXPECT_EQ(seen, QStringLiteral("Localization Editor - [fmSample]"));
    // A null form has to return without opening a dialog; no answer is queued for one here.
    ShowFormLocalizer(nullptr);
}

} // namespace
