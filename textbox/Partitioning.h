#pragma once

#include "GrowingArray.h"

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace orvak {

// A vector with a gap where it was last changed: inserting or erasing next to the last
// change moves nothing but the gap. Growing it moves nothing either where it is large
// (GrowingArray).
template <typename T> class SplitVector {
public:
    size_t size() const { return m_body.size() - m_gapLength; }
    T operator[](size_t i) const { return i < m_gapStart ? m_body[i] : m_body[i + m_gapLength]; }
    T& operator[](size_t i) { return i < m_gapStart ? m_body[i] : m_body[i + m_gapLength]; }

    void insert(size_t at, T value)
    {
        if (m_gapLength == 0) {
            moveGap(size());
            const size_t grow = std::max<size_t>(16, m_body.size() / 2);
            m_body.resize(m_body.size() + grow);
            m_gapLength = grow;
        }
        moveGap(at);
        m_body[m_gapStart++] = value;
        --m_gapLength;
    }

    // Room for `count` more at the gap without growing again: one allocation for many
    // inserts, and only what follows the gap moves.
    void reserve(size_t count)
    {
        if (m_gapLength >= count)
            return;
        const size_t after = m_body.size() - m_gapStart - m_gapLength;
        m_body.resize(m_body.size() + count - m_gapLength);
        T* const body = m_body.data();
        std::memmove(body + m_gapStart + count, body + m_gapStart + m_gapLength, after * sizeof(T));
        m_gapLength = count;
    }

    void erase(size_t at, size_t count)
    {
        if (at + count == size()) {
            // The last ones: cut off where they are. After the gap, it stays put; else it
            // goes with them, empty (it is anywhere), and the memory stays for what comes.
            if (at >= m_gapStart) {
                m_body.resize(m_body.size() - count);
            } else {
                m_body.resize(at);
                m_gapStart = at;
                m_gapLength = 0;
            }
            return;
        }
        moveGap(at);
        m_gapLength += count;
    }

    // Appends after the last, wherever the gap is: nothing moves. A gap at the end takes it;
    // elsewhere, the last value stands at the body's end.
    void append(T value)
    {
        if (m_gapLength == 0) {
            // An empty gap is anywhere: it opens at the end, where appends go.
            m_gapStart = size();
            makeRoom();
        }
        if (m_gapStart == size()) {
            m_body[m_gapStart++] = value;
            --m_gapLength;
        } else {
            m_body.push_back(value);
        }
    }
    // Room for `count` more appended, grown by half at least. A gap a little before the end
    // (where the cursor's row was readied) is brought there first.
    void reserveAppended(size_t count)
    {
        constexpr size_t kNear = 64 * 1024;
        if (m_gapLength > 0 && size() - m_gapStart <= kNear)
            moveGap(size());
        if (m_gapStart == size())
            reserve(count);
        else if (m_body.capacity() - m_body.size() < count)
            m_body.reserve(std::max(m_body.size() + count, m_body.capacity() * 3 / 2));
    }

    // An empty gap given room for the edits to come, a sixteenth of the size at least.
    void makeRoom()
    {
        if (m_gapLength == 0)
            reserve(std::max<size_t>(16, size() / 16));
    }

    size_t gapStart() const { return m_gapStart; }
    size_t gapLength() const { return m_gapLength; }

    // Brings the gap to `at`, where the next changes are expected.
    void moveGap(size_t at)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T* const body = m_body.data();
        if (m_gapLength == 0) {
            // An empty gap is anywhere.
        } else if (at < m_gapStart) {
            std::memmove(body + at + m_gapLength, body + at, (m_gapStart - at) * sizeof(T));
        } else if (at > m_gapStart) {
            std::memmove(body + m_gapStart, body + m_gapStart + m_gapLength,
                         (at - m_gapStart) * sizeof(T));
        }
        m_gapStart = at;
    }

private:
    GrowingArray<T> m_body;
    size_t m_gapStart = 0;
    size_t m_gapLength = 0;
};

// Ascending positions that split a range into partitions (line starts in the text, or rows
// before each line). Inserting into a partition moves every later one: that move is kept as
// a pending step, applied as later edits and look-ups pass over it, so that a run of edits
// in one place costs nothing for the partitions after it.
class Partitioning {
public:
    Partitioning() { m_body.insert(0, 0); }

    size_t count() const { return m_body.size(); }

    qsizetype positionOf(size_t partition) const
    {
        const qsizetype stored = m_body[partition];
        return partition > m_stepPartition ? stored + m_stepLength : stored;
    }

    // Moves one partition to `position`, which must keep the order: nothing else moves.
    void setPosition(size_t partition, qsizetype position)
    {
        m_body[partition] = partition > m_stepPartition ? position - m_stepLength : position;
    }

