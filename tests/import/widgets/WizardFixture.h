#pragma once

// What the import wizard's tests share: a wizard on screen over an open in-memory table, with
// the clicks and typing that lead it through its steps.
#include "import/widgets/ImportF.h"
#include "platform/classes/Application.h"
#include "platform/db/DbMemDataSet.h"
#include "shell/RegControls.h"

#include "../ReaderFixtures.h"
#include "tests/kit/ErrorBoxCapture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <initializer_list>
#include <optional>

struct TWizardFieldDef {
    const char *Name;
    DbFieldType Type;
    int Size = 0;
};

// Shows what the error box would in Errors.
struct TImportWizardFixture {
    explicit TImportWizardFixture(std::initializer_list<TWizardFieldDef> Fields)
    {
        for (const TWizardFieldDef &f : Fields)
            Data.AddFieldDef(QLatin1String(f.Name), f.Type, f.Size);
        Data.Open();
        W.SetDataSet(&Data);
        W.show();
        errorBox.emplace(Errors);
    }
    ~TImportWizardFixture() { errorBox.reset(); }

    QString Write(const QString &Name, const QByteArray &Bytes)
    {
        const QString path = Dir.filePath(Name);
        tidewell::test::WriteBytes(path, Bytes);
        return path;
    }
    void Next() { QTest::mouseClick(W.buNext, Qt::LeftButton); }
    void Back() { QTest::mouseClick(W.buBack, Qt::LeftButton); }
    void Choose(QRadioButton *Button) { QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2)); }
    void TypeFile(const QString &Name)
    {
        W.edImportFile->clear();
        QTest::keyClicks(W.edImportFile, Name);
    }
    static QStringList Items(const QTreeWidget *List, int Column = 0)
    {
        QStringList items;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            items << List->topLevelItem(i)->text(Column);
        return items;
    }

    QTemporaryDir Dir;
    DbMemDataSet Data;
    TfmImportWizard W;
    QStringList Errors;
    std::optional<kitfixtures::ErrorBoxCapture> errorBox;
};

// Replaces the text of an edit by typing, as a user does.
inline void RetypeEdit(QLineEdit *Edit, const QString &Text)
{
    Edit->setFocus();
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
}
