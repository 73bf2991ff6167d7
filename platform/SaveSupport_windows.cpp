#include "SaveSupport.h"

namespace orvak {

// Windows has no flush for a folder's entries; the replace itself is what makes it last.
QString flushFolder(const QString&)
{
    return QString();
}

} // namespace orvak

namespace orvak {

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
