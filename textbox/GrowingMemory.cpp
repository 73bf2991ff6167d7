// Growing memory: the heap for small sizes, the system's own memory from a mebibyte on.
#include "GrowingArray.h"

#include <cstdlib>
#include <new>

namespace orvak {

void GrowingMemory::grow(size_t bytes)
{
    if (bytes <= m_bytes)
        return;
    if (bytes < kLarge) {
        void* const grown = std::realloc(m_data, bytes);
        if (!grown)
            throw std::bad_alloc();
        m_data = grown;
        m_bytes = bytes;
        return;
    }
    constexpr size_t kPage = 64 * 1024; // a multiple of every system's page
    bytes = (bytes + kPage - 1) / kPage * kPage;
    m_data = growLarge(m_data, m_bytes, m_bytes >= kLarge, bytes, &m_reserved);
    m_bytes = bytes;
}

GrowingMemory::~GrowingMemory()
{
    if (m_bytes >= kLarge)
        releaseLarge(m_data, m_bytes);
    else
        std::free(m_data);
}

} // namespace orvak
