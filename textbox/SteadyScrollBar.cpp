#include "SteadyScrollBar.h"

#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace orvak {

QRect SteadyScrollBar::partAt(QStyle::SubControl part, int shown) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderPosition = option.sliderValue = shown;
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
}

SteadyScrollBar::Shown SteadyScrollBar::shownNow() const
{
    // A new range comes before the value is brought inside it: what shows is the value
    // brought in.
    const int shown = std::clamp(value(), minimum(), maximum());
    return {partAt(QStyle::SC_ScrollBarSlider, shown), shown == minimum(), shown == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    // The value, range and steps are the slider's own; the bar is drawn again only when they
    // change the picture (the orientation always does).
    if (change == SliderOrientationChange)
        return QScrollBar::sliderChange(change);
    if (m_batched || !changed())
        return;
    paintChange();
}

void SteadyScrollBar::paintChange()
{
    // Where the handle was, where it is and what lies between (a style may draw the page
    // above the handle unlike the one below); an arrow button when it comes to an end or
    // leaves it. A style whose bar fades in and out shows itself on any change, as
    // Qt's scroll bar does it.
    if (!m_paintedOnce || style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this))
        return QScrollBar::sliderChange(SliderValueChange);
    const Shown now = shownNow();
    // A style may draw the handle's edges a little outside its rectangle (Fusion does, by
    // a pixel or two): a margin of the bar's thickness takes them in.
    const int thickness = orientation() == Qt::Vertical ? width() : height();
    const QMargins margin = orientation() == Qt::Vertical ? QMargins(0, thickness, 0, thickness)
                                                          : QMargins(thickness, 0, thickness, 0);
    QRegion changed = now.handle.united(m_painted.handle).marginsAdded(margin);
    if (now.atStart != m_painted.atStart)
        changed += partAt(QStyle::SC_ScrollBarSubLine, value());
    if (now.atEnd != m_painted.atEnd)
        changed += partAt(QStyle::SC_ScrollBarAddLine, value());
    update(changed);
}

SteadyScrollBar::Batch::Batch(SteadyScrollBar* bar) : m_bar(bar)
{
    m_bar->m_batched = true;
}

SteadyScrollBar::Batch::~Batch()
{
    m_bar->m_batched = false;
    if (m_bar->changed())
        m_bar->paintChange();
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    m_painted = shownNow();
    m_paintedOnce = true;
    QScrollBar::paintEvent(event);
}

} // namespace orvak
