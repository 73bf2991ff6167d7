// The text in a gap buffer: edits where the cursor is cost the edit, not the text.
#include "TextStore.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

namespace orvak {
namespace {

// The gap a buffer gets when it has to grow: an eighth of the text, so that growing costs
// amortised O(1) per unit typed, and a little more than the text at most.
constexpr qsizetype kMinimumGap = 4096;
constexpr qsizetype kMaximumGap = qsizetype(64) << 20;
// The most units edits kept apart from a text taken whole may hold (each such edit copies
// them all), and the most one of them may remove (a store emptied keeps no large buffer).
constexpr qsizetype kEditsApart = qsizetype(1) << 20;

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

// Where an edit that touches a piece of edits kept apart (`size` units at `at`) falls: it
// replaces the piece's units [from, to) and takes `before` and `after` units of the text on
// either side of the piece, which the piece then stands for too.
struct Joining {
    qsizetype before;
    qsizetype after;
    qsizetype from;
    qsizetype to;
};

Joining joining(qsizetype at, qsizetype size, qsizetype position, qsizetype removed)
{
    const qsizetype end = position + removed;
    return {std::max<qsizetype>(0, at - position), std::max<qsizetype>(0, end - (at + size)),
            std::clamp<qsizetype>(position - at, 0, size),
            std::clamp<qsizetype>(end - at, 0, size)};
}

} // namespace

TextStore::~TextStore()
{
    settleCopiesOut();
    if (m_copier.joinable())
        m_copier.join();
}

void TextStore::settleCopiesOut()
{
    for (const std::shared_ptr<TextCopy>& copy : m_copiesOut)
        copy->wait();
    m_copiesOut.clear();
}

std::shared_ptr<TextCopy> TextStore::copyOut(qsizetype position, qsizetype length) const
{
    // Smaller copies cost less than a thread.
    constexpr qsizetype kCopiedAtOnce = qsizetype(1) << 20;
    auto copy = std::make_shared<TextCopy>();
    if (length < kCopiedAtOnce) {
        copy->m_text = mid(position, length);
        return copy;
    }
    // Copies before this one that nobody holds any more need not go on; those done are let go.
    std::erase_if(m_copiesOut, [](const std::shared_ptr<TextCopy>& earlier) {
        if (earlier.use_count() == 1)
            earlier->m_abandoned.store(true, std::memory_order_relaxed);
        if (!earlier->isDone())
            return false;
        earlier->wait();
        return true;
    });
    copy->m_text = QString(length, Qt::Uninitialized);
    // A piece at a time, so that an abandoned copy stops soon.
    static constexpr qsizetype kPiece = qsizetype(8) << 20;
    const auto copyAll = [parts = spans(position, length),
                          to = reinterpret_cast<char16_t*>(copy->m_text.data()),
                          abandoned = &copy->m_abandoned] {
        char16_t* at = to;
        for (const QStringView part : parts) {
            for (qsizetype from = 0; from < part.size(); from += kPiece) {
                if (abandoned->load(std::memory_order_relaxed))
                    return;
                const qsizetype count = std::min(kPiece, part.size() - from);
                copyUnits(at, part.utf16() + from, count);
                at += count;
            }
        }
    };
    try {
        copy->m_done.store(false, std::memory_order_relaxed);
        copy->m_copier = std::thread([copyAll, done = &copy->m_done] {
            copyAll();
            done->store(true, std::memory_order_release);
        });
        m_copiesOut.push_back(copy);
    } catch (const std::system_error&) {
        copyAll(); // no thread to be had
        copy->m_done.store(true, std::memory_order_relaxed);
    }
    return copy;
}

void TextStore::own()
{
    if (m_copier.joinable())
        m_copier.join();
    if (!m_taken.isNull())
        bringIn(m_size);
}

bool TextStore::bringIn(qsizetype most)
{
    Q_ASSERT(!copying());
    // The units after the edits are the taken text's last ones: they go to the end of the
    // buffer from the last one back, so that what is there already stays right when the
    // edits grow or take units of the taken text.
    const qsizetype after = m_size - m_gapStart - m_edits.size();
    if (m_broughtIn < after) {
        const qsizetype step = std::min(most, after - m_broughtIn);
        m_broughtIn += step;
        copyUnits(m_data.get() + m_capacity - m_broughtIn,
                  QStringView(m_taken).utf16() + m_taken.size() - m_broughtIn, step);
        if (m_broughtIn < after)
            return false;
    }
    // The units before the edits are where the copy put them.
    copyUnits(m_data.get() + m_gapStart, QStringView(m_edits).utf16(), m_edits.size());
    m_gapStart += m_edits.size();
    m_units = m_data.get();
    m_shift = gapLength();
    m_taken = QString();
    forgetEditsApart();
    return true;
}

void TextStore::forgetEditsApart()
{
    m_edits = QString();
    m_edited = false;
    m_broughtIn = 0;
}

bool TextStore::editApart(qsizetype position, qsizetype removed, QStringView inserted)
{
    // Until the first edit the gap may be anywhere (nothing lies between): it comes to it,
    // unless the units brought in so far lie there.
    if (!m_edited) {
        if (!canPutGapAt(position))
            return false;
        m_gapStart = position;
        m_shift = 0;
    }
    const qsizetype edits = m_edits.size();
    const qsizetype end = position + removed;
    const qsizetype size = m_size - removed + inserted.size();
    if (position > m_gapStart + edits || end < m_gapStart || size > m_capacity ||
        edits + inserted.size() > kEditsApart || removed > kEditsApart)
        return false;
    // The edit may take units of the taken text on either side of the edits.
    const Joining join = joining(m_gapStart, edits, position, removed);
    m_edits.replace(join.from, join.to - join.from, inserted.toString());
    m_shift += join.before + join.after + edits - m_edits.size();
    m_gapStart -= join.before;
    m_size = size;
    m_edited = true;
    return true;
}

void TextStore::replace(qsizetype position, qsizetype removed, const QString& inserted)
{
    constexpr qsizetype kTakenFrom = qsizetype(8) << 20;
    if (position != 0 || removed != size() || inserted.size() < kTakenFrom)
        return replace(position, removed, QStringView(inserted));
    settleCopiesOut();
    // All goes: a text still coming in is not brought in, a side piece not taken in.
    if (m_copier.joinable())
        m_copier.join();
    m_side = QString();
    m_sideAt = kNoSide;
    m_sideTaken = m_sideGrowth = 0;
    const qsizetype size = inserted.size();
    const qsizetype capacity = size + gapFor(size);
    m_data = UnitBuffer{size_t(capacity)};
    m_capacity = capacity;
    m_size = size;
    m_gapStart = size; // nothing is read past it
    m_shift = 0;
    m_taken = inserted;
    m_units = QStringView(m_taken).utf16();
    forgetEditsApart();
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
        m_shift = gapLength();
    }
}

