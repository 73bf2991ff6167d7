// Whether the fixed-size main window fits the screen at the system's scale, and by how much
// to draw smaller where it does not.
#include "ScreenFit.h"

#include <algorithm>

namespace orvak {

double fittingScale(const WorkArea& area, QSize clientSize)
{
    const double width = clientSize.width() + 2 * area.border;
    const double height = clientSize.height() + area.caption + 2 * area.border;
    if (width <= 0 || height <= 0 || area.size.isEmpty())
        return 1;
    return std::clamp(std::min(area.size.width() / width, area.size.height() / height), 0.5, 1.0);
}

} // namespace orvak
