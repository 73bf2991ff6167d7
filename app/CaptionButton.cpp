// A push button whose caption wraps word by word, its picture, when it has one, above it.
#include "CaptionButton.h"

#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace orvak {

CaptionButton::CaptionButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{}

void CaptionButton::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void CaptionButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);

    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (isDown()) {
        area.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    }
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    if (!m_picture.isNull()) {
        const QSize size = m_picture.deviceIndependentSize().toSize();
        int top = area.top();
        area.setTop(top + size.height());
        // Where the caption has not the room it needs below the picture (a large font, or a
        // scale whose rounding adds a pixel), it still ends inside the contents, never on the
        // frame, and the picture moves up into the padding as far as the frame lets it: a
        // caption is never cut.
        const int needed =
            painter.fontMetrics()
                .boundingRect(QRect(0, 0, area.width(), QWIDGETSIZE_MAX), flags, caption)
                .height();
        if (needed > area.height()) {
            const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
            area.setTop(area.bottom() + 1 - needed);
            top = std::min(top, std::max(rect().top() + frame, area.top() - size.height()));
        }
        painter.drawPixmap(area.center().x() - size.width() / 2 + 1, top, m_picture);
    }
    painter.drawItemText(area, flags, palette(), isEnabled(), caption, QPalette::ButtonText);
    if (hasFocus()) {
        // A ring one sees: two pixels of the caption's colour just inside the frame, on the
        // light face rather than against the artwork around the button, and from the moment
        // the button has the focus (the style's ring shows only after a Tab, and in a blue
        // the artwork drowns).
        QPen ring(palette().color(QPalette::ButtonText), 2);
        ring.setJoinStyle(Qt::MiterJoin);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    }
}

} // namespace orvak
