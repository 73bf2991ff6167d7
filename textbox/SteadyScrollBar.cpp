#include "SteadyScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace orvak {

SteadyScrollBar::Shown SteadyScrollBar::shownNow() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // A new range comes before the value is brought inside it: what shows is the value
    // brought in.
    const int shown = std::clamp(value(), minimum(), maximum());
    option.sliderPosition = option.sliderValue = shown;
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                    this),
            shown == minimum(), shown == maximum()};
}

void SteadyScrollBar::sliderChange(SliderChange change)
{
    // The value, range and steps are the slider's own; the bar is drawn again only when they
    // change the picture (the orientation always does).
    if (change != SliderOrientationChange && (m_batched || !changed()))
        return;
    QScrollBar::sliderChange(change);
}

SteadyScrollBar::Batch::Batch(SteadyScrollBar* bar) : m_bar(bar)
{
    m_bar->m_batched = true;
}

SteadyScrollBar::Batch::~Batch()
{
    m_bar->m_batched = false;
    if (m_bar->changed())
        m_bar->update();
}

void SteadyScrollBar::paintEvent(QPaintEvent* event)
{
    m_painted = shownNow();
    m_paintedOnce = true;
    QScrollBar::paintEvent(event);
}

} // namespace orvak
