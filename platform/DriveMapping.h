#pragma once

#include "PlatformError.h"

#include <QString>

namespace orvak {

// Maps the Windows paths the program names ("c:\Program Files\...") onto this computer.
class DriveMapping {
public:
    // driveRoot is the host folder that stands for "c:\": the drive itself on Windows, a
    // temporary folder in tests.
    explicit DriveMapping(const QString& driveRoot);

    // The drive's host folder: on Windows the drive C: itself, elsewhere drive_c in the
    // program's data folder under the XDG data home. Differs by system.
    static QString defaultDriveRoot();

    // The host path of a Windows path, each component matched ignoring letter case.
    // Creates the drive folder and its "Program Files" first when they are missing.
    // Throws PlatformError for a path outside drive C:.
    QString hostPath(const QString& windowsPath, Operation operation, SubjectKind kind) const;
    // The host folder that stands for "c:\", with forward slashes and no trailing one.
    const QString& driveRoot() const { return m_driveRoot; }

private:
    QString m_driveRoot;
};

} // namespace orvak
