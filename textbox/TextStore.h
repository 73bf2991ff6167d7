#pragma once

#include "UnitBuffer.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace orvak {

// A stretch of a store's text copied out on a thread of its own (TextStore::copyOut): the
// key that asks for it waits for nothing; whoever needs the string waits for the rest.
class TextCopy {
public:
    TextCopy() = default;
    ~TextCopy() { wait(); }
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;

    // The text, once copied. Asked on the thread that edits the store.
    QString text()
    {
        wait();
        return m_text;
    }
    void wait()
    {
        if (m_copier.joinable())
            m_copier.join();
    }
    bool isDone() const { return m_done.load(std::memory_order_acquire); }

private:
    friend class TextStore;
    QString m_text;
    std::thread m_copier;
    std::atomic<bool> m_done{true};
    std::atomic<bool> m_abandoned{false}; // nobody will ask for it: the copier may stop
};

// The text as UTF-16 units in one buffer with a gap at the place last edited (a gap buffer).
// Typing goes into the gap, so an edit moves only the units between the last edit and this
// one, never the whole text; the gap grows with the text, and the buffer shrinks again when
// most of the text is removed.
//
// A gap buffer rather than a piece table or a rope: edits in a text box come in runs at one
// place, reading a unit is a comparison or two, and the storage is the text plus one gap,
// with no pieces to merge or nodes to balance. Reads never move the gap: a stretch across it
// comes back as two spans, or is copied for a caller that needs it in one piece.
//
// A large text that replaces all there is is taken as it is (it is implicitly shared): it is
// read from there at once while a thread of the store copies it into the store's buffer.
// Edits meanwhile, as long as they stay together (typing, a paste, Backspace and Undo at one
// place), are kept apart and read in their place: the text is then the taken text's units
// before them, the edits, and its units after them. Once the copy is done, while the box is
// idle, the units after the edits are copied to the end of the store's buffer a step at a
// time, the edits put in their place, and the taken text let go, with the gap where the
// edits are (where the cursor is, when there were none). An edit elsewhere is kept as a side
// piece (below); a large one, or one at a third place, first waits for all that. Showing a
// text of hundreds of megabytes then does not wait for a copy into fresh memory, and neither
// do keys right after it.
//
// An edit far from the gap (the first key after a jump in a text of hundreds of megabytes)
// is kept apart the same way, as a side piece: the text is then the buffer's units (those of
// a taken text too) before it, the side piece, and the buffer's units after those it took.
// Edits that stay together go into the side piece; while the box is idle, once a taken text
// is in, the gap comes to it a step at a time and takes it in. An edit elsewhere, or a large
// one, first waits for that.
class TextStore {
public:
    TextStore() = default;
    ~TextStore();
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    qsizetype size() const { return m_size + m_sideGrowth; }
    bool isEmpty() const { return size() == 0; }

    QChar at(qsizetype position) const
    {
        if (position >= m_sideAt) [[unlikely]] {
            const qsizetype inSide = position - m_sideAt;
            if (inSide < m_side.size())
                return m_side.at(inSide);
            return bufferAt(position - m_sideGrowth);
        }
        return bufferAt(position);
    }

    // The units from `position` on, up to `end` or to the gap (or to edits kept apart, see
    // above), whichever comes first.
    QStringView runFrom(qsizetype position, qsizetype end) const
    {
        if (position < m_sideAt)
            return bufferRunFrom(position, std::min(end, m_sideAt));
        const qsizetype inSide = position - m_sideAt;
        if (inSide < m_side.size())
            return QStringView(m_side).sliced(inSide,
                                              std::min(end - position, m_side.size() - inSide));
        return bufferRunFrom(position - m_sideGrowth, end - m_sideGrowth);
    }

    // Replaces `removed` units at `position` with `inserted`, which must not be a view of
    // this store.
    void replace(qsizetype position, qsizetype removed, QStringView inserted);
    // The same; a large text that replaces all is taken without a copy (see above).
    void replace(qsizetype position, qsizetype removed, const QString& inserted);

    // The stretch [position, position + length) as one to five spans in order, the last
    // ones empty: two across the gap, three across edits kept apart, five across a side
    // piece with the gap before and after it.
    std::array<QStringView, 5> spans(qsizetype position, qsizetype length) const;
    // The stretch in one piece: a view into the store, or, across the gap, of a copy kept in
    // *scratch. Valid until the next edit, or until *scratch changes.
    QStringView view(qsizetype position, qsizetype length, QString* scratch) const;
    QString mid(qsizetype position, qsizetype length) const;
    // The same, copied on a thread of its own when it is large (see TextCopy); the store
    // changes nothing it reads until the copy is done (an edit meanwhile waits for it).
    // Copies nobody holds any more (a selection replaced by the next) stop early.
    std::shared_ptr<TextCopy> copyOut(qsizetype position, qsizetype length) const;
    QString toString() const { return mid(0, size()); }

