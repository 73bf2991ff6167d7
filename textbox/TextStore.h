#pragma once

#include "Partitioning.h"

#include <QString>
#include <QStringView>
#include <algorithm>
#include <memory>
#include <vector>

namespace orvak {

// A run of units that pieces read: a block of the store's own, or a text given as it is.
// Units a piece reads never change, so a piece may be shared by any number of slices.
struct TextPiece {
    std::shared_ptr<const void> block; // keeps the units alive
    const char16_t* units = nullptr;
    qsizetype length = 0;
    // The text given, when the block is one: the piece may read all of it or a part.
    const QString* given = nullptr;
    QStringView view() const { return {units, length}; }
    bool isAllGiven() const
    {
        return given && units == reinterpret_cast<const char16_t*>(given->constData()) &&
               length == given->size();
    }
    // The units [from, from + count) of this piece, as a piece of the same block.
    TextPiece part(qsizetype from, qsizetype count) const
    {
        TextPiece piece = *this;
        piece.units += from;
        piece.length = count;
        return piece;
    }
};

// A stretch of text as the pieces that hold it: copying one copies the list of pieces, never
// the units. What the clipboard, Undo and Redo keep of the text: it stays as it was, whatever
// is done to the text it came from.
class TextSlice {
public:
    TextSlice() = default;
    // The text as it is, shared (Qt's strings are shared when copied), not copied.
    explicit TextSlice(const QString& text);

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const std::vector<TextPiece>& pieces() const { return m_pieces; }

    // The text in one string: the string given, where the slice is one whole; else a copy.
    QString toString() const;
    // Units [from, from + length) of this slice.
    TextSlice sliced(qsizetype from, qsizetype length) const;
    void append(const TextSlice& other);
    void prepend(const TextSlice& other);

private:
    friend class TextStore;
    void add(TextPiece piece);

    std::vector<TextPiece> m_pieces;
    qsizetype m_size = 0;
};

// The text as UTF-16 units in pieces (a piece table): each piece reads a run of a block that
// never changes where it is read. Typed text is appended to a block of the store's own (64 Ki
// units, a new one when it is full) and read there by a piece that grows as the typing goes
// on; a large text given (a paste, a text set) becomes a block as it is, with no copy; an
// edit anywhere splits a piece or two and removes the pieces between. So an edit costs the
// pieces it touches, never the units around it, wherever the last edit was; and a stretch of
// the text taken out (TextSlice) is its pieces, shared, so that the clipboard and Undo keep a
// text of any size without copying it, and the store goes on with edits meanwhile.
//
// Reading a unit finds its piece: the piece last found is kept, so reading on from there is
// a comparison. A run of units never crosses a piece's end: reads across pieces come back as
// one span each, or copied for a caller that needs them in one piece.
class TextStore {
public:
    TextStore() = default;
    TextStore(const TextStore&) = delete;
    TextStore& operator=(const TextStore&) = delete;

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

    QChar at(qsizetype position) const
    {
        if (size_t(position - m_hitStart) >= size_t(m_hitLength)) [[unlikely]]
            find(position);
        return QChar(m_hitUnits[position - m_hitStart]);
    }

    // The units from `position` on, up to `end` or to the end of their piece, whichever
    // comes first.
    QStringView runFrom(qsizetype position, qsizetype end) const
    {
        if (size_t(position - m_hitStart) >= size_t(m_hitLength))
            find(position);
        const qsizetype inPiece = position - m_hitStart;
        return {m_hitUnits + inPiece, std::min(end - position, m_hitLength - inPiece)};
    }

    // Replaces `removed` units at `position` with `inserted`, copied into the store's blocks.
    void replace(qsizetype position, qsizetype removed, QStringView inserted);
    // The same; a large text is taken as it is, shared, not copied.
    void replace(qsizetype position, qsizetype removed, const QString& inserted);
    // The same with the pieces of a slice, shared.
    void replace(qsizetype position, qsizetype removed, const TextSlice& inserted);

    // The stretch [position, position + length) as its pieces, shared.
    TextSlice slice(qsizetype position, qsizetype length) const;
    // The stretch as a span per piece, in order; valid until the next edit.
    std::vector<QStringView> spans(qsizetype position, qsizetype length) const;
    // The stretch in one piece: a view into the store, or, across pieces, of a copy kept in
    // *scratch. Valid until the next edit, or until *scratch changes.
    QStringView view(qsizetype position, qsizetype length, QString* scratch) const;
    QString mid(qsizetype position, qsizetype length) const;
    TextSlice all() const { return slice(0, m_size); }
    QString toString() const { return all().toString(); }

    // How many pieces the text is in.
    qsizetype pieceCount() const { return qsizetype(m_pieces.size()); }

    // Units in a block of the store's own; a text copied in that is larger gets one of its
    // size. And the size from which a text given whole is taken as it is.
    static constexpr qsizetype kBlock = 64 * 1024;
    static constexpr qsizetype kTakenFrom = kBlock;

private:
    class OwnBlock;

    // Finds the piece holding `position` (before the end) and keeps it as the one last found.
    void find(qsizetype position) const;
    // The index of the piece that starts at `position`, splitting the piece it falls in;
    // the number of pieces where it is the end.
    size_t splitAt(qsizetype position);
    // Removes units [position, position + removed); returns the index where they were.
    size_t removeAt(qsizetype position, qsizetype removed);
    // Puts pieces in at index `at`, which starts at `position`.
    void insertPieces(size_t at, qsizetype position, const std::vector<TextPiece>& pieces);
    void forgetHit() const { m_hitLength = 0; }

    std::vector<TextPiece> m_pieces;
    Partitioning m_starts; // where each piece starts, and the text's end after the last
    qsizetype m_size = 0;
    // The block typed text goes into, and how much of it is used.
    std::shared_ptr<OwnBlock> m_open;
    // The piece last found: where it starts, its units and its length (0 for none).
    mutable qsizetype m_hitStart = 0;
    mutable qsizetype m_hitLength = 0;
    mutable const char16_t* m_hitUnits = nullptr;
    mutable size_t m_hitIndex = 0;
};

} // namespace orvak
