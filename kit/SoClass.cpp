/*
 * Holds the list destructors and Assign, and the free helpers for texts, words, paths, number
 * texts and rounding. The word helpers share one delimiter set and two skip functions, so
 * SetWordDelimiters has to run before a text can fall into several words. That set is the only
 * changeable state kept here between calls. The checked conversions first apply the loose
 * Is...Text tests and then let Qt's conversion decide, and RoundToDigits builds on RoundHalfAway.
 */
#include "kit/SoClass.h"
#include "kit/KitTexts.h"
#include "platform/classes/Locale.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLocale>

#include <cmath>
#include <cstdlib>
#include <limits>

// ---- Lists ----

TsohoList::~TsohoList()
{
    // Called here because the events hand out self(), a cast to the derived list; in the base
    // destructor that part would already be gone.
    Clear();
}

TsohoIntegerList::~TsohoIntegerList()
{
    Clear();
}

void TsohoIntegerList::Assign(const TsohoIntegerList *Source)
{
    // Copied first, so that assigning a list to itself keeps its items.
    std::vector<int> items;
    if (Source) {
        items.reserve(std::size_t(Source->Count()));
        for (int i = 0; i < Source->Count(); ++i)
            items.push_back(Source->Items(i));
    }
    // A null Source just leaves the list empty. With three items OnChange is raised four times:
    // once by Clear and once by each Add.
    Clear();
    for (int item : items)
        Add(item);
}

// ---- Texts ----

double NonBlankPercent(const QString &S)
{
    if (S.isEmpty())
        return 0;
    // Only the plain blank counts, so a tab is a non-blank. Two blanks in four characters give 50.
    const auto blanks = S.count(QLatin1Char(' '));
    return 100.0 - double(blanks) * 100.0 / double(S.size());
}

QString ReplaceChar(const QString &S, QChar OldChar, QChar NewChar)
{
    QString result = S;
    result.replace(OldChar, NewChar);
    return result;
}

QChar UpCaseCyrillicChar(QChar Ch)
{
    const char16_t c = Ch.unicode();
    // Latin a-z and Cyrillic а-я lie 32 code points above their capitals.
    if ((c >= u'a' && c <= u'z') || (c >= u'\u0430' && c <= u'\u044F'))
        return QChar(char16_t(c - 32));
    return Ch;
}

QString UpperCaseCyrillic(const QString &S)
{
    QString result = S;
    for (QChar &c : result)
        c = UpCaseCyrillicChar(c);
    return result;
}

QString ReplaceFirstNoCase(const QString &S, const QString &OldPart, const QString &NewPart)
{
    if (OldPart.isEmpty())
        return S;
    // Upper-casing keeps every character in place, so the position holds for S itself.
    const qsizetype pos = UpperCaseCyrillic(S).indexOf(UpperCaseCyrillic(OldPart));
    if (pos < 0)
        return S;
    return S.left(pos) + NewPart + S.mid(pos + OldPart.size());
}

QString RepeatChar(QChar Ch, int Count)
{
    return Count <= 0 ? QString() : QString(Count, Ch);
}

QString DeleteChars(const QString &S, const QString &Chars)
{
    QString result;
    result.reserve(S.size());
    for (QChar c : S)
        if (!Chars.contains(c))
            result.append(c);
    return result;
}

