// The work area before the windows exist: nothing to ask on Linux, where the desktop scales.
#include "ScreenFit.h"

namespace orvak {

bool primaryWorkArea(WorkArea*)
{
    return false;
}

} // namespace orvak
