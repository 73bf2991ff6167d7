#pragma once

#include "Partitioning.h"
#include "TextStore.h"

#include <QString>
#include <QStringView>
#include <any>
#include <memory>
#include <vector>

namespace orvak {

// A place between two characters. Where a line wraps without a space, the end of one row and
// the start of the next are one position: `upstream` puts it at the row's end.
struct Place {
    qsizetype position = 0;
    bool upstream = false;
};

// The text of the box and its logical lines: the text holds '\n' between lines and nothing
// else marks them. Whoever lays the lines out (the view's rows) watches every edit as it is
// made (Watcher), and may keep what it knows of a stretch taken out (Excerpt) or of a text
// put away whole (Whole) with it.
class TextLines {
public:
    // An edit as made: `removed` units at `position` replaced by `inserted` ones; it took
    // lines first to last as they were, and the first now goes on to first + added.
    struct Edit {
        qsizetype position;
        qsizetype removed;
        qsizetype inserted;
        int first;
        int last;
        int added;
        qsizetype sizeBefore;
    };
    class Excerpt;
    class Whole;
    // Told of each edit right after it is made, before the next: the line index is then as
    // the edit left it.
    class Watcher {
    public:
        virtual ~Watcher() = default;
        // `removed` is what went; `insertedMark` the mark of the excerpt that came, if one
        // did (else 0).
        virtual void edited(const Edit& edit, const TextSlice& removed, quint64 insertedMark) = 0;
        // All of the text was put away and another came in its place (lines and all): what
        // the watcher kept of the text that came in is in `kept`, and what it keeps of the one
        // that went goes there.
        virtual void swapped(std::any& kept) = 0;
        // A mark for a stretch about to be taken out, given back with it when it is put in
        // again (Excerpt::mark): what the watcher knew of it then.
        virtual quint64 markOf(qsizetype position, qsizetype length) const = 0;
    };

    TextLines();
    TextLines(const TextLines&) = delete;
    TextLines& operator=(const TextLines&) = delete;

    // Watching is not editing: a watcher may watch a text it may not edit.
    void setWatcher(Watcher* watcher) const { m_watcher = watcher; }

    const TextStore& text() const { return *m_text; }
    qsizetype size() const { return m_text->size(); }

    int lineCount() const { return int(m_lineStarts.count()); }
    qsizetype lineStart(int line) const { return m_lineStarts.positionOf(size_t(line)); }
    // Where the line ends, before its '\n'.
    qsizetype lineEnd(int line) const
    {
        return line + 1 < lineCount() ? lineStart(line + 1) - 1 : m_text->size();
    }
    int lineOf(qsizetype position) const { return int(m_lineStarts.partitionOf(position)); }

    // Replaces `removed` units at `position` with `inserted`. A string given whole may be
    // kept as it is (see TextStore); an excerpt brings its pieces and its line breaks.
    void replace(qsizetype position, qsizetype removed, QStringView inserted);
    void replace(qsizetype position, qsizetype removed, const QString& inserted);
    void replace(qsizetype position, qsizetype removed, const Excerpt& inserted);
    // The stretch [position, position + length), shared.
    Excerpt excerpt(qsizetype position, qsizetype length) const;

    // Replaces all of the text with `inserted`; the text that was there is returned whole.
    std::unique_ptr<Whole> replaceWhole(const Excerpt& inserted);
    // Puts a whole text back in place of the one there, which is returned whole.
    std::unique_ptr<Whole> swapWhole(std::unique_ptr<Whole> whole);

private:
    // What an edit puts in: one of a view (copied), a string (taken as it is when large) and
    // an excerpt (its pieces, and what is known of them).
    struct Inserted {
        qsizetype size;
        QStringView view;
        const QString* string = nullptr;
        const Excerpt* excerpt = nullptr;
    };
    void replace(qsizetype position, qsizetype removed, const Inserted& inserted);
    // Where the line breaks of text[from, from + length) stand, from `from`.
    std::vector<qsizetype> breaksIn(qsizetype from, qsizetype length) const;

    // On the heap: a Whole takes it as it is.
    std::unique_ptr<TextStore> m_text;
    Partitioning m_lineStarts; // where each line starts
    mutable Watcher* m_watcher = nullptr;
};

// A stretch of the text with what was known of it: its units (shared pieces, see
// TextSlice), where its line breaks stand, and the watcher's mark. What Undo, Redo and the
// clipboard keep: put in again, it needs no pass over its units.
class TextLines::Excerpt {
public:
    Excerpt() = default;
    // A text given, as it is: nothing known of it yet.
    explicit Excerpt(const QString& text) : m_text(text) {}

    const TextSlice& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    QString toString() const { return m_text.toString(); }
    // The watcher's mark when it was taken out; 0 for a text given.
    quint64 mark() const { return m_mark; }
    // Joined with another excerpt: what was known of either is found again when needed.
    void append(const Excerpt& other)
    {
        forget();
        m_text.append(other.m_text);
    }
    void prepend(const Excerpt& other)
    {
        forget();
        m_text.prepend(other.m_text);
    }

private:
    friend class TextLines;
    void forget()
    {
        m_breaks.reset();
        m_mark = 0;
    }

    TextSlice m_text;
    // Where its line breaks stand, from its start, where known.
    std::shared_ptr<const std::vector<qsizetype>> m_breaks;
    quint64 m_mark = 0;
};

// A text with its lines taken out whole, and what the watcher kept of it meanwhile.
class TextLines::Whole {
public:
    const TextStore& text() const { return *m_text; }

private:
    friend class TextLines;
    std::unique_ptr<TextStore> m_text = std::make_unique<TextStore>();
    Partitioning m_lineStarts;
    std::any m_kept;
};

} // namespace orvak
