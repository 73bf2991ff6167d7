// What a save needs to know of the file it replaces on Windows: write access, attributes.
#include "SaveSupport.h"

#include <QFileInfo>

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

} // namespace orvak
