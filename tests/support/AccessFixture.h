#pragma once

#include "TestSourceDir.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QString>

namespace tidewell::test {

// An Access database of five tables (Fruit, Fruit Salad, Veggie Salad, Muffin/Bread, Dried) that
// scripts/install-deps fetches into build-fixtures/. Without it the calling test fails.
inline QString FruitMdb()
{
    const QString path = QStringLiteral(TIDEWELL_SOURCE_DIR "/build-fixtures/access/fruit.mdb");
    if (!QFileInfo::exists(path))
        ADD_FAILURE() << path.toStdString() << " is missing: scripts/install-deps fetches it";
    return path;
}

} // namespace tidewell::test
