#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

namespace tidewell::test {

// Runs the scanner over one text and checks what must hold for any input: only EQBParserError
// escapes, every NextToken moves on or ends, Peek changes no field and sees the next token, MoveBy to a
// place the scan passed gives that place's state and the same tokens after it, names come back through
// QuoteName, and the one-line SQL text encoding gives the text back. The first broken rule as text,
// empty when all hold.
QString CheckScanner(const QString &Text, bool MySQL, bool Peek, bool Moves);

// The fuzzer's form: the first byte chooses the dialect (bit 0), Peek (bit 1) and MoveBy (bit 2)
// checks; the rest is the text in UTF-8.
QString CheckScannerBytes(const uint8_t *Data, size_t Size);

} // namespace tidewell::test
