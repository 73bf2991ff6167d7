// Where "c:\" lies on Linux: a folder in the user's data folder ($XDG_DATA_HOME).
#include "DriveMapping.h"

#include <QDir>

namespace orvak {

QString DriveMapping::defaultDriveRoot()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/orvak-html-editor/drive_c"));
}

} // namespace orvak
