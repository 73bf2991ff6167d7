#pragma once

#include <QString>
#include <filesystem>
#include <system_error>

namespace orvak {

// What the file operations need to know of the system, besides Qt's file classes.

// Why an existing file may not be written (a read-only file, or a read-only disk); no
// error when it may.
std::error_code writeAccessTo(const QString& hostPath);

// The permission bits of an existing file, or -1 where there is none (or none are kept).
int permissionBitsOf(const QString& hostPath);
// Whether a link stands at the path: a symbolic link; on Windows any reparse point (a
// symbolic link, a junction, a mounted folder).
bool isLink(const QString& hostPath);
// Whether only an administrator may make or change files and folders at a host path, on the
// drive whose "c:\" is at driveRoot: on Windows, anywhere under its Program Files.
bool onlyAdministratorsMayChange(const QString& driveRoot, const QString& hostPath);
// Lets every user of the computer change a folder just made, and what will be made in it:
// on Windows a folder made by an administrator under Program Files could otherwise be
// changed only by administrators. Nothing on Linux, where the folder is the user's own.
void letUsersChange(const QString& folderHostPath);
// Whether an error says the disk is full or the user's quota on it used up.
bool isOutOfSpace(const std::error_code& error);
// A name as the system holds it, for the user: on Linux bytes that are not UTF-8 stand as
// replacement characters.
QString shownName(const std::filesystem::path& name);

} // namespace orvak
