// Memory for the text's UTF-16 units on Linux: runs of megabytes asked into huge pages.
#include "UnitBuffer.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace orvak {
namespace {

constexpr size_t kHugePage = size_t(2) << 20;

bool large(size_t count)
{
    return count * sizeof(char16_t) >= 2 * kHugePage;
}

} // namespace

UnitBuffer::UnitBuffer(size_t count) : m_count(count)
{
    if (!large(count)) {
        m_units = new char16_t[count];
        return;
    }
    const size_t bytes = (count * sizeof(char16_t) + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = std::aligned_alloc(kHugePage, bytes);
    if (!memory)
        throw std::bad_alloc();
    // Only advice: without transparent huge pages the memory is used as it is.
    (void)madvise(memory, bytes, MADV_HUGEPAGE);
    m_units = static_cast<char16_t*>(memory);
}

UnitBuffer::~UnitBuffer()
{
    if (large(m_count))
        std::free(m_units);
    else
        delete[] m_units;
}

} // namespace orvak
