// Memory for the text's UTF-16 units on Windows: plain allocations.
#include "UnitBuffer.h"

namespace orvak {

UnitBuffer::UnitBuffer(size_t count) : m_units(new char16_t[count]), m_count(count) {}

UnitBuffer::~UnitBuffer()
{
    delete[] m_units;
}

} // namespace orvak
