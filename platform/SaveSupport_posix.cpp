#include "SaveSupport.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvak {

QString flushFolder(const QString& hostFolder)
{
    const int folder =
        ::open(QFile::encodeName(hostFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    int failure = 0;
    if (::fsync(folder) != 0)
        failure = errno;
    ::close(folder);
    // Some file systems do not flush folders (they answer EINVAL or ENOTSUP); there the
    // rename is as safe as they make it, and the save goes on.
    if (failure == 0 || failure == EINVAL || failure == ENOTSUP || failure == EROFS)
        return QString();
    return QString::fromLocal8Bit(std::strerror(failure));
}

} // namespace orvak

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

bool setPermissionBits(int fileHandle, int bits)
{
    return ::fchmod(fileHandle, mode_t(bits)) == 0;
}

} // namespace orvak
