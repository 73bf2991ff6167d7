#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvak {

// How much a character makes a row taller than the box's font does, in whole pixels above
// and below the baseline: a character the font lacks is drawn in a fallback font, whose
// ascent and descent may be greater (Thai's, with marks above and below its letters).
struct Extent {
    int above = 0;
    int below = 0;
    Extent operator|(Extent other) const
    {
        return {std::max(above, other.above), std::max(below, other.below)};
    }
    bool operator==(const Extent&) const = default;
};

// Widths of what shows as one character (a grapheme cluster) in one font, each looked up
// once; and the extents of characters the font lacks.
class Advances {
public:
    explicit Advances(const QFont& font);
    const QFont& font() const { return m_font; }

    // The width of one character of the basic plane standing alone: none for the invisible
    // format characters, which draw nothing inside a row (a soft hyphen shows its hyphen only
    // where it ends one).
    double of(QChar ch) const
    {
        float& known = m_bmp[ch.unicode()];
        if (known < 0)
            known = drawsNothing(ch) ? 0.0f : float(m_metrics.horizontalAdvance(ch));
        return known;
    }
    static bool drawsNothing(QChar ch)
    {
        const char16_t unit = ch.unicode();
        return unit == 0x00AD || unit == 0x061C || unit == 0x180E ||
               (unit >= 0x200B && unit <= 0x200F) || (unit >= 0x202A && unit <= 0x202E) ||
               (unit >= 0x2060 && unit <= 0x2064) || (unit >= 0x2066 && unit <= 0x2069) ||
               unit == 0xFEFF;
    }
    // The width of the hyphen a soft hyphen shows at the end of a row.
    double hyphen() const { return of(QChar(u'-')); }
    // Whether the font has the character: a row of such characters is as wide as their
    // widths added up. Others come from fallback fonts, whose shaping and spaces differ.
    bool inFont(QChar ch) const
    {
        std::uint8_t& known = m_inFont[ch.unicode()];
        if (known == 2)
            known = m_metrics.inFont(ch) ? 1 : 0;
        return known == 1;
    }
    // The widths of characters of the basic plane standing alone, by UTF-16 unit; negative
    // where not looked up yet.
    const float* knownWidths() const { return m_bmp.data(); }
    // The width of a cluster of several code units, shaped as one.
    double of(QStringView cluster) const;
    // The width of a piece of text shaped as a whole.
    double ofText(QStringView text) const;
    double tabStop() const { return m_tabStop; }
    double lineSpacing() const { return m_metrics.lineSpacing(); }
    double ascent() const { return m_metrics.ascent(); }
    // The height of a row of the font's own characters, in whole pixels.
    int rowHeight() const { return std::max(1, int(std::ceil(m_metrics.lineSpacing()))); }
    // How much taller than the font's own a row holding the characters of `text` is.
    Extent extentOf(QStringView text) const;

private:
    Extent extentOfCharacter(char32_t ch) const;

    QFont m_font;
    QFontMetricsF m_metrics;
    mutable std::vector<Extent> m_bmpExtents;       // by UTF-16 unit; above < 0 while unknown
    mutable QHash<char32_t, Extent> m_otherExtents; // beyond the basic plane
    mutable std::vector<float> m_bmp;               // by UTF-16 unit; negative while unknown
    mutable std::vector<std::uint8_t> m_inFont;     // by UTF-16 unit; 2 while unknown
    mutable QHash<QString, float> m_clusters;
    double m_tabStop;
};

} // namespace orvak
