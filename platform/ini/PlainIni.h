#pragma once

#include "platform/ini/IniFile.h"

// The system's plain INI reader, for files the program only peeks into: section names, keys and
// values are trimmed, section names and keys compared without regard to case, the first of two
// equal keys counts, and a value enclosed in a matching pair of double or single quotes loses
// them. Default when the file, section or key is missing. Decoder turns the file's bytes into
// text (TMemIniFile::DecodeText without one).
QString ReadPlainIniString(const QString &FileName, const QString &Section, const QString &Ident,
                           const QString &Default, const TMemIniFile::TTextDecoder &Decoder = {});
