#pragma once

#include <QString>

namespace orvak {

// The storage folder and its files, as Windows paths. Letter case differs between the
// actions that use them; the platform compares paths ignoring it.
inline const QString StorageFolder = QStringLiteral("c:\\Program Files\\Orvak HTML editor\\");
inline const QString StorageFilePattern =
    QStringLiteral("c:\\Program Files\\Orvak HTML editor\\*.*");
inline const QString HtmlPageFile =
    QStringLiteral("c:\\Program Files\\Orvak HTML editor\\Orvakeditorpage.html");

// The saves spell the folder in lower case.
inline const QString HtmlPageSaveTarget =
    QStringLiteral("c:\\program files\\Orvak HTML editor\\Orvakeditorpage.html");
inline const QString SourceTextSaveTarget =
    QStringLiteral("c:\\program files\\Orvak HTML editor\\Orvakeditorpage (source).txt");

// The author's web site. A reserved name, so it never leads to a stranger's site.
inline const QString WebSiteAddress = QStringLiteral("https://www.kestlow.example/");

// Every command line the program starts begins with this.
inline const QString ExplorerCommand = QStringLiteral("explorer ");

} // namespace orvak
