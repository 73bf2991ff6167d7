#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

namespace orvak {

// Memory that grows without its contents being copied where it is large: its pages mapped
// again at a larger size (Linux), or committed further into address space reserved ahead
// (Windows). Small sizes come from the heap. A row index of millions of entries grows a
// little at a time while the box is idle; a copy of all of it at each doubling would hold up
// a key for as long.
class GrowingMemory {
public:
    GrowingMemory() = default;
    ~GrowingMemory();
    GrowingMemory(GrowingMemory&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)),
          m_reserved(std::exchange(other.m_reserved, 0))
    {}
    GrowingMemory& operator=(GrowingMemory&& other) noexcept
    {
        GrowingMemory gone(std::move(*this));
        std::swap(m_data, other.m_data);
        std::swap(m_bytes, other.m_bytes);
        std::swap(m_reserved, other.m_reserved);
        return *this;
    }
    GrowingMemory(const GrowingMemory&) = delete;
    GrowingMemory& operator=(const GrowingMemory&) = delete;

    void* data() const { return m_data; }
    // How many bytes may be used.
    size_t bytes() const { return m_bytes; }
    // At least `bytes` usable, the contents kept; throws std::bad_alloc when there is no room.
    void grow(size_t bytes);

private:
    // The system's part, for sizes of a mebibyte and more: memory of `bytes` (a multiple of
    // the system's page) holding what `data` held (`had` bytes: none, or memory from the
    // heap, or an earlier one of these), and its release.
    static void* growLarge(void* data, size_t had, bool wasLarge, size_t bytes, size_t* reserved);
    static void releaseLarge(void* data, size_t bytes);
    static constexpr size_t kLarge = size_t(1) << 20;

    void* m_data = nullptr;
    size_t m_bytes = 0;
    size_t m_reserved = 0; // address space held for it, where the system reserves ahead
};

// An array of plain values over GrowingMemory; values added by resize are left unset.
template <typename T> class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(GrowingArray&&) noexcept = default;
    GrowingArray& operator=(GrowingArray&& other) noexcept
    {
        m_memory = std::move(other.m_memory);
        m_size = std::exchange(other.m_size, 0);
        return *this;
    }
    GrowingArray(const GrowingArray& other) : m_size(other.m_size)
    {
        m_memory.grow(m_size * sizeof(T));
        if (m_size > 0)
            std::memcpy(data(), other.data(), m_size * sizeof(T));
    }
    GrowingArray& operator=(const GrowingArray& other)
    {
        GrowingArray copy(other);
        return *this = std::move(copy);
    }

    size_t size() const { return m_size; }
    size_t capacity() const { return m_memory.bytes() / sizeof(T); }
    T* data() { return static_cast<T*>(m_memory.data()); }
    const T* data() const { return static_cast<const T*>(m_memory.data()); }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }

    void reserve(size_t count)
    {
        if (count > capacity())
            m_memory.grow(count * sizeof(T));
    }
    // `count` values; those added are left unset. Grows by half at least.
    void resize(size_t count)
    {
        if (count > capacity())
            reserve(std::max(count, capacity() + capacity() / 2));
        m_size = count;
    }
    void push_back(T value)
    {
        resize(m_size + 1);
        data()[m_size - 1] = value;
    }

private:
    GrowingMemory m_memory;
    size_t m_size = 0;
};

} // namespace orvak
