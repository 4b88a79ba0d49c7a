#pragma once

#include <QByteArray>

class QTextDocument;

// Rich Text Format to and from a text document: text, fonts, sizes, bold, italic, underline,
// colours, paragraph alignment, indents, bullets, line breaks and tabs; \uN and \'hh characters.
// Groups the reader does not know (pictures, objects, fields' instructions, \* destinations) are
// skipped.

// Whether Data starts like an RTF document ("{\rtf").
bool IsRichText(const QByteArray &Data);
// Replaces Document's content with the RTF text. Text that is not RTF is read as plain text.
void ReadRichText(const QByteArray &Data, QTextDocument *Document);
// The document as RTF (7-bit text, characters beyond ASCII as \uN).
QByteArray WriteRichText(const QTextDocument *Document);
