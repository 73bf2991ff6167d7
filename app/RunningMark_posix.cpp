// Only the Windows setup looks for a running copy: nothing to hold here.
#include "RunningMark.h"

namespace orvak {

RunningMark::RunningMark() = default;
RunningMark::~RunningMark() = default;

} // namespace orvak
