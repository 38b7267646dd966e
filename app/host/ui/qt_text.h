#pragma once
// Conversion between the Windows-1252 bytes that the station's files and the
// host interface carry and the QString of the widgets.

#include <QString>
#include <string>

// Every byte becomes one character; the five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same
// value, so that any byte string survives a round trip.
QString FromCp1252(const std::string& bytes);

// Every character becomes one byte; a character Windows-1252 cannot hold (a
// surrogate pair counts as one character) becomes '?'.
std::string ToCp1252(const QString& text);
