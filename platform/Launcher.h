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

} // namespace orvak