    // Every partition after `partition` moves by `delta`.
    void insertText(size_t partition, qsizetype delta)
    {
        if (m_stepLength != 0) {
            if (partition >= m_stepPartition) {
                const size_t last = count() - 1;
                if (last - partition < partition - m_stepPartition) {
                    // Fewer partitions follow this one than lie between it and the step:
                    // they move now, and the step stays where it is.
                    for (size_t i = partition + 1; i <= last; ++i)
                        m_body[i] += delta;
                    return;
                }
                applyStep(partition);
            } else if (partition + count() / 10 >= m_stepPartition) {
                backStep(partition); // near: take back the little the step covers
            } else {
                applyStep(count() - 1);
                m_stepPartition = partition;
            }
        } else {
            m_stepPartition = partition;
        }
        m_stepLength += delta;
    }

    // A new partition at index `partition`, at `position`.
    void insertPartition(size_t partition, qsizetype position)
    {
        if (m_stepPartition < partition)
            applyStep(partition);
        m_body.insert(partition, position);
        ++m_stepPartition;
    }

    // Room for `n` more partitions: one allocation for many inserts.
    void reserve(size_t n) { m_body.reserve(n); }

    // New partitions after the last, at `from` and every `step` (at least 1) after it, before
    // `until`: written in one run, as many as millions of rows of a long line are. Neither
    // the pending step nor the gap moves: they stay where the next edit is.
    void appendEvery(qsizetype from, qsizetype step, qsizetype until)
    {
        if (from >= until)
            return;
        settleStepNearEnd();
        m_body.reserveAppended(size_t((until - from - 1) / step + 1));
        for (qsizetype at = from; at < until; at += step)
            m_body.append(at - m_stepLength);
    }

    // New partitions after the last, at each of `positions` (ascending) less `base`.
    void appendEach(std::span<const qsizetype> positions, qsizetype base)
    {
        settleStepNearEnd();
        m_body.reserveAppended(positions.size());
        for (const qsizetype position : positions)
            m_body.append(position - base - m_stepLength);
    }

    // Removes partitions [first, first + n); the ones after keep their positions.
    void removePartitions(size_t first, size_t n)
    {
        if (n == 0)
            return;
        if (first == 0) {
            applyStep(count() - 1);
            m_body.erase(0, n);
            m_stepPartition = count() - 1;
            return;
        }
        // The pending step is not applied to partitions about to go: those after them stay
        // pending as they were, the step's place moving with them.
        if (m_stepPartition >= first + n)
            m_stepPartition -= n;
        else if (m_stepPartition >= first)
            m_stepPartition = first - 1;
        m_body.erase(first, n);
    }

    // Readies the partitions around `partition` for changes: later changes there move
    // nothing else.
    void prepareAt(size_t partition)
    {
        if (m_stepLength != 0)
            applyStep(count() - 1);
        m_body.moveGap(std::min(partition, count()));
        m_body.makeRoom();
    }

    // Whether changes around `partition` move at most `within` partitions (a pending step
    // aside, which moves the shorter way).
    bool isPreparedNear(size_t partition, size_t within) const
    {
        const size_t gap = m_body.gapStart();
        return m_body.gapLength() > 0 &&
               (gap > partition ? gap - partition : partition - gap) <= within;
    }

    // The last partition that starts at or before `position`.
    size_t partitionOf(qsizetype position) const
    {
        size_t low = 0;
        size_t high = count();
        while (high - low > 1) {
            const size_t middle = (low + high) / 2;
            if (positionOf(middle) <= position)
                low = middle;
            else
                high = middle;
        }
        return low;
    }

private:
    // A pending step a few partitions before the end is applied before partitions are
    // appended: those would carry it too, to be applied the next time it moves.
    void settleStepNearEnd()
    {
        constexpr size_t kNear = 4096;
        if (m_stepLength != 0 && count() - 1 - m_stepPartition <= kNear)
            applyStep(count() - 1);
    }

    void applyStep(size_t partition)
    {
        partition = std::min(partition, count() - 1);
        for (size_t i = m_stepPartition + 1; m_stepLength != 0 && i <= partition; ++i)
            m_body[i] += m_stepLength;
        m_stepPartition = partition;
        if (m_stepPartition >= count() - 1) {
            m_stepPartition = count() - 1;
            m_stepLength = 0;
        }
    }

    void backStep(size_t partition)
    {
        for (size_t i = partition + 1; i <= m_stepPartition; ++i)
            m_body[i] -= m_stepLength;
        m_stepPartition = partition;
    }

    SplitVector<qsizetype> m_body;
    size_t m_stepPartition = 0;
    qsizetype m_stepLength = 0;
};

} // namespace orvak
