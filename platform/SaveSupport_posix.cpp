// What the file operations need of Linux: write access, permission bits, links, names.
#include "SaveSupport.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace orvak {

std::error_code writeAccessTo(const QString& hostPath)
{
    // A missing file also ends up as an error here, ENOENT.
    if (::access(QFile::encodeName(hostPath).constData(), W_OK) == 0)
        return {};
    return std::error_code(errno, std::generic_category());
}

int permissionBitsOf(const QString& hostPath)
{
    // lstat does not follow a link, so a link gives -1 like a folder does, and commit() then skips
    // fchmod. The mask drops the file type: 0100644 becomes 0644.
    struct stat status {};
    if (::lstat(QFile::encodeName(hostPath).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    return int(status.st_mode & 07777);
}

bool isLink(const QString& hostPath)
{
    // The link itself is examined, so one whose target is gone still counts; a missing path
    // answers false.
    struct stat status {};
    return ::lstat(QFile::encodeName(hostPath).constData(), &status) == 0 &&
           S_ISLNK(status.st_mode);
}

bool onlyAdministratorsMayChange(const QString&, const QString&)
{
    return false;
}

void letUsersChange(const QString&) {}

bool isOutOfSpace(const std::error_code& error)
{
    // The numbers are errno values, the form in which ReplacingFile keeps them under the generic
    // category. A file size limit (EFBIG) counts as full too.
    return error.category() == std::generic_category() &&
           (error.value() == ENOSPC || error.value() == EDQUOT || error.value() == EFBIG);
}

QString shownName(const std::filesystem::path& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name.native()));
}

} // namespace orvak
