#pragma once

#include <QtGlobal>
#include <algorithm>
#include <climits>

namespace orvak {

// Qt's accessibility and input-method interfaces speak of text positions in int: a text
// longer than that is seen up to INT_MAX, never wrapped round to a negative place.
inline int toQtPosition(qsizetype position)
{
    return int(std::clamp<qsizetype>(position, INT_MIN, INT_MAX));
}

} // namespace orvak
