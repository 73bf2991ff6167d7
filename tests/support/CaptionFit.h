#pragma once

#include "CaptionButton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>

namespace orvak::test {

// Whether a button's caption, wrapped at word boundaries, fits inside the button's contents
// (below its picture, if it has one).
inline bool captionFits(const CaptionButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    area.setTop(area.top() + button->picture().height());
    const QRect needed =
        QFontMetrics(button->font())
            .boundingRect(area, Qt::AlignCenter | Qt::TextWordWrap, button->text());
    return area.contains(needed);
}

} // namespace orvak::test
