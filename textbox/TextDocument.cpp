// The text box's document: every edit of the text, the cursor and selection it leaves, and
// the steps Undo and Redo take.
#include "TextDocument.h"

namespace orvak {
namespace {

// Where the first line break other than '\n' stands (a CR, U+2028 or U+2029), or -1. One
// pass, a block of units at a time with no branch inside it (which the compiler turns into
// vector instructions): a pasted text of hundreds of megabytes is read once, not thrice.
qsizetype firstOtherBreak(QStringView text)
{
    // U+2028 and U+2029 differ only in their lowest bit, so masking it off tests for both at once.
    // The bitwise `|` keeps the test free of a branch.
    const auto isOther = [](char16_t unit) {
        return unsigned(unit == u'\r') | unsigned((unit & 0xFFFE) == 0x2028);
    };
    const char16_t* const units = text.utf16();
    constexpr qsizetype kBlock = 32;
    qsizetype at = 0;
    // A block with a hit ends this loop before `at` moves on, and the loop below finds the exact
    // unit. With a CR at 70, the blocks at 0 and 32 pass, the one at 64 stops, and the units from
    // 64 are looked at singly.
    for (; at + kBlock <= text.size(); at += kBlock) {
        unsigned any = 0;
        for (qsizetype i = 0; i < kBlock; ++i)
            any |= isOther(units[at + i]);
        if (any)
            break;
    }
    for (; at < text.size(); ++at) {
        if (isOther(units[at]))
            return at;
    }
    return -1;
}

// Every line break of a given text (CR LF, a lone CR, U+2028, U+2029) as the one '\n' the
// box keeps between lines.
QString withLineFeeds(QString text)
{
    // Looked for first: a text without them is neither copied nor written.
    if (firstOtherBreak(text) < 0)
        return text;
    if (text.contains(u'\r')) {
        // Pairs go first: were lone CRs replaced before them, one CR LF would become two line
        // breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\r', u'\n');
    }
    for (const QChar separator : {QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)}) {
        if (text.contains(separator))
            text.replace(separator, u'\n');
    }
    return text;
}

} // namespace

std::vector<QStringView> TextDocument::pieces() const
{
    const auto spans = m_lines.text().spans(0, m_lines.size());
    return {spans.begin(), spans.end()};
}

QString TextDocument::selectedText() const
{
    return m_lines.text().mid(selectionStart(), selectionEnd() - selectionStart());
}

void TextDocument::select(qsizetype anchor, Place cursor)
{
    m_cursor = {std::clamp<qsizetype>(cursor.position, 0, size()), cursor.upstream};
    m_anchor = std::clamp<qsizetype>(anchor, 0, size());
}

TextDocument::Change TextDocument::setText(const QString& given, OldText old)
{
    const QString text = withLineFeeds(given);
    Change change;
    const TextSlice replaced = old == OldText::Kept ? m_lines.text().all() : TextSlice();
    m_lines.replace(0, size(), text);
    change.edits.append({0, replaced, TextSlice(text)});
    m_undo.clear();
    m_redo.clear();
    m_cursor = {};
    m_anchor = 0;
    return change;
}

void TextDocument::edit(Change& change, qsizetype position, qsizetype removed,
                        const TextLines::Excerpt& inserted, UndoAs undoAs)
{
    // A large text replaced whole is kept as it is, with its lines and rows.
    const bool whole = position == 0 && removed == size() && removed >= kKeptWhole;
    UndoStep step{position,
                  whole ? TextLines::Excerpt() : m_lines.excerpt(position, removed),
                  inserted.size(),
                  TextLines::Excerpt(),
                  m_cursor.position,
                  m_anchor,
                  undoAs == UndoAs::Typing,
                  undoAs == UndoAs::WithPrevious,
                  nullptr};
    m_redo.clear();
    if (whole) {
        step.whole = m_lines.replaceWhole(inserted);
        change.edits.append({position, step.whole->text().all(), inserted.text()});
        m_undo.push_back(std::move(step));
        return;
    }
    m_lines.replace(position, removed, inserted);
    change.edits.append({position, step.removed.text(), inserted.text()});
    // Typing joins the step before it; deleting joins it unless that step kept a whole text.
    UndoStep* last =
        m_undo.empty() || !m_undo.back().typing || !step.typing ? nullptr : &m_undo.back();
    const bool typed = removed == 0 && !inserted.isEmpty();
    const bool deleted = removed > 0 && inserted.isEmpty();
    if (last && typed && last->insertedLength > 0 &&
        last->position + last->insertedLength == position) {
        last->insertedLength += inserted.size();
    } else if (last && deleted && !last->whole && last->insertedLength == 0 &&
               position + removed == last->position) {
        last->removed.prepend(step.removed);
        last->position = position;
    } else if (last && deleted && !last->whole && last->insertedLength == 0 &&
               position == last->position) {
        last->removed.append(step.removed);
    } else {
        m_undo.push_back(std::move(step));
    }
}

void TextDocument::settle(qsizetype anchor, qsizetype cursor)
{
    m_cursor = {cursor};
    m_anchor = anchor;
}

