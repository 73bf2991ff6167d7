// The text in pieces of blocks that never change where they are read: an edit costs the
// pieces it touches, and a stretch taken out costs its pieces.
#include "TextStore.h"

#include "UnitBuffer.h"

#include <cstring>

namespace orvak {

// A block of the store's own: units appended, never changed once a piece reads them.
class TextStore::OwnBlock {
public:
    explicit OwnBlock(qsizetype capacity) : m_units(size_t(capacity)), m_capacity(capacity) {}

    const char16_t* end() const { return m_units.get() + m_used; }
    qsizetype room() const { return m_capacity - m_used; }
    // Appends the units (there must be room); returns where they are.
    const char16_t* append(QStringView units)
    {
        char16_t* const at = m_units.get() + m_used;
        if (!units.isEmpty()) // an empty view may have no data at all
            std::memcpy(at, units.utf16(), size_t(units.size()) * sizeof(char16_t));
        m_used += units.size();
        return at;
    }

private:
    UnitBuffer m_units;
    qsizetype m_capacity;
    qsizetype m_used = 0;
};

namespace {

// Whether `second` reads on right where `first` ends, in the same block.
bool continues(const TextPiece& first, const TextPiece& second)
{
    return first.block == second.block && first.units + first.length == second.units;
}

} // namespace

// ---- TextSlice ---------------------------------------------------------------------------

TextSlice::TextSlice(const QString& text)
{
    if (text.isEmpty())
        return;
    // Read through constData(): utf16() would copy a string of raw data to end it with a 0.
    auto given = std::make_shared<const QString>(text);
    const QString* const string = given.get();
    add(TextPiece{std::move(given), reinterpret_cast<const char16_t*>(string->constData()),
                  string->size(), string});
}

void TextSlice::add(TextPiece piece)
{
    if (piece.length == 0)
        return;
    m_size += piece.length;
    if (!m_pieces.empty() && continues(m_pieces.back(), piece)) {
        m_pieces.back().length += piece.length;
        return;
    }
    m_pieces.push_back(std::move(piece));
}

QString TextSlice::toString() const
{
    if (m_pieces.size() == 1 && m_pieces.front().isAllGiven())
        return *m_pieces.front().given;
    QString text(m_size, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(text.data());
    for (const TextPiece& piece : m_pieces) {
        std::memcpy(to, piece.units, size_t(piece.length) * sizeof(char16_t));
        to += piece.length;
    }
    return text;
}

TextSlice TextSlice::sliced(qsizetype from, qsizetype length) const
{
    Q_ASSERT(from >= 0 && length >= 0 && from + length <= m_size);
    TextSlice part;
    qsizetype at = 0;
    for (const TextPiece& piece : m_pieces) {
        const qsizetype end = at + piece.length;
        if (end > from && at < from + length) {
            const qsizetype start = std::max(from, at);
            part.add(piece.part(start - at, std::min(from + length, end) - start));
        }
        at = end;
        if (at >= from + length)
            break;
    }
    return part;
}

void TextSlice::append(const TextSlice& other)
{
    for (const TextPiece& piece : other.m_pieces)
        add(piece);
}

void TextSlice::prepend(const TextSlice& other)
{
    TextSlice joined = other;
    joined.append(*this);
    *this = std::move(joined);
}

// ---- TextStore ---------------------------------------------------------------------------

void TextStore::find(qsizetype position) const
{
    Q_ASSERT(position >= 0 && position < m_size);
    const size_t index = m_starts.partitionOf(position);
    const TextPiece& piece = m_pieces[index];
    m_hitIndex = index;
    m_hitStart = m_starts.positionOf(index);
    m_hitLength = piece.length;
    m_hitUnits = piece.units;
}

size_t TextStore::splitAt(qsizetype position)
{
    if (position >= m_size)
        return m_pieces.size();
    const size_t index = m_starts.partitionOf(position);
    const qsizetype start = m_starts.positionOf(index);
    if (start == position)
        return index;
    const qsizetype before = position - start;
    TextPiece after = m_pieces[index].part(before, m_pieces[index].length - before);
    m_pieces[index].length = before;
    m_pieces.insert(m_pieces.begin() + qsizetype(index) + 1, std::move(after));
    m_starts.insertPartition(index + 1, position);
    return index + 1;
}

size_t TextStore::removeAt(qsizetype position, qsizetype removed)
{
    const size_t first = splitAt(position);
    if (removed == 0)
        return first;
    const size_t end = splitAt(position + removed);
    // The partition of the first piece removed stays, at `position`: it starts what follows.
    m_pieces.erase(m_pieces.begin() + qsizetype(first), m_pieces.begin() + qsizetype(end));
    m_starts.removePartitions(first + 1, end - first);
    m_starts.insertText(first, -removed);
    m_size -= removed;
    if (m_size == 0)
        m_open.reset(); // nothing left: no block of the store's own is kept for it
    return first;
}

void TextStore::insertPieces(size_t at, qsizetype position, const std::vector<TextPiece>& pieces)
{
    if (pieces.empty())
        return;
    qsizetype offset = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        m_starts.insertPartition(at + i, position + offset);
        offset += pieces[i].length;
    }
    m_pieces.insert(m_pieces.begin() + qsizetype(at), pieces.begin(), pieces.end());
    // What followed moves after them.
    m_starts.insertText(at + pieces.size() - 1, offset);
    m_size += offset;
    // Pieces that read on from one another are one again (Undo putting back what an edit
    // had split off), at both ends of what came in.
    const auto join = [&](size_t second) {
        if (second == 0 || second >= m_pieces.size() ||
            !continues(m_pieces[second - 1], m_pieces[second]))
            return;
        m_pieces[second - 1].length += m_pieces[second].length;
        m_pieces.erase(m_pieces.begin() + qsizetype(second));
        m_starts.removePartitions(second, 1);
    };
    join(at + pieces.size());
    join(at);
}

void TextStore::replace(qsizetype position, qsizetype removed, QStringView inserted)
{
    Q_ASSERT(position >= 0 && removed >= 0 && position + removed <= m_size);
    forgetHit();
    const size_t at = removeAt(position, removed);
    if (inserted.isEmpty())
        return;
    // Typing on where the last units typed went: the piece that reads them grows.
    if (at > 0 && m_open && m_pieces[at - 1].block == m_open &&
        m_pieces[at - 1].units + m_pieces[at - 1].length == m_open->end() &&
        m_open->room() >= inserted.size()) {
        m_open->append(inserted);
        m_pieces[at - 1].length += inserted.size();
        m_starts.insertText(at - 1, inserted.size());
        m_size += inserted.size();
        return;
    }
    std::shared_ptr<OwnBlock> block;
    if (m_open && m_open->room() >= inserted.size()) {
        block = m_open;
    } else if (inserted.size() >= kBlock) {
        block = std::make_shared<OwnBlock>(inserted.size()); // a block of its own
    } else {
        m_open = std::make_shared<OwnBlock>(kBlock);
        block = m_open;
    }
    const char16_t* const units = block->append(inserted);
    insertPieces(at, position, {TextPiece{std::move(block), units, inserted.size(), nullptr}});
}

void TextStore::replace(qsizetype position, qsizetype removed, const QString& inserted)
{
    if (inserted.size() < kTakenFrom)
        return replace(position, removed, QStringView(inserted));
    replace(position, removed, TextSlice(inserted));
}

void TextStore::replace(qsizetype position, qsizetype removed, const TextSlice& inserted)
{
    Q_ASSERT(position >= 0 && removed >= 0 && position + removed <= m_size);
    forgetHit();
    const size_t at = removeAt(position, removed);
    insertPieces(at, position, inserted.pieces());
}

TextSlice TextStore::slice(qsizetype position, qsizetype length) const
{
    Q_ASSERT(position >= 0 && length >= 0 && position + length <= m_size);
    TextSlice part;
    if (length == 0)
        return part;
    const qsizetype end = position + length;
    for (size_t index = m_starts.partitionOf(position); index < m_pieces.size(); ++index) {
        const qsizetype start = m_starts.positionOf(index);
        if (start >= end)
            break;
        const TextPiece& piece = m_pieces[index];
        const qsizetype from = std::max(start, position);
        part.add(piece.part(from - start, std::min(start + piece.length, end) - from));
    }
    return part;
}

std::vector<QStringView> TextStore::spans(qsizetype position, qsizetype length) const
{
    Q_ASSERT(position >= 0 && length >= 0 && position + length <= m_size);
    std::vector<QStringView> parts;
    const qsizetype end = position + length;
    for (qsizetype at = position; at < end;) {
        const QStringView run = runFrom(at, end);
        parts.push_back(run);
        at += run.size();
    }
    return parts;
}

QStringView TextStore::view(qsizetype position, qsizetype length, QString* scratch) const
{
    if (length == 0)
        return {};
    const QStringView first = runFrom(position, position + length);
    if (first.size() == length)
        return first;
    scratch->resize(0); // keeps its room for the next copy
    scratch->reserve(length);
    for (qsizetype at = position; at < position + length;) {
        const QStringView run = runFrom(at, position + length);
        scratch->append(run);
        at += run.size();
    }
    return *scratch;
}

QString TextStore::mid(qsizetype position, qsizetype length) const
{
    QString text;
    text.reserve(length);
    for (qsizetype at = position; at < position + length;) {
        const QStringView run = runFrom(at, position + length);
        text.append(run);
        at += run.size();
    }
    return text;
}

} // namespace orvak
