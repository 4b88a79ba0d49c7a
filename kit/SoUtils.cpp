/*
 * Gives the kit its desktop services: file masks and folders, opening files and running programs,
 * file-type registration, waiting, the screen cursor, and small helpers for widgets and signals.
 * The shell calls report through ErrorText, which is empty on success, and turn their codes into
 * text with ShellErrorText. Registration writes the same association twice, as registry keys and
 * as the XDG files a Linux desktop reads, using a small key-file editor that works on lists of
 * lines. The cursor functions share Qt's override cursor and one saved-cursor list. The folder
 * helpers return paths that end in a delimiter, so callers can append a name directly.
 */
#include "kit/SoUtils.h"
#include "kit/KitTexts.h"
#include "platform/classes/Classes.h"
#include "platform/classes/FontFit.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMetaMethod>
#include <QMimeDatabase>
#include <QPalette>
#include <QPixmap>
#include <QProcess>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QXmlStreamWriter>

// ---- Files and folders ----

namespace {

bool hasWildcards(const QString &name)
{
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

// The names in Mask's folder that match its last part, in the order the file system gives them.
QStringList findEntries(const QString &Mask, QDir::Filters filters, bool firstOnly)
{
    // "/tmp/a*.txt" splits into "/tmp/" and "a*.txt". Without a delimiter the index is -1, so the
    // whole mask becomes the pattern, searched in the current directory.
    const qsizetype slash = Mask.lastIndexOf(PathDelim);
    const QString folder = slash < 0 ? QStringLiteral(".") : Mask.left(slash + 1);
    QString pattern = Mask.mid(slash + 1);
    if (pattern.isEmpty())
        return {};
    // "*.*" means every name, also one without a dot; '[' is a plain character in a file mask.
    if (pattern == QLatin1String("*.*"))
        pattern = QStringLiteral("*");
    // A bracket would open a character set in Qt's wildcards. "a[1].txt" becomes "a[[]1].txt",
    // which matches just that name.
    pattern.replace(QLatin1Char('['), QLatin1String("[[]"));

    QStringList names;
    // CaseSensitive is part of the filter, so "*.TXT" does not find "a.txt".
    QDirIterator it(folder, QStringList{pattern}, filters | QDir::CaseSensitive);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
        if (firstOnly)
            break;
    }
    return names;
}

} // namespace

bool IsExistingFile(const QString &Path)
{
    if (Path.isEmpty())
        return false;
    // Only the last part of the path is treated as a mask; a '*' in the folder part stays literal.
    // One matching file is enough, so the search stops at the first.
    if (hasWildcards(Path.mid(Path.lastIndexOf(PathDelim) + 1)))
        return !findEntries(Path, QDir::Files | QDir::Hidden | QDir::System, true).isEmpty();
    const QFileInfo info(Path);
    // Tested with !isDir() instead of isFile(), so devices and pipes count as existing files too.
    return info.exists() && !info.isDir();
}

bool FolderExists(const QString &Dir)
{
    if (Dir.isEmpty())
        return false;
    QString dir = Dir;
    if (dir.endsWith(PathDelim))
        dir.chop(1);
    // The root "/" has just lost its only character and is put back here.
    if (dir.isEmpty())
        dir = PathDelim;
    // A folder that can be listed reports at least its own "." entry.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System);
    return it.hasNext();
}

void ListFiles(TStrings &List, const QString &Mask, int Attr)
{
    // Plain files are listed whatever Attr says; its bits only add further kinds. With faDirectory
    // the names can include "." and "..", since the filter does not exclude them.
    QDir::Filters filters = QDir::Files;
    if (Attr & faDirectory)
        filters |= QDir::Dirs;
    if (Attr & faHidden)
        filters |= QDir::Hidden;
    if (Attr & faSysFile)
        filters |= QDir::System;
    const QStringList names = findEntries(Mask, filters, false);
    // Without a match List keeps its old content, so callers can't read an unchanged list as a
    // result.
    if (names.isEmpty())
        return;
    List.Clear();
    for (const QString &name : names)
        List.Add(name);
}

