// Growing memory on Windows: large sizes are address space reserved ahead (four times what
// is asked, a gibibyte at least) and committed as they grow; only past the reservation is
// a new one made and what the old one held copied.
#include "GrowingArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <windows.h>

namespace orvak {
namespace {

constexpr size_t kReservedAtLeast = size_t(1) << 30;

bool commit(void* at, size_t bytes)
{
    return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

} // namespace

void* GrowingMemory::growLarge(void* data, size_t had, bool wasLarge, size_t bytes,
                               size_t* reserved)
{
    if (wasLarge && bytes <= *reserved) {
        if (!commit(static_cast<char*>(data) + had, bytes - had))
            throw std::bad_alloc();
        return data;
    }
    const size_t reserving = std::max(kReservedAtLeast, bytes * 4);
    void* const region = VirtualAlloc(nullptr, reserving, MEM_RESERVE, PAGE_NOACCESS);
    if (!region)
        throw std::bad_alloc();
    if (!commit(region, bytes)) {
        VirtualFree(region, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
    if (had > 0)
        std::memcpy(region, data, had);
    if (wasLarge)
        VirtualFree(data, 0, MEM_RELEASE);
    else
        std::free(data);
    *reserved = reserving;
    return region;
}

void GrowingMemory::releaseLarge(void* data, size_t)
{
    VirtualFree(data, 0, MEM_RELEASE);
}

} // namespace orvak
