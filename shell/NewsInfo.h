#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// The news file "news.inf": name=value lines, sorted without regard to case before use. A name
// beginning with "item" is a headline; "subitem" N "-" ... is a sub-item of headline N (0-based;
// past the last headline it joins the last one). A value is Caption "|" URL "|" ImageIndex.
// The file is data only: captions and URLs are plain text and nothing in it runs.

struct TNewsItem {
    QString Caption;
    QString Url;
    int ImageIndex = 0;
    QList<TNewsItem> Children;
};

// Splits a value: no "|": all caption; one: caption only (no URL, image 0); two: caption, URL and
// the image index; three or more: caption and URL, image 0. False when the image index is no
// decimal number of 32 bits: the line is skipped.
bool ParseNewsValue(const QString &Value, QString &Caption, QString &URL, int &ImageIndex);

// The headlines of the file's lines, in the order of the sorted lines. Lines that name nothing,
// sub-items before any headline or with a negative or malformed number, and values with a
// malformed image index are skipped.
QList<TNewsItem> ReadNewsItems(const QStringList &Lines);
// The lines of a file's bytes (UTF-8; CR LF, LF or CR end a line).
QStringList NewsLines(const QByteArray &Data);

// "news.inf" in the user's data folder, where downloads go.
QString NewsFileName();
// The copy shipped beside the program, read while the user has none of their own.
QString ShippedNewsFileName();
// The user's file when it exists, else the shipped one.
QString NewsFileToRead();

// Where the news is downloaded from: a fixed HTTPS address.
QUrl NewsUrl();
// Tests point the download at their own server; an empty URL goes back to the fixed one. This is
// no user setting.
void SetNewsUrlForTests(const QUrl &Url);

// Only an absolute http or https address opens; any other scheme, a path or a program name not.
bool IsOpenableNewsUrl(const QString &Url);
// Opens such an address with the desktop's browser; False (nothing opened) for any other text.
bool OpenNewsUrl(const QString &Url);
