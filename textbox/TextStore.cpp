#include "TextStore.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>

namespace orvak {
namespace {

// The gap a buffer gets when it has to grow: an eighth of the text, so that growing costs
// amortised O(1) per unit typed, and a little more than the text at most.
constexpr qsizetype kMinimumGap = 4096;
constexpr qsizetype kMaximumGap = qsizetype(64) << 20;

qsizetype gapFor(qsizetype size)
{
    return std::clamp(size / 8, kMinimumGap, kMaximumGap);
}

// Copies `count` units. Into fresh memory a big copy costs mostly the page faults of its
// destination (the system clears each page first): two threads take them on two processors.
void copyUnits(char16_t* to, const char16_t* from, qsizetype count)
{
    constexpr qsizetype kShared = qsizetype(8) << 20;
    if (count >= kShared && std::thread::hardware_concurrency() >= 2) {
        const qsizetype half = count / 2;
        try {
            std::thread other(
                [=] { std::memcpy(to + half, from + half, size_t(count - half) * 2); });
            std::memcpy(to, from, size_t(half) * 2);
            other.join();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: one copies it all.
        }
    }
    if (count > 0) // an empty view may have no data at all
        std::memcpy(to, from, size_t(count) * 2);
}

} // namespace

TextStore::~TextStore()
{
    if (m_copier.joinable())
        m_copier.join();
}

void TextStore::own()
{
    if (m_copier.joinable())
        m_copier.join();
    if (!m_taken.isNull()) {
        m_taken = QString();
        m_units = m_data.get();
    }
}

void TextStore::replace(qsizetype position, qsizetype removed, const QString& inserted)
{
    constexpr qsizetype kTakenFrom = qsizetype(8) << 20;
    if (position != 0 || removed != m_size || inserted.size() < kTakenFrom)
        return replace(position, removed, QStringView(inserted));
    own();
    const qsizetype size = inserted.size();
    const qsizetype capacity = size + gapFor(size);
    m_data = UnitBuffer{size_t(capacity)};
    m_capacity = capacity;
    m_size = size;
    m_gapStart = size; // the gap at the end: nothing read comes after it
    m_taken = inserted;
    m_units = QStringView(m_taken).utf16();
    m_copied.store(false, std::memory_order_relaxed);
    try {
        m_copier = std::thread([this, to = m_data.get(), from = m_units, size] {
            copyUnits(to, from, size);
            m_copied.store(true, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        // No thread to be had: copied here and now.
        copyUnits(m_data.get(), m_units, size);
        m_taken = QString();
        m_units = m_data.get();
    }
}

void TextStore::replace(qsizetype position, qsizetype removed, QStringView inserted)
{
    Q_ASSERT(position >= 0 && removed >= 0 && position + removed <= m_size);
    own();
    const qsizetype size = m_size - removed + inserted.size();
    if (size > m_capacity || m_capacity > 4 * size + 2 * kMinimumGap) {
        // Grown past the buffer, or most of it empty: a new buffer, each unit moved once.
        reallocate(position, removed, size);
    } else {
        // The gap comes to the edit, moving only units that stay; those removed join it.
        if (m_gapStart <= position) {
            moveGap(position);
        } else if (m_gapStart >= position + removed) {
            moveGap(position + removed);
            m_gapStart = position;
        } else {
            m_gapStart = position;
        }
        m_size -= removed;
    }
    copyUnits(m_data.get() + m_gapStart, inserted.utf16(), inserted.size());
    m_gapStart += inserted.size();
    m_size += inserted.size();
}

void TextStore::reallocate(qsizetype position, qsizetype removed, qsizetype size)
{
    const qsizetype capacity = size + gapFor(size);
    UnitBuffer data{size_t(capacity)};
    const auto copy = [&](qsizetype from, qsizetype length, char16_t* to) {
        for (const QStringView part : spans(from, length)) {
            if (part.isEmpty())
                continue;
            copyUnits(to, part.utf16(), part.size());
            to += part.size();
        }
    };
    const qsizetype after = m_size - position - removed;
    copy(0, position, data.get());
    copy(position + removed, after, data.get() + capacity - after);
    m_data = std::move(data);
    m_units = m_data.get();
    m_capacity = capacity;
    m_size -= removed;
    m_gapStart = position;
}

bool TextStore::moveGapToward(qsizetype position, qsizetype most, qsizetype within)
{
    // A text taken whole is let go as soon as its copy is done; until then the gap waits.
    if (copying())
        return true;
    own();
    if (gapIsNear(position, within))
        return false;
    moveGap(std::clamp(position, std::max<qsizetype>(0, m_gapStart - most),
                       std::min(m_size, m_gapStart + most)));
    return !gapIsNear(position, within);
}

void TextStore::moveGap(qsizetype to)
{
    char16_t* const data = m_data.get();
    const qsizetype gap = gapLength();
    if (to < m_gapStart)
        std::memmove(data + to + gap, data + to, size_t(m_gapStart - to) * 2);
    else if (to > m_gapStart)
        std::memmove(data + m_gapStart, data + m_gapStart + gap, size_t(to - m_gapStart) * 2);
    m_gapStart = to;
}

std::array<QStringView, 2> TextStore::spans(qsizetype position, qsizetype length) const
{
    Q_ASSERT(position >= 0 && length >= 0 && position + length <= m_size);
    const char16_t* const data = m_units;
    const qsizetype end = position + length;
    if (end <= m_gapStart)
        return {QStringView(data + position, length), QStringView()};
    if (position >= m_gapStart)
        return {QStringView(data + position + gapLength(), length), QStringView()};
    return {QStringView(data + position, m_gapStart - position),
            QStringView(data + m_capacity - (m_size - m_gapStart), end - m_gapStart)};
}

QStringView TextStore::view(qsizetype position, qsizetype length, QString* scratch) const
{
    const auto parts = spans(position, length);
    if (parts[1].isEmpty())
        return parts[0];
    scratch->resize(0); // keeps its room for the next copy
    scratch->append(parts[0]).append(parts[1]);
    return *scratch;
}

QString TextStore::mid(qsizetype position, qsizetype length) const
{
    const auto parts = spans(position, length);
    QString text;
    text.reserve(length);
    return text.append(parts[0]).append(parts[1]);
}

} // namespace orvak