QString ExtractFileNameNoExt(const QString &Path)
{
    const QString name = Path.mid(Path.lastIndexOf(PathDelim) + 1);
    // Only the last extension goes: "a.tar.gz" gives "a.tar". A name such as ".profile" gives an
    // empty string, because its only dot comes first.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString AddTrailingBackslash(const QString &S)
{
    // An empty string stays empty; a delimiter added to it would turn "no folder" into the root.
    return S.isEmpty() || S.endsWith(PathDelim) ? S : S + PathDelim;
}

QString GetAppFolder()
{
    QString folder;
    // applicationDirPath() needs an application object. Before one exists, the current directory
    // stands in for the program's folder.
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    if (folder.isEmpty())
        folder = QDir::currentPath();
    return AddTrailingBackslash(folder);
}

QString GetTempFolder()
{
    // Qt falls back to /tmp when the environment names no temporary folder.
    return AddTrailingBackslash(QDir::tempPath());
}

// ---- Shell ----

QString ShellErrorText(int Code)
{
    // Codes without a case of their own, such as 1, 7 or 9, get the text for an unknown error.
    switch (Code) {
    case 0: return KitString(KitText::ShellNoMemory);
    case 2: return KitString(KitText::ShellFileNotFound);
    case 3: return KitString(KitText::ShellDirectoryNotFound);
    case 4: return KitString(KitText::ShellTooManyOpenFiles);
    case 5: return KitString(KitText::ShellProtectionError);
    case 6: return KitString(KitText::ShellSeparateDataSegments);
    case 8: return KitString(KitText::ShellNoMemoryToRun);
    case 10: return KitString(KitText::ShellWrongSystemVersion);
    case 11: return KitString(KitText::ShellCorruptedFile);
    case 12: return KitString(KitText::ShellNotAProgramFile);
    case 13: return KitString(KitText::ShellOldProgramFormat);
    case 14: return KitString(KitText::ShellUnknownFileType);
    case 15: return KitString(KitText::ShellObsoleteFileType);
    case 16: return KitString(KitText::ShellRepeatedRun);
    case 19: return KitString(KitText::ShellPackedFile);
    case 20: return KitString(KitText::ShellLibraryCorrupted);
    case 21: return KitString(KitText::ShellNeed32Bits);
    default: return KitString(KitText::ShellUnknownError);
    }
}

QStringList SplitShellParams(const QString &Params)
{
    QStringList args;
    QString arg;
    // started tells an empty argument from a mere gap: a "" b gives three arguments, the middle
    // one empty, while extra blanks between words add none.
    bool quoted = false, started = false;
    const qsizetype n = Params.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Params.at(i);
        if (c == QLatin1Char('\\')) {
            // Backslashes are literal unless a quote follows: then each pair is one backslash
            // and an odd one makes the quote literal.
            qsizetype run = 0;
            while (i + run < n && Params.at(i + run) == QLatin1Char('\\'))
                ++run;
            const bool beforeQuote = i + run < n && Params.at(i + run) == QLatin1Char('"');
            // Three backslashes before a quote give one backslash and a literal quote; two give
            // one backslash, and the quote then opens or closes quoting.
            arg.append(QString(beforeQuote ? run / 2 : run, QLatin1Char('\\')));
            // Leaves i on the last backslash of the run, so that the loop's own increment moves to
            // the character after it. A literal quote is stepped over separately below.
            i += run - 1;
            if (beforeQuote && run % 2 == 1) {
                arg.append(QLatin1Char('"'));
                ++i;
            }
            started = true;
        } else if (c == QLatin1Char('"')) {
            // Inside quotes a doubled quote is one literal quote and quoting goes on: "a""b" gives
            // a"b.
            if (quoted && i + 1 < n && Params.at(i + 1) == QLatin1Char('"')) {
                arg.append(QLatin1Char('"'));
                ++i;
            } else {
                // Quotes may open and close within a word, and blanks between them belong to it:
                // ab"c d"e is the single argument abc de.
                quoted = !quoted;
            }
            started = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !quoted) {
            if (started)
                args << arg;
            arg.clear();
            started = false;
        } else {
            arg.append(c);
            started = true;
        }
    }
    // The last argument has no blank after it to close it. An unclosed quote simply runs to the
    // end of the text, blanks included.
    if (started)
        args << arg;
    return args;
}

