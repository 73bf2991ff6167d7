#pragma once

#include <QRect>
#include <QScrollBar>
#include <QStyle>

namespace orvak {

// A scroll bar that repaints only when what it shows changes: the handle's place and size,
// and which arrows are at an end. In a long text whose row count changes a little with most
// keys (rows still being wrapped), its range moves by less than a pixel each time, and a
// repaint of the whole bar would cost more than the key. And it repaints only the part that
// changed, in strips: Qt's raster engine hands any fill of 96 lines or more (the whole bar's
// are, and a long handle's) to a pool of threads, and waking them costs a key some 0.2 ms on
// its own.
class SteadyScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // Changes of the range and the value made while a Batch lives are painted once, when
    // it ends, and only if the picture changed: a range that grows before the value follows
    // shows nothing in between.
    class Batch {
    public:
        explicit Batch(SteadyScrollBar* bar);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SteadyScrollBar* m_bar;
    };

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shown {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool operator==(const Shown&) const = default;
    };
    Shown shownNow() const;

    bool changed() const { return !m_paintedOnce || shownNow() != m_painted; }
    // Asks for a repaint of what changed since the bar was painted.
    void paintChange();
    // Around a part of the bar, what its picture may take in beyond its place.
    QMargins margin() const;
    // Where a part of the bar is with the handle at `shown`.
    QRect partAt(QStyle::SubControl part, int shown) const;

    Shown m_painted;
    bool m_paintedOnce = false;
    bool m_batched = false;
};

} // namespace orvak
