// Widths and heights of characters in the text box's font, each measured once.
#include "Advances.h"

#include <QTextLayout>
#include <bit>

namespace orvak {

Advances::Advances(const QFont& font)
    : m_font(font), m_metrics(font), m_bmpExtents(65536, Extent{-1, 0}), m_bmp(65536, -1.0f),
      m_inFont(65536, 2), m_tabStop(80.0)
{}

Extent Advances::extentOfCharacter(char32_t ch) const
{
    // Laid out alone, the character comes in the font that draws it.
    QTextLayout layout(QString::fromUcs4(&ch, 1), m_font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    // Sub-pixel differences of the same font's metrics are no reason for a taller row.
    const auto excess = [](double by) { return by < 0.01 ? 0 : int(std::ceil(by - 0.01)); };
    return {excess(line.ascent() - m_metrics.ascent()),
            excess(line.descent() - m_metrics.descent())};
}

Extent Advances::extentOf(QStringView text) const
{
    Extent extent;
    const qsizetype size = text.size();
    const char16_t* const units = text.utf16();
    // The font has every character below U+0300; they are most of an HTML text. A block at a
    // time, only the others are looked at. (Qt's inFont() cannot tell them apart: it counts
    // the fallback fonts in.)
    constexpr qsizetype kBlock = 32;
    for (qsizetype block = 0; block < size; block += kBlock) {
        const qsizetype length = std::min(kBlock, size - block);
        char16_t highest = 0;
        for (qsizetype j = 0; j < length; ++j)
            highest = std::max(highest, units[block + j]);
        if (highest < 0x300)
            continue;
        std::uint32_t others = 0;
        for (qsizetype j = 0; j < length; ++j)
            others |= std::uint32_t(units[block + j] >= 0x300) << j;
        while (others != 0) {
            const qsizetype i = block + std::countr_zero(others);
            others &= others - 1;
            const char16_t unit = units[i];
            if (QChar::isLowSurrogate(unit) && i > 0 && QChar::isHighSurrogate(units[i - 1]))
                continue; // looked at with its high half
            if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                QChar::isLowSurrogate(units[i + 1])) {
                const char32_t ch = QChar::surrogateToUcs4(unit, units[i + 1]);
                auto known = m_otherExtents.constFind(ch);
                if (known == m_otherExtents.constEnd())
                    known = m_otherExtents.insert(ch, extentOfCharacter(ch));
                extent = extent | *known;
            } else {
                Extent& known = m_bmpExtents[unit];
                if (known.above < 0)
                    known = extentOfCharacter(unit);
                extent = extent | known;
            }
        }
    }
    return extent;
}

double Advances::ofText(QStringView text) const
{
    return m_metrics.horizontalAdvance(text.toString());
}

double Advances::of(QStringView cluster) const
{
    const QString key = cluster.toString();
    if (const auto known = m_clusters.constFind(key); known != m_clusters.constEnd())
        return *known;
    if (m_clusters.size() > 4096)
        m_clusters.clear();
    const float width = float(m_metrics.horizontalAdvance(key));
    m_clusters.insert(key, width);
    return width;
}

} // namespace orvak
