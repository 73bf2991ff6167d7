#include "SaveSupport.h"

#include <QFileInfo>

namespace orvak {

// Windows has no flush for a folder's entries; the replace itself is what makes it last.
QString flushFolder(const QString&)
{
    return QString();
}

} // namespace orvak

namespace orvak {

std::error_code writeAccessTo(const QString& hostPath)
{
    return QFileInfo(hostPath).isWritable() ? std::error_code()
                                            : std::make_error_code(std::errc::permission_denied);
}

// Windows keeps a replaced file's attributes through its own replace.
int permissionBitsOf(const QString&)
{
    return -1;
}

bool setPermissionBits(int, int)
{
    return true;
}

} // namespace orvak
