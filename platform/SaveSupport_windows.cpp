// What the file operations need of Windows: write access, links (reparse points), names.
#include "SaveSupport.h"

#include <QDir>
#include <QFileInfo>
#include <aclapi.h>
#include <qt_windows.h>
#include <sddl.h>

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

bool onlyAdministratorsMayChange(const QString& driveRoot, const QString& hostPath)
{
    const QString programFiles = QDir::cleanPath(driveRoot + QStringLiteral("/Program Files/"));
    const QString path = QDir::cleanPath(QDir::fromNativeSeparators(hostPath));
    return path.compare(programFiles, Qt::CaseInsensitive) == 0 ||
           path.startsWith(programFiles + u'/', Qt::CaseInsensitive);
}

void letUsersChange(const QString& folderHostPath)
{
    // The Users group gets "modify" on the folder and, inherited, on what is made in it. Only
    // an administrator could make the folder there, and only an administrator can give this;
    // where it cannot be given the folder stays as Windows made it.
    BYTE usersSid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof(usersSid);
    if (!::CreateWellKnownSid(WinBuiltinUsersSid, nullptr, usersSid, &sidSize))
        return;
    const auto path = reinterpret_cast<const wchar_t*>(folderHostPath.utf16());
    PACL current = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                &current, nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    EXPLICIT_ACCESSW access{};
    access.grfAccessPermissions =
        FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPWSTR>(usersSid);
    PACL changed = nullptr;
    if (::SetEntriesInAclW(1, &access, current, &changed) == ERROR_SUCCESS) {
        (void)::SetNamedSecurityInfoW(const_cast<wchar_t*>(path), SE_FILE_OBJECT,
                                      DACL_SECURITY_INFORMATION, nullptr, nullptr, changed,
                                      nullptr);
        ::LocalFree(changed);
    }
    ::LocalFree(descriptor);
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
