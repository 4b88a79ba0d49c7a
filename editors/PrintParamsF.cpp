/*
 * Shows a fixed-size dialog in which the user picks the parts of an object's report and then
 * prints, previews or designs it. The constructor stores the object name, kind and database and
 * builds the controls. Each of the three actions passes these on with a flag set read from the
 * check boxes at that moment, so a changed box counts from the next click.
 */
#include "editors/PrintParamsF.h"

#include "editors/FastRep.h"
#include "kit/SohoBtns.h"
#include "platform/classes/RunCommand.h"

#include <QCheckBox>
#include <QPushButton>

TfmPrintParams::TfmPrintParams(const QString &ObjectName, TMyDatabase *Database, int Kind, QWidget *Owner)
    : TfmDialog(Owner), m_objectName(ObjectName), m_database(Database), m_kind(Kind)
{
    setObjectName(QStringLiteral("fmPrintParams"));
    setWindowTitle(QStringLiteral("Printing options"));
    // The absolute positions below rely on this size: the buttons end at x = 172 + 80 = 252 and
    // the last one at y = 98 + 24 = 122, which leaves 10 pixels on both sides.
    setFixedSize(262, 132);

    const auto box = [this](const char *name, const QString &caption, int x, int y) {
        auto *b = new QCheckBox(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, 110, 20);
        // Every part starts selected, so an untouched dialog asks for the full report.
        b->setChecked(true);
        return b;
    };
    cbFields = box("cbFields", QStringLiteral("&Fields"), 16, 12);
    cbDescription = box("cbDescription", QStringLiteral("Descr&iption"), 16, 36);
    cbIndices = box("cbIndices", QStringLiteral("Indices"), 16, 60);
    cbDDL = box("cbDDL", QStringLiteral("DD&L"), 16, 84);

    const auto button = [this](const char *name, const QString &caption, int y) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(172, y, 80, 24);
        return b;
    };
    buPrint = button("buPrint", QStringLiteral("&Print"), 8);
    buPreview = button("buPreview", QStringLiteral("Pre&view"), 38);
    buDesign = button("buDesign", QStringLiteral("&Design"), 68);
    buCancel = button("buCancel", QStringLiteral("Cancel"), 98);
    // An auto-default button takes Enter while it has the focus; with this off, Enter stays with
    // Print.
    buPreview->setAutoDefault(false);
    buDesign->setAutoDefault(false);
    buCancel->setAutoDefault(false);
    SetDefaultButton(buPrint);
    SetButtonResult(buCancel, mrCancel);
    SetCancelButton(buCancel);
    KeepOwnCaption();

    connect(buPrint, &QPushButton::clicked, this, [this] { RunCommand([this] { buPrintClick(); }); });
    connect(buPreview, &QPushButton::clicked, this, &TfmPrintParams::buPreviewClick);
    connect(buDesign, &QPushButton::clicked, this, &TfmPrintParams::buDesignClick);
}

// Each checked box adds its bit: Fields and DDL alone give psfFields | psfDDL, and no checked box
// gives 0.
quint8 TfmPrintParams::Flags() const
{
    quint8 flags = 0;
    if (cbFields->isChecked())
        flags |= psfFields;
    if (cbIndices->isChecked())
        flags |= psfIndices;
    if (cbDescription->isChecked())
        flags |= psfDescription;
    if (cbDDL->isChecked())
        flags |= psfDDL;
    return flags;
}

void TfmPrintParams::buPrintClick()
{
    PrintObjectReport(m_objectName, m_kind, Flags(), m_database);
}

void TfmPrintParams::buPreviewClick()
{
    PreviewObjectReport(m_objectName, m_kind, Flags(), m_database);
}

void TfmPrintParams::buDesignClick()
{
    DesignObjectReport(m_objectName, m_kind, Flags(), m_database);
}

void ShowPrintParams(const QString &ObjectName, TMyDatabase *Database)
{
    // The dialog lives on the stack, so it and its child controls are gone when this function
    // returns.
    TfmPrintParams form(ObjectName, Database, 2);
    form.ShowModal();
}
