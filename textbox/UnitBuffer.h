#pragma once

#include <cstddef>
#include <utility>

namespace orvak {

// Memory for a run of UTF-16 units, left uninitialised. Where the system allows, runs of
// megabytes are asked to sit in huge pages: filling fresh memory four kilobytes at a time
// (one page fault each) costs several times the copy into it.
class UnitBuffer {
public:
    UnitBuffer() = default;
    explicit UnitBuffer(size_t count);
    ~UnitBuffer();
    UnitBuffer(UnitBuffer&& other) noexcept
        : m_units(std::exchange(other.m_units, nullptr)), m_count(std::exchange(other.m_count, 0))
    {}
    UnitBuffer& operator=(UnitBuffer&& other) noexcept
    {
        UnitBuffer gone(std::move(*this));
        m_units = std::exchange(other.m_units, nullptr);
        m_count = std::exchange(other.m_count, 0);
        return *this;
    }
    UnitBuffer(const UnitBuffer&) = delete;
    UnitBuffer& operator=(const UnitBuffer&) = delete;

    char16_t* get() const { return m_units; }

private:
    char16_t* m_units = nullptr;
    size_t m_count = 0;
};

} // namespace orvak
