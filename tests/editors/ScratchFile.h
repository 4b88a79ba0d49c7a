#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Writes the bytes into a file of the test run's scratch folder; its path.
inline QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(tidewell::test::ScratchDir()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}
