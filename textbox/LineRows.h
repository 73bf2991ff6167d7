#pragma once

#include "Partitioning.h"

#include <algorithm>

namespace orvak {

// Where the rows of one long line start, counted from the line's start. The rows wrapped so
// far are kept as partitions; after them, where wrapping has not reached yet, rows of one
// length stand in until it does. Those are counted, not stored: a paste of hundreds of
// megabytes into a line brings millions of them on one key.
class LineRows {
public:
    size_t count() const { return m_wrapped.count() + m_standIns; }

    qsizetype positionOf(size_t row) const
    {
        const size_t wrapped = m_wrapped.count();
        return row < wrapped ? m_wrapped.positionOf(row)
                             : m_standInStart + qsizetype(row - wrapped) * m_standInLength;
    }

    // The last row that starts at or before `position`.
    size_t partitionOf(qsizetype position) const
    {
        if (m_standIns == 0 || position < m_standInStart)
            return m_wrapped.partitionOf(position);
        return m_wrapped.count() +
               std::min(m_standIns - 1, size_t((position - m_standInStart) / m_standInLength));
    }

    // The rows wrapped: all but those standing in, which all come after them.
    Partitioning& wrapped() { return m_wrapped; }
    const Partitioning& wrapped() const { return m_wrapped; }
    size_t wrappedCount() const { return m_wrapped.count(); }
    bool hasStandIns() const { return m_standIns > 0; }
    // Where the first row standing in starts; only while there are some.
    qsizetype standInStart() const { return m_standInStart; }

    // Every row after `row`, one of the rows wrapped, moves by `delta`.
    void insertText(size_t row, qsizetype delta)
    {
        m_wrapped.insertText(row, delta);
        m_standInStart += delta;
    }

    // Removes the rows after `after` up to `last`; rows standing in up to `after` are kept
    // as rows wrapped, and those after `last` stay where they are.
    void removeRows(size_t after, size_t last)
    {
        if (after >= m_wrapped.count() && m_standIns > 0) {
            const size_t made = std::min(m_standIns, after - m_wrapped.count() + 1);
            m_wrapped.appendEvery(m_standInStart, m_standInLength,
                                  m_standInStart + qsizetype(made - 1) * m_standInLength + 1);
            dropStandIns(made);
        }
        const size_t wrapped = m_wrapped.count();
        if (after + 1 < wrapped)
            m_wrapped.removePartitions(after + 1, std::min(last + 1, wrapped) - after - 1);
        if (last >= wrapped)
            dropStandIns(last - wrapped + 1);
    }

    // After the last row wrapped (with none standing in), rows of `length` (at least 1) from
    // `from` on, as many as start before `until`.
    void standIn(qsizetype from, qsizetype length, qsizetype until)
    {
        m_standInStart = from;
        m_standInLength = length;
        endStandInsAt(until);
    }

    // The line now ends at `until`: as many rows stand in as start before it.
    void endStandInsAt(qsizetype until)
    {
        m_standIns =
            until > m_standInStart ? size_t((until - m_standInStart - 1) / m_standInLength + 1) : 0;
    }

private:
    void dropStandIns(size_t n)
    {
        n = std::min(n, m_standIns);
        m_standInStart += qsizetype(n) * m_standInLength;
        m_standIns -= n;
    }

    Partitioning m_wrapped;
    qsizetype m_standInStart = 0;
    qsizetype m_standInLength = 1;
    size_t m_standIns = 0;
};

} // namespace orvak
