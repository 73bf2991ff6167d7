// A scroll bar that changes its range and value as one, without a picture in between.
#include "SteadyScrollBar.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>
#include <array>
#include <iterator>

namespace orvak {

namespace {
// Qt's raster engine hands a fill of 96 lines or more to its threads.
constexpr int kStripLines = 88;
} // namespace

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

QMargins SteadyScrollBar::margin() const
{
    // A style may draw a part's edges a little outside its rectangle (Fusion draws the
    // handle's a pixel or two out): a margin of the bar's thickness takes them in.
    const int thickness = orientation() == Qt::Vertical ? width() : height();
    return orientation() == Qt::Vertical ? QMargins(0, thickness, 0, thickness)
                                         : QMargins(thickness, 0, thickness, 0);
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
    QRegion changed = now.handle.united(m_painted.handle).marginsAdded(margin());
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
    // Which part is pressed or under the pointer only Qt's own paint knows, and a bar that
    // fades in and out is animated by it: then Qt draws. So it does on a scaled screen, where
    // a style's lines fall on other pixels when drawn on a picture.
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) ||
        devicePixelRatioF() != 1.0)
        return QScrollBar::paintEvent(event);
    // Else the bar is drawn here as Qt draws it with no part active, a strip at a time: each
    // strip drawn on a picture of its own fewer lines high than make the raster engine hand a
    // fill to its threads (a clip is not enough: lines are stroked past it), then laid on the
    // bar. Laying a picture over what is beneath gives what drawing on it would.
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.activeSubControls = QStyle::SC_None;
    // Each strip draws the groove and the parts near it.
    constexpr QStyle::SubControl kParts[] = {
        QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddPage,
        QStyle::SC_ScrollBarSubPage, QStyle::SC_ScrollBarFirst,   QStyle::SC_ScrollBarLast,
        QStyle::SC_ScrollBarSlider};
    std::array<QRect, std::size(kParts)> reach;
    for (size_t part = 0; part < reach.size(); ++part) {
        const QRect place =
            style()->subControlRect(QStyle::CC_ScrollBar, &option, kParts[part], this);
        reach[part] = place.isValid() ? place.marginsAdded(margin()) : QRect();
    }
    const auto partsIn = [&](const QRect& strip) {
        QStyle::SubControls parts = QStyle::SC_ScrollBarGroove;
        for (size_t part = 0; part < reach.size(); ++part) {
            if (reach[part].intersects(strip))
                parts |= kParts[part];
        }
        return parts;
    };
    QImage picture(width(), kStripLines, QImage::Format_ARGB32_Premultiplied);
    QPainter bar(this);
    for (const QRect& part : event->region()) {
        bar.setClipRect(part);
        for (int top = part.top(); top <= part.bottom(); top += kStripLines) {
            option.subControls = partsIn(QRect(0, top, width(), kStripLines));
            picture.fill(Qt::transparent);
            {
                QPainter painter(&picture);
                painter.translate(0, -top);
                style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
            }
            bar.drawImage(QPointF(0, top), picture);
        }
    }
}

} // namespace orvak