int IndexOfText(const QString &S, const QStringList &Texts)
{
    for (int i = 0; i < Texts.size(); ++i)
        if (QString::compare(S, Texts.at(i), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- Words ----

namespace {

// One set for the whole program, made at the first call; the reference lets SetWordDelimiters
// write to it. While it is empty, a non-empty text is a single word.
QString &delimiters()
{
    static QString set;
    return set;
}

bool isDelimiter(QChar c)
{
    return delimiters().contains(c);
}

// Positions count from 1; both skips stop after the end of the text.
int skipDelimiters(const QString &S, int pos)
{
    while (pos <= S.size() && isDelimiter(S.at(pos - 1)))
        ++pos;
    return pos;
}

int skipWord(const QString &S, int pos)
{
    while (pos <= S.size() && !isDelimiter(S.at(pos - 1)))
        ++pos;
    return pos;
}

} // namespace

void SetWordDelimiters(const QString &Delims)
{
    delimiters() = Delims;
}

QString WordDelimiters()
{
    return delimiters();
}

int WordCount(const QString &S)
{
    // At the top of the loop pos stands on the first character of a word. With blank and comma as
    // delimiters, " ab, c" gives pos 2, then 6, then 7, which is past the end: two words.
    int count = 0;
    int pos = skipDelimiters(S, 1);
    while (pos <= S.size()) {
        ++count;
        pos = skipDelimiters(S, skipWord(S, pos));
    }
    return count;
}

void GetWordInfo(const QString &S, int N, TWordInfo &Info)
{
    Info = TWordInfo{};
    if (N < 1)
        return;
    int pos = skipDelimiters(S, 1);
    for (int i = 1; i <= N; ++i) {
        // Fewer than N words: the figures of the last word found are wiped, so the caller gets
        // zeros and an empty text.
        if (pos > S.size()) {
            Info = TWordInfo{};
            return;
        }
        Info.Start = pos;
        pos = skipWord(S, pos);
        Info.End = pos - 1;
        pos = skipDelimiters(S, pos);
    }
    Info.Length = Info.End - Info.Start + 1;
    Info.Text = S.mid(Info.Start - 1, Info.Length);
}

QString ExtractWords(const QString &S, int First, int Last)
{
    if (First < 1 || First > Last || Last > WordCount(S))
        return QString();
    QStringList words;
    TWordInfo info;
    for (int n = First; n <= Last; ++n) {
        GetWordInfo(S, n, info);
        words << info.Text;
    }
    return words.join(QLatin1Char(' '));
}

// ---- Paths ----

bool IsExistingDirectory(const QString &Path)
{
    return !Path.isEmpty() && QFileInfo(Path).isDir();
}

bool CreateDirectoryPath(const QString &Path)
{
    if (Path.isEmpty())
        throw Exception(KitString(KitText::UnableToCreateDirectory));
    // Trailing separators go, so "a/b//" becomes "a/b" and lastIndexOf finds the real parent. The
    // size test keeps a lone "/" whole.
    QString path = Path;
    while (path.size() > 1 && path.endsWith(PathDelim))
        path.chop(1);
    // The root needs no creating, and neither does a folder that exists.
    if (path == PathDelim || IsExistingDirectory(path))
        return true;
    // Parent first; a name without a folder part lives in the current folder, which exists.
    const qsizetype slash = path.lastIndexOf(PathDelim);
    // The separator stays on the parent: for "/a" the call gets "/", which returns true at once,
    // where an empty text would raise the exception. mkdir makes one level only, hence the
    // recursion.
    if (slash >= 0 && !CreateDirectoryPath(path.left(slash + 1)))
        return false;
    return QDir().mkdir(path);
}

namespace {

const QString &ellipsisFolder()
{
    static const QString text = QStringLiteral("...") + PathDelim;
    return text;
}

// Replaces the first folder of Folder by "...", or the "..." left by an earlier cut.
void CutFirstFolder(QString &Folder)
{
    if (Folder == PathDelim) {
        Folder.clear();
        return;
    }
    // The leading separator is set aside and put back, so a rooted folder stays rooted. "/a/b/"
    // becomes "/.../b/", and the next cut drops the old "..." together with "b" and gives "/.../".
    const bool rooted = Folder.startsWith(PathDelim);
    if (rooted)
        Folder.remove(0, 1);
    if (Folder.startsWith(QLatin1Char('.')))
        Folder.remove(0, 4);
    const qsizetype slash = Folder.indexOf(PathDelim);
    if (slash >= 0)
        Folder = ellipsisFolder() + Folder.mid(slash + 1);
    else
        Folder.clear();
    if (rooted)
        Folder.prepend(PathDelim);
}

} // namespace

QString ShortenPathToWidth(const QString &Path, const QFontMetrics &Canvas, int MaxWidth)
{
    QString result = Path;
    const qsizetype split = Path.lastIndexOf(PathDelim) + 1;
    QString folder = Path.left(split);
    const QString name = Path.mid(split);
    QString drive;
    if (folder.size() >= 2 && folder.at(1) == QLatin1Char(':')) {
        drive = folder.left(2);
        folder.remove(0, 2);
    }
    const QString rootedEllipsis = PathDelim + ellipsisFolder();
    while ((!drive.isEmpty() || !folder.isEmpty()) && Canvas.horizontalAdvance(result) > MaxWidth) {
        // With nothing but "..." left of the folders, the drive goes together with the root:
        // "C:/.../x" becomes ".../x", and the next round leaves "x". The loop ends there at the
        // latest, since drive and folder are both empty.
        if (folder == rootedEllipsis) {
            drive.clear();
            folder = ellipsisFolder();
        } else if (!folder.isEmpty()) {
            CutFirstFolder(folder);
        } else {
            drive.clear();
        }
        result = drive + folder + name;
    }
    return result;
}

// ---- Number texts ----

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isExponent(QChar c)
{
    return c == QLatin1Char('E') || c == QLatin1Char('e');
}

QString withoutBlanks(const QString &S)
{
    QString result = S;
    result.remove(QLatin1Char(' '));
    return result;
}

// Blanks removed and every '.' made the decimal separator, as both float checks read a text.
QString normalizedFloatText(const QString &S)
{
    return ReplaceChar(withoutBlanks(S), QLatin1Char('.'), DecimalSeparator());
}

} // namespace

bool IsIntegerText(const QString &S)
{
    if (S.isEmpty())
        return true;
    const QChar first = S.at(0);
    if (!(first == QLatin1Char(' ') || first == QLatin1Char('-') || isAsciiDigit(first)))
        return false;
    for (qsizetype i = 1; i < S.size(); ++i)
        if (!isAsciiDigit(S.at(i)))
            return false;
    return true;
}

bool IsFloatText(const QString &S)
{
    const QString text = normalizedFloatText(S);
    if (text.isEmpty())
        return false;
    const QChar separator = DecimalSeparator();
    bool exponent = false, decimal = false;
    for (QChar c : text) {
        if (isExponent(c)) {
            if (exponent)
                return false;
            exponent = true;
        } else if (c == separator) {
            if (exponent || decimal)
                return false;
            decimal = true;
        } else if (!isAsciiDigit(c) && c != QLatin1Char('-')) {
            return false;
        }
    }
    return !(exponent && isExponent(text.back()));
}

int StrToIntChecked(const QString &S, bool &IsError)
{
    IsError = !IsIntegerText(S);
    if (IsError)
        return 0;
    // The test above is looser than the conversion: an empty text, a lone "-" and 2147483648 all
    // pass it. toInt refuses them, and its verdict becomes IsError.
    bool ok = false;
    const int value = withoutBlanks(S).toInt(&ok, 10);
    IsError = !ok;
    return ok ? value : 0;
}

double StrToFloatChecked(const QString &S, bool &IsError)
{
    const QString text = normalizedFloatText(S);
    IsError = !IsFloatText(text);
    if (IsError)
        return 0;
    bool ok = false;
    // The C locale expects '.', so the user's separator is turned back first. A text such as "1-2"
    // passes IsFloatText and is refused only here.
    const double value =
        QLocale::c().toDouble(ReplaceChar(text, DecimalSeparator(), QLatin1Char('.')), &ok);
    IsError = !ok;
    return ok ? value : 0;
}

// ---- Arithmetic ----

void SwapIntegers(int &A, int &B)
{
    std::swap(A, B);
}

int MaxOf(int A, int B)
{
    return A > B ? A : B;
}

int RoundHalfAway(double X)
{
    // Half is added away from zero and the fraction then cut: 2.5 gives 3 and -2.5 gives -3. A NaN
    // stays NaN through this and is caught next.
    const double r = std::trunc(X > 0 ? X + 0.5 : X - 0.5);
    if (std::isnan(r))
        return 0;
    // Converting a value beyond the range is undefined; the nearest end is the sound answer.
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

double RoundToDigits(int Digits, double X)
{
    if (Digits == 0)
        return RoundHalfAway(X);
    // Digits 2 turns 1.236 into 123.6, then 124, then 1.24; Digits -2 turns 1250 into 12.5, then
    // 13, then 1300. The scaled value passes through int, so it is held to the 32-bit range.
    const double scale = std::pow(10.0, std::abs(Digits));
    if (Digits > 0)
        return RoundHalfAway(X * scale) / scale;
    return RoundHalfAway(X / scale) * scale;
}

int MulDivRound(int A, int B, int C)
{
    if (C == 0)
        return -1;
    // Widened before multiplying, because the product of two ints may not fit an int.
    const long long product = static_cast<long long>(A) * B;
    // Adding half the divisor to the magnitudes rounds halves up, and the sign comes back
    // afterwards: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 * 1 / 2 gives -4.
    const long long magnitude = (std::llabs(product) + std::llabs(C) / 2) / std::llabs(C);
    return static_cast<int>((product < 0) != (C < 0) ? -magnitude : magnitude);
}
