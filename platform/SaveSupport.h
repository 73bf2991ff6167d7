#pragma once

#include <QString>
#include <system_error>

namespace orvak {

// What a save needs from the system besides Qt's file classes.

// Flushes a folder's entries to the disk, so that a file renamed into it stays there after a
// power cut. Returns the system's reason when that fails, or an empty string.
QString flushFolder(const QString& hostFolder);

// Why an existing file may not be written (a read-only file, or a read-only disk); no
// error when it may.
std::error_code writeAccessTo(const QString& hostPath);

// The permission bits of an existing file, or -1 where there is none (or none are kept).
int permissionBitsOf(const QString& hostPath);
// Gives an open file those bits; false when the system refuses.
bool setPermissionBits(int fileHandle, int bits);

} // namespace orvak
