#pragma once

#include <QFontMetricsF>
#include <QString>
#include <vector>

namespace orvak {

// Widths of characters in one font, looked up once each.
class Advances {
public:
    explicit Advances(const QFont& font);

    // The width of the character starting at text[at]; *units is set to its length (1 or 2).
    double of(const QChar* at, const QChar* end, int* units) const;
    double tabStop() const { return m_tabStop; }
    double lineSpacing() const { return m_metrics.lineSpacing(); }

private:
    QFontMetricsF m_metrics;
    mutable std::vector<float> m_bmp; // by UTF-16 unit; negative while unknown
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

    int lineCount() const { return int(m_lineStarts.size()); }
    qsizetype lineStart(int line) const { return m_lineStarts[size_t(line)]; }
    // Where the line ends, before its '\n'.
    qsizetype lineEnd(int line) const;
    int lineOf(qsizetype position) const;

    int rowCount() const { return m_rowsBefore.back(); }
    int rowsBefore(int line) const { return m_rowsBefore[size_t(line)]; }
    int rowsIn(int line) const { return m_rowsBefore[size_t(line) + 1] - rowsBefore(line); }
    // The line holding that row (counted over the whole text).
    int lineOfRow(int row) const;
    // Where each row of the line starts; the first is the line's start.
    const std::vector<qsizetype>& rowStarts(int line) const;
    // Where the row ends (excluding the '\n', including hanging spaces).
    qsizetype rowEnd(int line, int rowInLine) const;

private:
    // Counts the rows of a line at the current width, and records where they start.
    int wrap(int line, std::vector<qsizetype>* starts) const;
    void rewrap(int firstLine, int lastLine);

    QString m_text;
    std::vector<qsizetype> m_lineStarts{0};
    std::vector<int> m_rows{1};          // rows of each line
    std::vector<int> m_rowsBefore{0, 1}; // rows before each line, and the total last
    const Advances* m_advances = nullptr;
    double m_width = 0;
    mutable int m_cachedLine = -1;
    mutable std::vector<qsizetype> m_cachedStarts;
};

} // namespace orvak
