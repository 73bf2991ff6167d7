#include "DriveMapping.h"

namespace orvak {

// On Windows the program's paths are real paths: they are used as they stand.
DriveMapping::DriveMapping(QString driveRoot) : m_driveRoot(std::move(driveRoot)) {}

QString DriveMapping::defaultDriveRoot()
{
    return QStringLiteral("c:\\");
}

QString DriveMapping::hostPath(const QString& windowsPath, const QString&) const
{
    return windowsPath;
}

} // namespace orvak
