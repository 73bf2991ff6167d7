#pragma once

#include "DriveMapping.h"

#include <QString>

namespace orvak {

// Starts "explorer <argument>" command lines: the argument, a Windows path or a web
// address, is handed as one argument to the system's opener, which is never waited for.
class Launcher {
public:
    explicit Launcher(const DriveMapping& drive) : m_drive(drive) {}

    void launch(const QString& commandLine, int windowState) const;

private:
    // Starts the system's opener on one argument; differs by system.
    void startOpener(const QString& commandLine, const QString& argument, int windowState) const;

    const DriveMapping& m_drive;
};

// One argument of a Windows command line, quoted so that the program receives exactly this
// text by the system's rules (CommandLineToArgvW): backslashes before a quote, or before the
// closing quote (a folder path's trailing backslash), are doubled, and a quote is escaped.
QString quotedWindowsArgument(const QString& argument);

} // namespace orvak
