// Windows sends a desktop program none of the end signals: nothing to watch.
#include "EndSignals.h"

#include <cstdlib>

namespace orvak {

struct EndSignals::System {};

EndSignals::EndSignals() = default;
EndSignals::~EndSignals() = default;

void EndSignals::end(int) {}

void EndSignals::endAsReceived() const
{
    std::_Exit(0);
}

} // namespace orvak
