#pragma once

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/kit/ModalDriver.h"

// Writes the bytes into a file of the test run's scratch folder; its path.
inline QString WriteFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(tidewell::test::ScratchDir()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

// A picture of a window, to look at it: into the scratch folder, and into $TIDEWELL_SHOTS_DIR when
// that is set.
inline void SaveShot(QWidget *Window, const QString &Name)
{
    const QImage image = Window->grab().toImage();
    image.save(QDir(tidewell::test::ScratchDir()).filePath(Name));
    if (!qEnvironmentVariableIsEmpty("TIDEWELL_SHOTS_DIR"))
        image.save(qEnvironmentVariable("TIDEWELL_SHOTS_DIR") + QLatin1Char('/') + Name);
}

// Answers the next report preview by printing it, as its print command does, into the PDF file
// Pdf, and closing it.
inline void PrintNextPreviewTo(const QString &Pdf)
{
    QFile::remove(Pdf);
    modaldriver::OnNextModal<QPrintPreviewDialog>([Pdf](QPrintPreviewDialog *dialog) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Pdf);
        emit dialog->paintRequested(&printer);
        dialog->reject();
    });
}

// The text of a PDF file as pdftotext lays it out.
inline QString PdfLayoutText(const QString &Pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), Pdf, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput());
}