    // Moves the gap toward `position` by `most` units at most (toward a side piece first,
    // and takes it in): an edit there then moves little. True while the gap is still further
    // than `within` from it.
    bool moveGapToward(qsizetype position, qsizetype most, qsizetype within);
    bool gapIsNear(qsizetype position, qsizetype within) const
    {
        return m_taken.isNull() && m_sideAt == kNoSide && std::abs(position - m_gapStart) <= within;
    }

    // Units held, gap included.
    qsizetype capacity() const { return m_capacity; }

private:
    static constexpr qsizetype kNoSide = std::numeric_limits<qsizetype>::max();

    // The buffer's own text (without a side piece): a unit, and a run up to the gap or to
    // edits kept apart from a text taken whole.
    QChar bufferAt(qsizetype position) const
    {
        if (position < m_gapStart)
            return QChar(m_units[position]);
        const qsizetype inEdits = position - m_gapStart;
        if (inEdits < m_edits.size())
            return m_edits.at(inEdits);
        return QChar(m_units[position + m_shift]);
    }
    QStringView bufferRunFrom(qsizetype position, qsizetype end) const
    {
        if (position < m_gapStart)
            return {m_units + position, std::min(end, m_gapStart) - position};
        const qsizetype inEdits = position - m_gapStart;
        if (inEdits < m_edits.size())
            return QStringView(m_edits).sliced(inEdits,
                                               std::min(end - position, m_edits.size() - inEdits));
        return {m_units + position + m_shift, end - position};
    }

    // Whether the buffer holds a text of `size` units as it is: neither too small nor mostly
    // empty.
    bool fitsInPlace(qsizetype size) const;
    // How many units the gap moves over to come to an edit there.
    qsizetype gapDistance(qsizetype position, qsizetype removed) const;
    // The edit made in the buffer's own text, the gap brought to it.
    void editBuffer(qsizetype position, qsizetype removed, QStringView inserted);
    // An edit far from the gap kept as a side piece, or one that joins the side piece; false
    // if it cannot be (see above).
    bool editAside(qsizetype position, qsizetype removed, QStringView inserted);
    // Brings the gap toward the side piece `most` units at a time and takes it in there:
    // true once it is in.
    bool takeInSide(qsizetype most);
    // True while a text taken whole is still being copied.
    bool copying() const { return !m_taken.isNull() && !m_copied.load(std::memory_order_acquire); }
    qsizetype gapLength() const { return m_capacity - m_size; }
    // Where an edit clear of the side piece falls in the buffer's own text, and whether it
    // comes before the piece (which then moves with it); none where it touches the piece.
    struct Beside {
        qsizetype at;
        bool before;
    };
    std::optional<Beside> besideSide(qsizetype position, qsizetype removed) const;
    // An edit of a text taken whole made without waiting for it: among the edits apart, or
    // in a side piece; false if it cannot be (see above).
    bool editOverTaken(qsizetype position, qsizetype removed, QStringView inserted);
    // An edit of a text taken whole made apart from it; false if it cannot be (see above).
    bool editApart(qsizetype position, qsizetype removed, QStringView inserted);
    // Brings a text taken whole, once copied, into the store's buffer `most` units at a time:
    // true once it is there, and let go.
    bool bringIn(qsizetype most);
    // No edits kept apart, and nothing of a taken text brought in yet.
    void forgetEditsApart();
    // Whether a text taken whole, not edited yet, may have its gap at `position`: the units
    // before it, copied into the buffer, must not lie where units of its end were brought.
    bool canPutGapAt(qsizetype position) const { return position <= m_capacity - m_broughtIn; }
    // Ends the reading of a text taken whole, waiting for its copy: the store then reads
    // and writes its own buffer.
    void own();
    void moveGap(qsizetype to);
    // A new buffer for a text of `size` units once `removed` units at `position` are gone,
    // with the gap at `position`.
    void reallocate(qsizetype position, qsizetype removed, qsizetype size);

    // Waits for the copies out still reading the store: it is about to change.
    void settleCopiesOut();

    mutable std::vector<std::shared_ptr<TextCopy>> m_copiesOut; // that may still be copying
    UnitBuffer m_data;                 // the gap left uninitialised: nothing reads it
    const char16_t* m_units = nullptr; // where the text is read: m_data, or m_taken's units
    qsizetype m_shift = 0;             // from a position past the gap to its unit in m_units
    QString m_taken;                   // a text taken whole, while m_data is filled from it
    QString m_edits;                   // the edits made meanwhile, read at the gap
    bool m_edited = false;
    qsizetype m_broughtIn = 0; // units of m_taken's end already at the end of m_data
    std::thread m_copier;
    std::atomic<bool> m_copied{false};
    qsizetype m_capacity = 0;
    qsizetype m_size = 0; // of the buffer's own text, the side piece aside
    qsizetype m_gapStart = 0;
    // The side piece: where it starts, the buffer's units it stands for (from there on), and
    // how much longer it makes the text.
    QString m_side;
    qsizetype m_sideAt = kNoSide;
    qsizetype m_sideTaken = 0;
    qsizetype m_sideGrowth = 0;
};

} // namespace orvak
