#pragma once

#include "PageEncoders.h"

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringView>
#include <vector>

namespace orvak {

// The encoding a label names, by the Encoding Standard: its name ("UTF-8", "windows-1251",
// "replacement"), or an empty name when the label names none. ASCII letter case and ASCII
// white space around the label do not count.
QLatin1StringView encodingForLabel(QByteArrayView label);

// The encoding that bytes of a page declare for themselves, as a browser finds it before it
// reads them: the HTML standard's prescan of a byte stream (a <meta charset>, or a <meta
// http-equiv="Content-Type"> with a charset in its content; else an XML declaration's
// encoding). Empty when they declare none. Only the bytes given are read: a browser gives
// the prescan the first 1024.
QLatin1StringView prescanEncoding(QByteArrayView bytes);

// The encoding a text declares for itself, by the same rules over the whole text held in
// pieces, each character beyond ASCII standing for a byte beyond it. A browser that meets a
// declaration past its prescan changes to it (the HTML standard's parser does so anywhere,
// Chromium within the head), so the whole text counts.
QLatin1StringView declaredEncoding(const std::vector<QStringView>& pieces);

// The encoding a page's text is saved in, so that a browser shows it as typed: the one the
// text declares. Windows-1252, the system's code page, where it declares none, a Windows-1252
// label, or an encoding no bytes can show a text in (replacement, UTF-16 by an XML prefix of
// NULs); UTF-8 where it declares UTF-8 (or UTF-16, which a browser reads as UTF-8); ASCII
// with references for any other encoding. Where the Windows-1252 bytes would begin as a
// byte order mark does, the browser would take them for another encoding: ASCII with
// references then.
PageEncoding encodingToWrite(const std::vector<QStringView>& pieces);

} // namespace orvak
