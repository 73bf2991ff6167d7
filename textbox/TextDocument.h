#pragma once

#include "TextLines.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace orvak {

// The text box's document: its text and lines (TextLines), the cursor and the selection's
// other end (the anchor), and the edits Undo and Redo walk, with the rules that join a run
// of typing into one step. Every edit goes through here and says what it changed; rows,
// drawing, keys and what others are told of a change are the view's (HtmlBox, which watches
// the lines with its TextRows). Needs Qt Core alone.
//
// The text keeps '\n' alone between lines: every line break of a text given (CR LF, a lone CR,
// U+2028, U+2029) becomes one.
class TextDocument {
public:
    // An edit made: `removed` units at `position` replaced by `inserted`. Both are the
    // pieces the document keeps for Undo and the text holds: nothing is copied for them.
    struct Edited {
        qsizetype position = 0;
        TextSlice removed;
        TextSlice inserted;
        QString removedText() const { return removed.toString(); }
        QString insertedText() const { return inserted.toString(); }
    };
    // What an edit of the document changed: the edits in the order they were made (Undo of
    // a step made of two gives two).
    struct Change {
        QVarLengthArray<Edited, 2> edits;
    };

    // How an edit is undone. Typing runs (the first key of one may replace a selection) and
    // runs of Backspace or Delete are taken back as one step; a command's edit is a step of
    // its own, or one with the edit before it.
    enum class UndoAs { Typing, OwnStep, WithPrevious };
    // Whether setText keeps the old text to tell of it (a screen reader listens): a copy.
    enum class OldText { Dropped, Kept };

    TextDocument() = default;
    TextDocument(const TextDocument&) = delete;
    TextDocument& operator=(const TextDocument&) = delete;

    const TextLines& lines() const { return m_lines; }
    const TextStore& text() const { return m_lines.text(); }
    qsizetype size() const { return m_lines.size(); }
    // The stretch [position, position + length), shared (for the clipboard).
    TextLines::Excerpt excerpt(qsizetype position, qsizetype length) const
    {
        return m_lines.excerpt(position, length);
    }
    // The text in pieces to be read in order, without a copy; valid until the next edit.
    std::vector<QStringView> pieces() const;

    qsizetype cursor() const { return m_cursor.position; }
    Place cursorPlace() const { return m_cursor; }
    // The other end of the selection; the cursor's position when nothing is selected.
    qsizetype anchor() const { return m_anchor; }
    bool hasSelection() const { return m_cursor.position != m_anchor; }
    qsizetype selectionStart() const { return std::min(m_cursor.position, m_anchor); }
    qsizetype selectionEnd() const { return std::max(m_cursor.position, m_anchor); }
    QString selectedText() const;
    // Selects from `anchor` to the cursor at `cursor`, both kept inside the text.
    void select(qsizetype anchor, Place cursor);

    // Replaces the whole text; Undo cannot go back past it. The cursor goes to the start.
    Change setText(const QString& text, OldText old);
    // Replaces `removed` units at `position` (both kept inside the text); the cursor goes
    // after what was inserted. Replacing nothing with nothing changes nothing.
    Change replace(qsizetype position, qsizetype removed, const QString& inserted, UndoAs undoAs);
    // The same with a stretch of a text box's text, as it was taken out (the clipboard's).
    Change replace(qsizetype position, qsizetype removed, const TextLines::Excerpt& inserted,
                   UndoAs undoAs);
    // Typing, pasting, a line break: over the selection.
    Change replaceSelection(const QString& text, UndoAs undoAs);
    Change replaceSelection(const TextLines::Excerpt& text, UndoAs undoAs);
    // Empties the text as one step for Undo.
    Change clear() { return replace(0, size(), QString(), UndoAs::OwnStep); }
    // Backspace and Delete: the selection when there is one, else up to `to`.
    Change removeTowards(qsizetype to);
    // Replaces text[start, end) (clamped to the text), the cursor and selection staying
    // with the text around them, as a text cursor does when others edit.
    Change replaceRange(qsizetype start, qsizetype end, const QString& text);
    // Text dropped at `at`. `moved`, when not empty, is taken away in the same step for
    // Undo and the dropped text is selected; otherwise the cursor goes after it. Undo brings
    // back the selection as it was before the drop.
    Change drop(qsizetype at, const QString& text, std::pair<qsizetype, qsizetype> moved);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // One step back or forward; the cursor and the selection as they were before it, or
    // after the text it puts back.
    Change undo();
    Change redo();

private:
    // One step as Undo takes it back: what was removed (its pieces, shared with the text it
    // came from), and how much was put in. A step that replaced a large text whole keeps that
    // text whole instead (with its lines and rows), and while it waits to be redone, the
    // text it had put in.
    struct UndoStep {
        qsizetype position;
        TextLines::Excerpt removed;
        qsizetype insertedLength;
        // What was put in, for Redo: taken out (shared, with its lines) when the step is undone.
        TextLines::Excerpt inserted;
        qsizetype cursorBefore;
        qsizetype anchorBefore;
        bool typing;
        bool withPrevious;
        std::unique_ptr<TextLines::Whole> whole;
    };
    // From how many units a text replaced whole is kept whole for Undo rather than copied.
    static constexpr qsizetype kKeptWhole = 64 * 1024;

    // The edit alone, recorded for Undo, added to `change`; the cursor stays where it was.
    void edit(Change& change, qsizetype position, qsizetype removed,
              const TextLines::Excerpt& inserted, UndoAs undoAs);
    // The selection is now from `anchor` to `cursor`.
    void settle(qsizetype anchor, qsizetype cursor);
    // Undo or Redo of a step that keeps a whole text: that text and the one there swap.
    void swapWhole(Change& change, UndoStep& step);
    void undoOne(Change& change);
    void redoOne(Change& change);

    TextLines m_lines;
    Place m_cursor;
    qsizetype m_anchor = 0;
    std::vector<UndoStep> m_undo;
    std::vector<UndoStep> m_redo;
};

} // namespace orvak
