// What a save needs to know of the file it replaces on Linux: write access, permission bits.
#include "SaveSupport.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace orvak {

std::error_code writeAccessTo(const QString& hostPath)
{
    if (::access(QFile::encodeName(hostPath).constData(), W_OK) == 0)
        return {};
    return std::error_code(errno, std::generic_category());
}

int permissionBitsOf(const QString& hostPath)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(hostPath).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return int(status.st_mode & 07777);
}

} // namespace orvak