TextDocument::Change TextDocument::replace(qsizetype position, qsizetype removed,
                                           const QString& given, UndoAs undoAs)
{
    return replace(position, removed, TextLines::Excerpt(withLineFeeds(given)), undoAs);
}

TextDocument::Change TextDocument::replace(qsizetype position, qsizetype removed,
                                           const TextLines::Excerpt& inserted, UndoAs undoAs)
{
    position = std::clamp<qsizetype>(position, 0, size());
    removed = std::clamp<qsizetype>(removed, 0, size() - position);
    if (removed == 0 && inserted.isEmpty())
        return {};
    Change change;
    edit(change, position, removed, inserted, undoAs);
    const qsizetype after = position + inserted.size();
    settle(after, after);
    return change;
}

TextDocument::Change TextDocument::replaceSelection(const QString& text, UndoAs undoAs)
{
    return replace(selectionStart(), selectionEnd() - selectionStart(), text, undoAs);
}

TextDocument::Change TextDocument::replaceSelection(const TextLines::Excerpt& text, UndoAs undoAs)
{
    return replace(selectionStart(), selectionEnd() - selectionStart(), text, undoAs);
}

TextDocument::Change TextDocument::removeTowards(qsizetype to)
{
    // With a selection `to` plays no part, and as a step of its own the removal is not joined by a
    // Backspace that follows.
    if (hasSelection())
        return replaceSelection(QString(), UndoAs::OwnStep);
    const qsizetype at = cursor();
    to = std::clamp<qsizetype>(to, 0, size());
    if (to == at)
        return {};
    // Serves both directions: from 5 to 4 removes one unit at 4, from 5 to 6 one unit at 5. These
    // are the two cases edit() joins into a run.
    return replace(std::min(to, at), std::abs(to - at), QString(), UndoAs::Typing);
}

TextDocument::Change TextDocument::replaceRange(qsizetype start, qsizetype end,
                                                const QString& given)
{
    const QString text = withLineFeeds(given);
    start = std::clamp<qsizetype>(start, 0, size());
    end = std::clamp<qsizetype>(end, start, size());
    if (end == start && text.isEmpty())
        return {};
    // A place in what is replaced, or where the new text goes, ends up after the new text.
    const auto moved = [&](qsizetype place) {
        if (place < start)
            return place;
        return place <= end ? start + text.size() : place - (end - start) + text.size();
    };
    const qsizetype anchor = moved(m_anchor);
    const qsizetype cursor = moved(m_cursor.position);
    Change change;
    edit(change, start, end - start, TextLines::Excerpt(text), UndoAs::OwnStep);
    settle(anchor, cursor);
    return change;
}

TextDocument::Change TextDocument::drop(qsizetype at, const QString& given,
                                        std::pair<qsizetype, qsizetype> moved)
{
    const QString text = withLineFeeds(given);
    Change change;
    at = std::clamp<qsizetype>(at, 0, size());
    edit(change, at, 0, TextLines::Excerpt(text), UndoAs::OwnStep);
    const auto [from, to] = moved;
    if (from >= to) {
        settle(at + text.size(), at + text.size());
        return change;
    }
    const qsizetype shift = at < from ? text.size() : 0;
    edit(change, from + shift, to - from, TextLines::Excerpt(), UndoAs::WithPrevious);
    const qsizetype start = at < from ? at : at - (to - from);
    settle(start, start + text.size());
    return change;
}

TextDocument::Change TextDocument::undo()
{
    Change change;
    if (m_undo.empty())
        return change;
    const bool withPrevious = m_undo.back().withPrevious;
    undoOne(change);
    if (withPrevious && !m_undo.empty())
        undoOne(change);
    return change;
}

TextDocument::Change TextDocument::redo()
{
    Change change;
    if (m_redo.empty())
        return change;
    redoOne(change);
    if (!m_redo.empty() && m_redo.back().withPrevious)
        redoOne(change);
    return change;
}

void TextDocument::swapWhole(Change& change, UndoStep& step)
{
    // The text there is all there is: it goes whole to the step, for Redo or Undo again.
    step.whole = m_lines.swapWhole(std::move(step.whole));
    change.edits.append({0, step.whole->text().all(), m_lines.text().all()});
}

void TextDocument::undoOne(Change& change)
{
    UndoStep step = std::move(m_undo.back());
    m_undo.pop_back();
    if (step.whole) {
        swapWhole(change, step);
    } else {
        step.inserted = m_lines.excerpt(step.position, step.insertedLength);
        m_lines.replace(step.position, step.insertedLength, step.removed);
        change.edits.append({step.position, step.inserted.text(), step.removed.text()});
    }
    m_cursor = {std::min(step.cursorBefore, size())};
    m_anchor = std::min(step.anchorBefore, size());
    m_redo.push_back(std::move(step));
}

void TextDocument::redoOne(Change& change)
{
    UndoStep step = std::move(m_redo.back());
    m_redo.pop_back();
    if (step.whole) {
        swapWhole(change, step);
    } else {
        m_lines.replace(step.position, step.removed.size(), step.inserted);
        change.edits.append({step.position, step.removed.text(), step.inserted.text()});
    }
    step.typing = false;
    m_cursor = {step.position + step.insertedLength};
    m_anchor = m_cursor.position;
    m_undo.push_back(std::move(step));
}

} // namespace orvak
