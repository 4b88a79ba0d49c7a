// The import wizard opened on a table without a key (the data view of a keyless table offers its
// Import Data command): it says so on its first page and offers only the modes that add rows.
#include "import/Zorbin2.h"
#include "import/widgets/MyImportF.h"
#include "platform/classes/RadioGroup.h"
#include "platform/db/DbQueryDataSet.h"
#include "tests/platform/DbFixture.h"

#include <QLabel>
#include <QRadioButton>

namespace {

// The session is built on the address of the base fixture's connection; the base part is
// constructed first and destroyed last, so the pointer holds for the session's whole life.
class ImportTableKeyNote : public DbFixture
{
protected:
    DbSession session{&connection};
};

} // namespace

TEST_F(ImportTableKeyNote, AKeylessTableSaysSoAndTurnsOffTheModesThatNeedAKey)
{
    db.exec(QStringLiteral("CREATE TABLE keyless (a INT, b VARCHAR(10)) ENGINE=InnoDB"));
    // A unique key over a nullable column admits several NULL rows in MySQL, so it can't single
    // out a row and counts as no key here.
    db.exec(QStringLiteral("CREATE TABLE nullable_unique (a INT NULL, UNIQUE KEY (a)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("CREATE TABLE keyed (id INT PRIMARY KEY, b VARCHAR(10)) ENGINE=InnoDB"));
    const struct {
        const char *table;
        bool keyless;
    } cases[] = {{"keyless", true}, {"nullable_unique", true}, {"keyed", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        DbQueryDataSet query(&session);
        query.SetSQL(QStringLiteral("SELECT * FROM %1 LIMIT 0, 1000;").arg(QLatin1String(c.table)));
        query.Open();
        // Declared after the query, so it is destroyed before the data set it points to.
        TfmMyImportWizard wizard;
        wizard.SetDataSet(&query);
        wizard.SetTableName(QLatin1String(c.table));
        // isVisible() is false for a child of a window that isn't shown, so the note can be
        // checked only after this.
        wizard.show();
        EXPECT_EQ(wizard.laTableKeyNote->isVisible(), c.keyless);
        if (c.keyless)
            EXPECT_EQ(wizard.laTableKeyNote->text(),
                      QStringLiteral("Table %1 has no primary key, nor a unique key of NOT NULL columns: the import modes "
                                     "Update, Update or Insert, Delete and Delete or Insert, which change the rows they "
                                     "find by such a key, are off. Insert All and Insert New add rows.")
                          .arg(QLatin1String(c.table)));
        // Button indexes are the mode values themselves. A keyless table keeps those up to
        // zimInsertNew enabled, a keyed one keeps them all.
        for (int mode = zimInsertAll; mode <= zimDeleteOrInsert; ++mode)
            EXPECT_EQ(wizard.rgImportMode->Button(mode)->isEnabled(), !c.keyless || mode <= zimInsertNew) << mode;
        query.Close();
    }
}
