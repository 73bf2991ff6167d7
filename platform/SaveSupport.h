#pragma once

#include <QString>
#include <system_error>

namespace orvak {

// What a save needs to know of the file it replaces, besides Qt's file classes.

// Why an existing file may not be written (a read-only file, or a read-only disk); no
// error when it may.
std::error_code writeAccessTo(const QString& hostPath);

// The permission bits of an existing file, or -1 where there is none (or none are kept).
int permissionBitsOf(const QString& hostPath);

} // namespace orvak
