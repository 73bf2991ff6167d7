#pragma once

#include <QByteArray>
#include <QStringView>

namespace orvak {

// Encodes text as one line of a Windows-1252 file: every line break (CR, LF, CR LF,
// U+2028, U+2029) becomes CR LF, a character Windows-1252 lacks becomes an HTML decimal
// character reference ("&#9731;"; a lone surrogate "&#65533;"), and CR LF ends the line.
QByteArray encodeAnsiLine(QStringView text);

// Appends the text to `out` by the same rules, without the final CR LF. A text cut into
// pieces encodes the same, piece by piece, as long as no cut falls between CR and LF or
// between the two halves of a surrogate pair.
void appendAnsi(QStringView text, QByteArray& out);

} // namespace orvak