namespace {

// "scheme:..." with a scheme of two letters or more (so that "C:" is no address).
bool isAddress(const QString &name)
{
    // Strict mode rejects malformed text instead of repairing it into some URL.
    const QUrl url(name, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1;
}

// Waits for the started process on an event loop that ends with it. When the application quits
// first, the program is left running and its process object goes when it ends.
void waitForExit(QProcess *process, int *ExitCode)
{
    // Takes over the process object: it is deleted below, or left to delete itself once the
    // program ends.
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Checked after connecting: a process that has already ended sends no further finished
        // signal, and the loop would not be ended by it.
        if (process->state() != QProcess::NotRunning)
            loop.exec();
    } else {
        // Without an application object the call simply blocks, with no time limit.
        process->waitForFinished(-1);
    }
    // Still running here means that something other than the process ended the loop. ExitCode is
    // not touched on this path and keeps the -1 the caller stored.
    if (process->state() != QProcess::NotRunning) {
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return;
    }
    // A crashed program has no meaningful exit code and reports -1.
    if (ExitCode)
        *ExitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
}

} // namespace

namespace {
// The error code of a name that names nothing.
int missingCode(const QFileInfo &info)
{
    // For a missing "/a/b.txt" the folder "/a" decides: if it exists the file is what is missing,
    // otherwise the directory is.
    return info.absoluteDir().exists() ? seFileNotFound : seDirectoryNotFound;
}
} // namespace

void ShellExecuteFile(const QString &FileName, const QString &Params, int ShowCmd, bool Wait,
                      QString &ErrorText, int *ExitCode)
{
    Q_UNUSED(Params);
    Q_UNUSED(ShowCmd);
    Q_UNUSED(Wait);
    ErrorText.clear();
    // openUrl() gives back no process and no exit code, so -1 is the only value this function
    // stores.
    if (ExitCode)
        *ExitCode = -1;
    QUrl url;
    const QFileInfo info(FileName);
    if (FileName.isEmpty()) {
        ErrorText = ShellErrorText(seFileNotFound);
        return;
    }
    // An existing file wins over an address of the same spelling. If neither fits, url stays
    // invalid and the last test is skipped, so the error set here is kept.
    if (info.exists())
        url = QUrl::fromLocalFile(info.absoluteFilePath());
    else if (isAddress(FileName))
        url = QUrl(FileName, QUrl::StrictMode);
    else
        ErrorText = ShellErrorText(missingCode(info));
    if (url.isValid() && !QDesktopServices::openUrl(url))
        ErrorText = ShellErrorText(seNoAssociation);
}

