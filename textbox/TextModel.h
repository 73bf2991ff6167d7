#pragma once

#include "Partitioning.h"

#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <list>
#include <vector>

namespace orvak {

// Widths of what shows as one character (a grapheme cluster) in one font, each looked up
// once.
class Advances {
public:
    explicit Advances(const QFont& font);

    // The width of one character of the basic plane standing alone.
    double of(QChar ch) const
    {
        float& known = m_bmp[ch.unicode()];
        if (known < 0)
            known = float(m_metrics.horizontalAdvance(ch));
        return known;
    }
    // Whether the font has the character: a row of such characters is as wide as their
    // widths added up. Others come from fallback fonts, whose shaping and spaces differ.
    bool inFont(QChar ch) const
    {
        std::uint8_t& known = m_inFont[ch.unicode()];
        if (known == 2)
            known = m_metrics.inFont(ch) ? 1 : 0;
        return known == 1;
    }
    // The width of a cluster of several code units, shaped as one.
    double of(QStringView cluster) const;
    // The width of a piece of text shaped as a whole.
    double ofText(QStringView text) const;
    double tabStop() const { return m_tabStop; }
    double lineSpacing() const { return m_metrics.lineSpacing(); }

private:
    QFontMetricsF m_metrics;
    mutable std::vector<float> m_bmp;           // by UTF-16 unit; negative while unknown
    mutable std::vector<std::uint8_t> m_inFont; // by UTF-16 unit; 2 while unknown
    mutable QHash<QString, float> m_clusters;
    double m_tabStop;
};

// The text of the box, its logical lines, and how each line wraps into rows at a width.
// The text holds '\n' between lines and nothing else marks them.
class TextModel {
public:
    TextModel();

    const QString& text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }

    // Wraps at this width with these character widths; every line is wrapped again.
    void setLayout(const Advances* advances, double width);

    // Replaces `removed` units at `position` with `inserted`.
    void replace(qsizetype position, qsizetype removed, QStringView inserted);

    // Moves on with every change of the text or of the layout.
    quint64 revision() const { return m_revision; }
    // The width rows are wrapped at.
    double width() const { return m_width; }

    int lineCount() const { return int(m_lineStarts.count()); }
    qsizetype lineStart(int line) const { return m_lineStarts.positionOf(size_t(line)); }
    // Where the line ends, before its '\n'.
    qsizetype lineEnd(int line) const;
    int lineOf(qsizetype position) const;

    int rowCount() const { return rowsBefore(lineCount()); }
    // Rows before a line; before lineCount(), all of them.
    int rowsBefore(int line) const { return int(m_rowsBefore.positionOf(size_t(line))); }
    int rowsIn(int line) const { return rowsBefore(line + 1) - rowsBefore(line); }
    // The line holding that row (counted over the whole text).
    int lineOfRow(int row) const;
    // Where each row of the line starts; the first is the line's start.
    const std::vector<qsizetype>& rowStarts(int line) const;
    // Where the row ends (excluding the '\n', including hanging spaces).
    qsizetype rowEnd(int line, int rowInLine) const;

private:
    // Where the rows of a line start at the current width: from `from`, a row start, on;
    // the starts before it are in *starts already. With `old` (the starts before an edit
    // that moved what follows `settled` by `shift`), wrapping stops where the new starts
    // meet the old ones again.
    class Pieces;
    struct Finders;
    void wrap(int line, qsizetype from, std::vector<qsizetype>* starts,
              const std::vector<qsizetype>* old = nullptr, qsizetype settled = 0,
              qsizetype shift = 0) const;
    void wrap(int line, qsizetype from, std::vector<qsizetype>* starts, Finders& finders,
              const std::vector<qsizetype>* old = nullptr, qsizetype settled = 0,
              qsizetype shift = 0) const;
    // Where a row that would end at `breakAt` ends so that it is no wider than the box, as
    // the row is measured as a whole; one cluster at least.
    qsizetype fitted(qsizetype rowStart, qsizetype breakAt, Finders& finders) const;
    void rewrap(int firstLine, int lastLine);
    void setRows(int line, int rows);
    std::vector<qsizetype>* cached(int line) const;
    const std::vector<qsizetype>& remember(int line, std::vector<qsizetype> starts) const;

    QString m_text;
    Partitioning m_lineStarts; // where each line starts
    Partitioning m_rowsBefore; // rows before each line, and all of them last
    const Advances* m_advances = nullptr;
    double m_width = 0;
    quint64 m_revision = 0;
    // The row starts of the lines last asked about, newest last: an edit in a long line
    // wraps again only from the row before it.
    struct Cached {
        int line;
        std::vector<qsizetype> starts;
    };
    // A list, so that the starts handed out stay where they are while others come and go.
    mutable std::list<Cached> m_cache;
    // Lines of one row are not remembered; their one start is handed out from here.
    mutable std::array<std::vector<qsizetype>, 4> m_single;
    mutable size_t m_nextSingle = 0;
};

} // namespace orvak