void TextStore::replace(qsizetype position, qsizetype removed, QStringView inserted)
{
    Q_ASSERT(position >= 0 && removed >= 0 && position + removed <= size());
    settleCopiesOut();
    if (!m_taken.isNull() && editOverTaken(position, removed, inserted))
        return;
    own();
    if (editAside(position, removed, inserted))
        return;
    if (m_sideAt != kNoSide) {
        // An edit clear of the side piece and near the gap is made in the buffer, the side
        // piece staying; any other (one over the side piece that is too large to join it
        // among them) takes it in first, and may then be kept aside itself.
        const auto beside = besideSide(position, removed);
        if (beside && gapDistance(beside->at, removed) <= kEditsApart &&
            fitsInPlace(m_size - removed + inserted.size())) {
            editBuffer(beside->at, removed, inserted);
            if (beside->before)
                m_sideAt += inserted.size() - removed;
            return;
        }
        takeInSide(m_size);
        if (editAside(position, removed, inserted))
            return;
    }
    editBuffer(position, removed, inserted);
}

bool TextStore::editOverTaken(qsizetype position, qsizetype removed, QStringView inserted)
{
    if (m_sideAt == kNoSide) {
        // Edits apart where they were, or the first one anywhere; one elsewhere is kept
        // aside, as in the store's own buffer, rather than waiting for the text to come in.
        return editApart(position, removed, inserted) || editAside(position, removed, inserted);
    }
    if (editAside(position, removed, inserted))
        return true;
    // Clear of the side piece, the edit is made among the edits apart.
    const auto beside = besideSide(position, removed);
    if (!beside || !editApart(beside->at, removed, inserted))
        return false;
    if (beside->before)
        m_sideAt += inserted.size() - removed;
    return true;
}

std::optional<TextStore::Beside> TextStore::besideSide(qsizetype position,
                                                       qsizetype removed) const
{
    if (position + removed <= m_sideAt)
        return Beside{position, true};
    if (position >= m_sideAt + m_side.size())
        return Beside{position - m_sideGrowth, false};
    return std::nullopt;
}