void ShellRunProgram(const QString &Program, const QString &Params, bool Wait, QString &ErrorText, int *ExitCode,
                     const QString &WorkDir)
{
    ErrorText.clear();
    if (ExitCode)
        *ExitCode = -1;
    const auto fail = [&ErrorText](int code) { ErrorText = ShellErrorText(code); };

    if (Program.isEmpty())
        return fail(seFileNotFound);
    const QFileInfo info(Program);
    QString program;
    // A name without a folder is first looked for in the current directory and only then in PATH.
    // A directory, or a file without execute permission, ends the call with seBadFormat and no
    // search in PATH.
    if (info.exists()) {
        if (!info.isFile() || !info.isExecutable())
            return fail(seBadFormat);
        program = info.absoluteFilePath();
    } else if (!Program.contains(PathDelim)) {
        program = QStandardPaths::findExecutable(Program);
        if (program.isEmpty())
            return fail(seFileNotFound);
    } else {
        return fail(missingCode(info));
    }

    const QStringList args = SplitShellParams(Params);
    // A detached program is not followed further: ExitCode stays -1, and only a failed start is
    // reported.
    if (!Wait) {
        if (!QProcess::startDetached(program, args, WorkDir))
            fail(seBadFormat);
        return;
    }
    auto *process = new QProcess;
    process->setProgram(program);
    process->setArguments(args);
    // With no folder given, the program inherits the current directory of this process.
    if (!WorkDir.isEmpty())
        process->setWorkingDirectory(WorkDir);
    // The program writes where this one writes, as a program started from the desktop would.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->start();
    // start() returns before the outcome is known, so a failed launch shows only here. The process
    // object must be freed at this point, since waitForExit does not get to see it.
    if (!process->waitForStarted(-1)) {
        delete process;
        return fail(seBadFormat);
    }
    waitForExit(process, ExitCode);
}

// ---- File-type registration ----

namespace {

// A desktop file id or MIME subtype made of ProgID: letters, digits, '.', '-' and '_'.
QString xdgName(const QString &progId)
{
    // "My App.Doc" becomes "My-App.Doc". Letters outside ASCII are replaced as well, one dash for
    // each UTF-16 unit.
    QString name;
    for (QChar c : progId) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                           c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
        name.append(plain ? c : QLatin1Char('-'));
    }
    return name;
}

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

// The user's association lists, in the order the desktop reads them.
QStringList userMimeAppsLists()
{
    return {configHome() + QLatin1String("/mimeapps.list"),
            dataHome() + QLatin1String("/applications/mimeapps.list")};
}

bool writeFileAtomically(const QString &path, const QByteArray &data)
{
    // QSaveFile does not create missing folders, so the path must exist before it opens.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    // The data goes to a temporary file that replaces the target only in commit(). If an earlier
    // step fails, the old file stays as it was.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
}

QStringList readLines(const QString &path)
{
    QFile file(path);
    // A file that can't be opened reads as no lines, which lets callers treat a missing list like
    // an empty one. Text that ends in a line break yields an empty last line.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// Locates "key=" in "[section]" of a key file: the line of the key (-1 when absent) and the
// line after the section's last line (-1 when the section is absent).
struct KeyPlace {
    qsizetype line = -1;
    qsizetype sectionEnd = -1;
};

KeyPlace findKey(const QStringList &lines, const QString &section, const QString &key)
{
    KeyPlace place;
    bool inSection = false;
    const QString header = QLatin1Char('[') + section + QLatin1Char(']');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header ends the section, so equal keys in different sections are kept
            // apart.
            inSection = line == header;
            if (inSection)
                place.sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines do not move the end. For "[A]", "x=1", "", "[B]" the end of A is 2, so a new
        // key goes directly below x=1 and the blank line still separates the sections.
        if (!line.isEmpty())
            place.sectionEnd = i + 1;
        // An '=' at the start has no key before it and is ignored. When a key occurs more than
        // once, the last line wins.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed() == key)
            place.line = i;
    }
    return place;
}

