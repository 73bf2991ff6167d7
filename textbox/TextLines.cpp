// The text's line index, kept up edit by edit, and the watcher told of each edit.
#include "TextLines.h"

namespace orvak {

TextLines::TextLines() : m_text(std::make_unique<TextStore>()) {}

void TextLines::replace(qsizetype position, qsizetype removed, QStringView inserted)
{
    replace(position, removed, Inserted{inserted.size(), inserted});
}

void TextLines::replace(qsizetype position, qsizetype removed, const QString& inserted)
{
    replace(position, removed, Inserted{inserted.size(), inserted, &inserted});
}

void TextLines::replace(qsizetype position, qsizetype removed, const Excerpt& inserted)
{
    replace(position, removed, Inserted{inserted.size(), {}, nullptr, &inserted});
}

std::vector<qsizetype> TextLines::breaksIn(qsizetype from, qsizetype length) const
{
    std::vector<qsizetype> breaks;
    const qsizetype end = from + length;
    for (qsizetype at = from; at < end;) {
        const QStringView run = m_text->runFrom(at, end);
        for (qsizetype i = run.indexOf(u'\n'); i >= 0; i = run.indexOf(u'\n', i + 1))
            breaks.push_back(at + i - from);
        at += run.size();
    }
    return breaks;
}

TextLines::Excerpt TextLines::excerpt(qsizetype position, qsizetype length) const
{
    Excerpt taken;
    taken.m_text = m_text->slice(position, length);
    // Its line breaks are where the line index has them; for a stretch of very many lines
    // (all of a text selected) they are left to be found where it is put in.
    constexpr int kLinesLookedAt = 1 << 20;
    const int first = lineOf(position);
    const int last = lineOf(position + length);
    if (last - first > kLinesLookedAt)
        return taken;
    auto breaks = std::make_shared<std::vector<qsizetype>>();
    breaks->reserve(size_t(last - first));
    for (int line = first + 1; line <= last; ++line)
        breaks->push_back(lineStart(line) - 1 - position);
    taken.m_breaks = std::move(breaks);
    taken.m_mark = m_watcher ? m_watcher->markOf(position, length) : 0;
    return taken;
}

void TextLines::replace(qsizetype position, qsizetype removed, const Inserted& inserted)
{
    const Edit edit{position, removed, inserted.size, lineOf(position), lineOf(position + removed),
                    0,        size()};
    const TextSlice gone =
        m_watcher && removed > 0 ? m_text->slice(position, removed) : TextSlice();
    const Excerpt* const known = inserted.excerpt;
    if (known && known->mark() == 0 && known->size() < TextStore::kTakenFrom) {
        // A small text given (a key, a short paste) is copied into the store's own block,
        // where a run of typing goes on in one piece; taken as it is, each key was a piece.
        const QString given = known->text().toString();
        m_text->replace(position, removed, QStringView(given));
    } else if (known) {
        m_text->replace(position, removed, known->text());
    }
    else if (inserted.string)
        m_text->replace(position, removed, *inserted.string);
    else
        m_text->replace(position, removed, inserted.view);

    // The starts of the lines after the change move; the lines inside it are found again in
    // one pass (or are known), with room made for them at once (a paste may bring millions).
    std::vector<qsizetype> found;
    const std::vector<qsizetype>& breaks =
        known && known->m_breaks ? *known->m_breaks : (found = breaksIn(position, inserted.size));
    m_lineStarts.removePartitions(size_t(edit.first) + 1, size_t(edit.last - edit.first));
    m_lineStarts.insertText(size_t(edit.first), inserted.size - removed);
    m_lineStarts.reserve(breaks.size());
    size_t next = size_t(edit.first) + 1;
    for (const qsizetype lineBreak : breaks)
        m_lineStarts.insertPartition(next++, position + lineBreak + 1);
    if (m_watcher) {
        Edit made = edit;
        made.added = int(breaks.size());
        m_watcher->edited(made, gone, known ? known->m_mark : 0);
    }
}

std::unique_ptr<TextLines::Whole> TextLines::replaceWhole(const Excerpt& inserted)
{
    std::unique_ptr<Whole> replaced = swapWhole(std::make_unique<Whole>());
    replace(0, 0, inserted);
    return replaced;
}

std::unique_ptr<TextLines::Whole> TextLines::swapWhole(std::unique_ptr<Whole> whole)
{
    std::swap(m_text, whole->m_text);
    std::swap(m_lineStarts, whole->m_lineStarts);
    if (m_watcher)
        m_watcher->swapped(whole->m_kept);
    return whole;
}

} // namespace orvak
