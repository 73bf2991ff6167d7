// Where "c:\" lies on Windows: the drive itself.
#include "DriveMapping.h"

namespace orvak {

// The program's paths name the real drive C:.
QString DriveMapping::defaultDriveRoot()
{
    return QStringLiteral("c:");
}

} // namespace orvak