QString keyValue(const QStringList &lines, const QString &section, const QString &key)
{
    const KeyPlace place = findKey(lines, section, key);
    // An absent key and a key with an empty value both come back as an empty string.
    if (place.line < 0)
        return QString();
    const QString &line = lines.at(place.line);
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

void setKeyValue(QStringList &lines, const QString &section, const QString &key, const QString &value)
{
    const QString entry = key + QLatin1Char('=') + value;
    const KeyPlace place = findKey(lines, section, key);
    // An existing line is replaced where it stands, a new key goes to the end of its section, and
    // a missing section is added at the end of the file after one blank line. Other entries keep
    // their text and order.
    if (place.line >= 0) {
        lines[place.line] = entry;
    } else if (place.sectionEnd >= 0) {
        lines.insert(place.sectionEnd, entry);
    } else {
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
}

const QString kDefaultApps = QStringLiteral("Default Applications");
const QString kAddedAssociations = QStringLiteral("Added Associations");

// True when one of the user's lists names a default application for the type or an alias.
bool hasDefaultApplication(const QMimeType &type)
{
    // Aliases are asked for too, since an association may have been stored under another name of
    // the same type.
    QStringList names = type.aliases();
    names.prepend(type.name());
    for (const QString &list : userMimeAppsLists()) {
        const QStringList lines = readLines(list);
        for (const QString &name : names)
            if (!keyValue(lines, kDefaultApps, name).isEmpty())
                return true;
    }
    return false;
}

// Makes desktopId the default application of the MIME type, and first among its handlers.
bool associate(const QString &mime, const QString &desktopId)
{
    const QString path = dataHome() + QLatin1String("/applications/mimeapps.list");
    QStringList lines = readLines(path);
    setKeyValue(lines, kDefaultApps, mime, desktopId + QLatin1Char(';'));
    // The new id goes first and its older mention is dropped, so registering again makes no
    // duplicates: "a.desktop;b.desktop;" with b registered becomes "b.desktop;a.desktop;".
    QStringList handlers{desktopId};
    for (const QString &id : keyValue(lines, kAddedAssociations, mime).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (id.trimmed() != desktopId)
            handlers << id.trimmed();
    setKeyValue(lines, kAddedAssociations, mime, handlers.join(QLatin1Char(';')) + QLatin1Char(';'));
    // The line break at the end of the file was read as an empty line. Dropping it keeps the file
    // from growing by one line with each registration.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return writeFileAtomically(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
}

// A value of a desktop entry: backslashes and line breaks escaped.
QString desktopValue(QString s)
{
    // Backslashes must come first, or those added by the later replacements would be doubled
    // again.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return s;
}

// One argument of an Exec line, quoted so that the desktop hands it over unchanged.
QString execArgument(QString s)
{
    // Again backslashes first. The path /opt/a$b becomes "/opt/a\$b", quotes included. A percent
    // sign is doubled because a single one begins a field code in an Exec line.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    s.replace(QLatin1Char('`'), QLatin1String("\\`"));
    s.replace(QLatin1Char('$'), QLatin1String("\\$"));
    s.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

bool writeDesktopEntry(const QString &path, const QString &exePath, const QString &description,
                       const QString &mime)
{
    QString text;
    text += QLatin1String("[Desktop Entry]\n");
    text += QLatin1String("Type=Application\n");
    text += QLatin1String("Name=") + desktopValue(description) + QLatin1Char('\n');
    // Two layers of escaping: the argument is quoted for the command line, then the whole value is
    // escaped as a string, which turns \$ into \\$. The reader undoes them in the reverse order.
    // %f is added after the quoting so that it remains a field code for the file to open.
    text += QLatin1String("Exec=") + desktopValue(execArgument(exePath) + QLatin1String(" %f")) + QLatin1Char('\n');
    text += QLatin1String("MimeType=") + mime + QLatin1String(";\n");
    // The entry serves the association; the program's menu entry is the installer's.
    text += QLatin1String("NoDisplay=true\n");
    text += QLatin1String("Terminal=false\n");
    return writeFileAtomically(path, text.toUtf8());
}

// Declares a MIME type for "*.ext" in the user's MIME database and rebuilds its cache.
bool writeMimePackage(const QString &mime, const QString &description, const QString &ext)
{
    const QString mimeDir = dataHome() + QLatin1String("/mime");
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("mime-info"));
    w.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    w.writeStartElement(QStringLiteral("mime-type"));
    w.writeAttribute(QStringLiteral("type"), mime);
    w.writeTextElement(QStringLiteral("comment"), description);
    // An empty element closes itself, yet its attributes must be written directly after it. The
    // two end calls below therefore close mime-type and mime-info.
    w.writeEmptyElement(QStringLiteral("glob"));
    w.writeAttribute(QStringLiteral("pattern"), QLatin1String("*.") + ext);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    // Only the subtype names the package: "application/x-foo" is written to x-foo.xml.
    const QString package = mimeDir + QLatin1String("/packages/") + xdgName(mime.section(QLatin1Char('/'), 1)) + QLatin1String(".xml");
    if (!writeFileAtomically(package, xml))
        return false;
    // Without the tool the package waits for the next rebuild of the database.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    // execute() blocks until the tool has ended. The tool takes the mime folder itself, not its
    // packages subfolder.
    return tool.isEmpty() || QProcess::execute(tool, {mimeDir}) == 0;
}

} // namespace

bool RegisterFileType(const QString &ExePath, const QString &ProgID, const QString &Description,
                      const QString &Ext, int IconIndex, bool Overwrite)
{
    // An empty name would address the root itself.
    if (ProgID.isEmpty() || Ext.isEmpty())
        return false;
    Registry reg(HKEY_CLASSES_ROOT);
    const QString extKey = QLatin1Char('.') + Ext;

    const QMimeDatabase mimeDb;
    // The file need not exist: matching goes by the extension alone, so any base name would do.
    const QMimeType known = mimeDb.mimeTypeForFile(QLatin1String("file.") + Ext, QMimeDatabase::MatchExtension);
    // The default type is what Qt returns for an extension it does not know, so it counts as
    // undeclared.
    const bool declared = known.isValid() && !known.isDefault();
    // A known extension keeps its type, so files already typed that way are covered. Otherwise
    // ProgID "MyApp.Doc" gives "application/x-myapp.doc".
    const QString mime = declared ? known.name() : QLatin1String("application/x-") + xdgName(ProgID).toLower();

    // Without Overwrite, an existing registry key or a user's default application is enough to
    // refuse. This is decided before the first write, so a refusal changes nothing.
    if (!Overwrite && (reg.keyExists(QLatin1Char('\\') + extKey) || (declared && hasDefaultApplication(known))))
        return false;

    const QString quotedExe = QLatin1Char('"') + ExePath + QLatin1Char('"');
    // The paths are quoted because they may contain blanks. The extension's key comes last and
    // points to ProgID, whose own keys are written before it.
    const QString keys[][2] = {
        {ProgID, Description},
        {ProgID + QLatin1String("\\DefaultIcon\\"), quotedExe + QLatin1Char(',') + QString::number(IconIndex)},
        {ProgID + QLatin1String("\\shell\\"), QStringLiteral("open")},
        {ProgID + QLatin1String("\\shell\\Open\\Command\\"), quotedExe + QLatin1String(" \"%1\"")},
        {extKey, ProgID},
    };
    bool ok = true;
    for (const auto &key : keys) {
        // A key that cannot be made is passed over, the others still written.
        if (!reg.openKey(QLatin1Char('\\') + key[0], true)) {
            ok = false;
            continue;
        }
        reg.writeString(QString(), key[1]);
        reg.closeKey();
    }

    const QString desktopId = xdgName(ProgID) + QLatin1String(".desktop");
    // The call stands left of && ok on purpose: with ok first, an earlier failure would skip the
    // remaining steps. This way each step is tried and the result is true only if all succeeded.
    if (!declared)
        ok = writeMimePackage(mime, Description, Ext) && ok;
    // Written before associate(), so that the list does not name an entry that has not been
    // written yet.
    ok = writeDesktopEntry(dataHome() + QLatin1String("/applications/") + desktopId, ExePath, Description, mime) && ok;
    ok = associate(mime, desktopId) && ok;
    return ok;
}

// ---- Timing and cursors ----

void WaitMilliseconds(unsigned Ms, bool ProcessMessages)
{
    // Without an application object there is no event loop to run, so the thread just sleeps.
    if (!ProcessMessages || !QCoreApplication::instance()) {
        QThread::msleep(Ms);
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QCoreApplication::processEvents();
    // Time spent on pending events counts as part of the wait: if they take 30 of 100 ms, the loop
    // runs for the remaining 70. Pending events are handled once even when Ms is 0.
    const qint64 left = qint64(Ms) - elapsed.elapsed();
    if (left <= 0)
        return;
    // The loop sleeps until an event comes or the time is up; quitting the application ends it too.
    QEventLoop loop;
    // The loop is the timer's context, so a timer still pending when the loop ends early has
    // nothing left to call.
    QTimer::singleShot(std::chrono::milliseconds(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

TCursor ScreenCursor()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor ? TCursor(cursor->shape()) : crDefault;
}

void SetScreenCursor(TCursor Cursor)
{
    // A value outside Qt's standard shapes means no override. Qt keeps override cursors on a
    // stack, so all of them must go before widgets show their own cursors again.
    if (Cursor < 0 || Cursor > Qt::LastCursor) {
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        return;
    }
    const QCursor cursor{Qt::CursorShape(Cursor)};
    // An existing override is changed in place. Pushing one on each call would pile up entries
    // that a single restore could not undo.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(cursor);
    else
        QGuiApplication::setOverrideCursor(cursor);
}

TsohoIntegerList &SavedCursors()
{
    // The list is handed out by reference: whoever changes the cursor adds the old value at the
    // end, and RestoreCursor takes it from there.
    static TsohoIntegerList stack;
    return stack;
}

void RestoreCursor()
{
    TsohoIntegerList &stack = SavedCursors();
    // More restores than saves are harmless to the list and end at the default cursor.
    if (stack.Count() == 0) {
        SetScreenCursor(crDefault);
        return;
    }
    const int top = stack.Count() - 1;
    SetScreenCursor(stack.Items(top));
    stack.Delete(top);
}

std::optional<QCursor> LoadCursorResource(const QString &Name)
{
    if (Name.isEmpty())
        return std::nullopt;
    const QImage image(QLatin1String(":/cursors/") + Name);
    if (image.isNull())
        return std::nullopt;
    bool okX = false, okY = false;
    const int x = image.text(QStringLiteral("HotSpotX")).toInt(&okX);
    const int y = image.text(QStringLiteral("HotSpotY")).toInt(&okY);
    // -1 tells Qt to place the hot spot at the image's centre. The flags are needed because 0 is a
    // valid coordinate and also what a failed toInt() returns.
    return QCursor(QPixmap::fromImage(image), okX ? x : -1, okY ? y : -1);
}

// ---- Control helpers ----

QRect ScreenAreaOf(const QWidget *Widget)
{
    const QScreen *screen = Widget && Widget->screen() ? Widget->screen() : QGuiApplication::primaryScreen();
    // geometry() is the whole screen, including space taken by panels. The fixed size serves when
    // no screen is present.
    return screen ? screen->geometry() : QRect(0, 0, 800, 600);
}

void CentreOnScreen(QWidget *Form)
{
    // Placed at the size it shows at: grown to its fonts first.
    FitToFont(Form);
    const QRect screen = ScreenAreaOf(Form);
    // The screen's origin matters with several monitors: on one that starts at x = 1920 and is
    // 1920 wide, a form 400 wide goes to 1920 + 960 - 200 = 2680.
    Form->move(screen.x() + screen.width() / 2 - Form->width() / 2,
               screen.y() + screen.height() / 2 - Form->height() / 2);
}

bool PlaceBelowControl(QWidget *Form, const QWidget *Anchor, bool KeepOnScreen)
{
    // An anchor without a parent is refused, and Form is then neither resized nor moved.
    if (!Anchor || !Anchor->parentWidget())
        return false;
    FitToFont(Form);
    // For an anchor 20 pixels high the form starts at row 21, which leaves one free row between
    // them.
    QPoint corner = Anchor->mapToGlobal(QPoint(0, Anchor->height() + 1));
    if (KeepOnScreen) {
        const QRect screen = ScreenAreaOf(Anchor);
        const QSize size = Form->frameGeometry().size();
        // On a screen 1920 wide starting at 0, a form 300 wide at x = 1700 would end at 2000, so
        // it moves to 1619. The frame size is used, so that window borders count too.
        if (corner.x() + size.width() > screen.x() + screen.width())
            corner.setX(screen.x() + screen.width() - size.width() - 1);
        if (corner.y() + size.height() > screen.y() + screen.height())
            corner.setY(screen.y() + screen.height() - size.height() - 1);
    }
    Form->move(corner);
    return true;
}

QColor ControlColor(const QWidget *Control)
{
    if (!Control)
        return QGuiApplication::palette().color(QPalette::Button);
    // backgroundRole() follows the widget's own setting or its parent's, so the colour is the one
    // meant for its background.
    return Control->palette().color(Control->backgroundRole());
}

QColor ParentColorOf(const QWidget *Control)
{
    // Without a parent the control's own colour is used, and a null control ends at the
    // application's button colour.
    return ControlColor(Control && Control->parentWidget() ? Control->parentWidget() : Control);
}

namespace {
const char kComponentState[] = "tidewellComponentState";
}

TComponentState ComponentState(const QObject *Component)
{
    // A property that was never set yields an invalid variant, which reads as 0.
    return Component ? Component->property(kComponentState).toUInt() : 0;
}

void SetComponentStateValue(QObject *Component, TComponentState State)
{
    // The state is kept as a dynamic property, so any QObject can carry it without a member of its
    // own. It goes away with the object.
    if (Component)
        Component->setProperty(kComponentState, State);
}

namespace {
// Reaches QObject's protected connection test through a pointer to member.
struct SignalProbe : QObject {
    static bool connected(const QObject *object, const QMetaMethod &signal)
    {
        // Naming the protected member through this derived class is allowed, and the pointer then
        // has QObject's type, so it can be applied to an object that is no SignalProbe.
        const auto test = &SignalProbe::isSignalConnected;
        return (object->*test)(signal);
    }
};
} // namespace

int RegrabAccelerator(QWidget *Widget, int ShortcutId, const QString &Caption)
{
    // The old shortcut is released first, or the previous accelerator would still reach the
    // widget. 0 means that none is held, so the caller must keep the result and pass it in next
    // time.
    if (ShortcutId != 0)
        Widget->releaseShortcut(ShortcutId);
    // "&Save" gives Alt+S. A caption without a mnemonic gives an empty sequence, and nothing is
    // grabbed.
    const QKeySequence accelerator = QKeySequence::mnemonic(Caption);
    return accelerator.isEmpty() ? 0 : Widget->grabShortcut(accelerator);
}

bool HasOnClick(const QObject *Control)
{
    if (!Control)
        return false;
    const QMetaObject *meta = Control->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // Matched by name, so a class need not be a button to qualify. A signal with a default
        // argument appears as several methods, and a connection to one of them is enough.
        if (method.methodType() == QMetaMethod::Signal && method.name() == "clicked" &&
            SignalProbe::connected(Control, method))
            return true;
    }
    return false;
}

QWidget *OwnerForm(const QObject *Component)
{
    // The search begins at the parent, so a window is not its own owner. It follows QObject
    // parents, which also serves components that are no widgets.
    for (QObject *owner = Component ? Component->parent() : nullptr; owner; owner = owner->parent())
        if (owner->isWidgetType() && static_cast<QWidget *>(owner)->isWindow())
            return static_cast<QWidget *>(owner);
    return nullptr;
}