qsizetype TextStore::gapDistance(qsizetype position, qsizetype removed) const
{
    return m_gapStart <= position ? position - m_gapStart
                                  : std::max<qsizetype>(0, m_gapStart - (position + removed));
}

bool TextStore::fitsInPlace(qsizetype size) const
{
    return size <= m_capacity && m_capacity <= 4 * size + 2 * kMinimumGap;
}

void TextStore::editBuffer(qsizetype position, qsizetype removed, QStringView inserted)
{
    const qsizetype size = m_size - removed + inserted.size();
    if (!fitsInPlace(size)) {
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
    m_shift = gapLength();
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
    m_shift = gapLength();
}

bool TextStore::editAside(qsizetype position, qsizetype removed, QStringView inserted)
{
    const qsizetype end = position + removed;
    if (m_sideAt == kNoSide) {
        // Only an edit the gap would have far to go to, and not a large one.
        if (gapDistance(position, removed) <= kEditsApart || removed > kEditsApart ||
            inserted.size() > kEditsApart)
            return false;
        m_side = inserted.toString();
        m_sideAt = position;
        m_sideTaken = removed;
        m_sideGrowth = inserted.size() - removed;
        return true;
    }
    // Edits that touch the side piece join it; they may take the buffer's units on either
    // side of it, which it then stands for too.
    const qsizetype side = m_side.size();
    if (position > m_sideAt + side || end < m_sideAt)
        return false;
    const Joining join = joining(m_sideAt, side, position, removed);
    if (side - (join.to - join.from) + inserted.size() > kEditsApart ||
        m_sideTaken + join.before + join.after > kEditsApart)
        return false;
    m_side.replace(join.from, join.to - join.from, inserted.data(), inserted.size());
    m_sideAt -= join.before;
    m_sideTaken += join.before + join.after;
    m_sideGrowth = m_side.size() - m_sideTaken;
    return true;
}

bool TextStore::takeInSide(qsizetype most)
{
    if (m_gapStart != m_sideAt) {
        moveGap(std::clamp(m_sideAt, m_gapStart - most, m_gapStart + most));
        if (m_gapStart != m_sideAt)
            return false;
    }
    // The gap is where the side piece goes: put in its place, it moves nothing else.
    const QString side = std::move(m_side);
    const qsizetype at = m_sideAt;
    const qsizetype taken = m_sideTaken;
    m_side = QString();
    m_sideAt = kNoSide;
    m_sideTaken = m_sideGrowth = 0;
    replace(at, taken, QStringView(side));
    return true;
}

bool TextStore::moveGapToward(qsizetype position, qsizetype most, qsizetype within)
{
    // Nothing moves while a copy out reads the store: that is waited for only by an edit.
    if (std::any_of(m_copiesOut.begin(), m_copiesOut.end(),
                    [](const std::shared_ptr<TextCopy>& copy) { return !copy->isDone(); }))
        return true;
    settleCopiesOut();
    if (!m_taken.isNull()) {
        // A text taken whole is brought in once its copy is done, a step at a time; with
        // no edits made meanwhile, the gap comes where it is asked for.
        if (copying())
            return true;
        if (!m_edited && canPutGapAt(position))
            m_gapStart = std::clamp<qsizetype>(position, 0, m_size);
        if (!bringIn(most))
            return true;
    }
    if (m_sideAt != kNoSide && !takeInSide(most))
        return true;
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

std::array<QStringView, 5> TextStore::spans(qsizetype position, qsizetype length) const
{
    Q_ASSERT(position >= 0 && length >= 0 && position + length <= size());
    std::array<QStringView, 5> parts;
    const qsizetype end = position + length;
    qsizetype at = position;
    for (QStringView& part : parts) {
        part = runFrom(at, end);
        at += part.size();
        if (at == end)
            break;
    }
    return parts;
}

QStringView TextStore::view(qsizetype position, qsizetype length, QString* scratch) const
{
    const auto parts = spans(position, length);
    if (parts[1].isEmpty())
        return parts[0];
    scratch->resize(0); // keeps its room for the next copy
    for (const QStringView part : parts)
        scratch->append(part);
    return *scratch;
}

QString TextStore::mid(qsizetype position, qsizetype length) const
{
    const auto parts = spans(position, length);
    QString text;
    text.reserve(length);
    for (const QStringView part : parts)
        text.append(part);
    return text;
}

} // namespace orvak
