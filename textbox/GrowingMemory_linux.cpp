// Growing memory on Linux: large sizes are mappings of their own, grown by mremap, which
// moves pages rather than copying what they hold.
#include "GrowingArray.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace orvak {

void* GrowingMemory::growLarge(void* data, size_t had, bool wasLarge, size_t bytes, size_t*)
{
    void* grown = nullptr;
    if (wasLarge) {
        grown = mremap(data, had, bytes, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED)
            throw std::bad_alloc();
        return grown;
    }
    grown = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    if (had > 0)
        std::memcpy(grown, data, had);
    std::free(data);
    return grown;
}

void GrowingMemory::releaseLarge(void* data, size_t bytes)
{
    munmap(data, bytes);
}

} // namespace orvak
