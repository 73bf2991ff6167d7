// What the file operations need of Windows: write access, links (reparse points), names.
#include "SaveSupport.h"

#include <QFileInfo>
#include <qt_windows.h>

namespace orvak {
namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr int kDiskQuotaExceeded = 1295;

} // namespace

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

bool isLink(const QString& hostPath)
{
    const DWORD attributes =
        ::GetFileAttributesW(reinterpret_cast<const wchar_t*>(hostPath.utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool isOutOfSpace(const std::error_code& error)
{
    if (error == std::errc::no_space_on_device || error == std::errc::file_too_large)
        return true;
    return error.category() == std::system_category() &&
           (error.value() == ERROR_DISK_FULL || error.value() == ERROR_HANDLE_DISK_FULL ||
            error.value() == kDiskQuotaExceeded);
}

QString shownName(const std::filesystem::path& name)
{
    return QString::fromStdWString(name.native());
}

} // namespace orvak
