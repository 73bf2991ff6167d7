#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace orvak {

// The ways a saved page's text becomes bytes. In each, every line break (CR, LF, CR LF,
// U+2028, U+2029) becomes CR LF, nothing comes before the text (no byte order mark) and
// one CR LF ends it.
enum class PageEncoding {
    // Windows-1252, the system's ANSI code page: a character it lacks becomes an HTML
    // decimal character reference ("&#9731;"; a lone surrogate "&#65533;").
    Windows1252,
    // UTF-8; a lone surrogate becomes U+FFFD.
    Utf8,
    // ASCII, with every character beyond it as a reference: bytes that read the same in
    // every encoding a page may declare. ESC, SO and SI, which start shifts in ISO-2022-JP,
    // are references too.
    AsciiWithReferences,
};

// The encoding's name, for people.
QString pageEncodingName(PageEncoding encoding);

// Appends the text to `out` in the encoding, without the final CR LF. A text cut into
// pieces encodes the same, piece by piece, as long as no cut falls between CR and LF or
// between the two halves of a surrogate pair.
void appendEncoded(PageEncoding encoding, QStringView text, QByteArray& out);

// The text as one line of a file in the encoding: the text, then CR LF.
QByteArray encodeLine(PageEncoding encoding, QStringView text);

} // namespace orvak
