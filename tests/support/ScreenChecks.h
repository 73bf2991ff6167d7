#pragma once

// Looking at the text box on screen in tests: what it shows against a full repaint, the
// cursor kept on, paint events counted.
#include "HtmlBox.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace orvak::testing {

// What is on screen, once what waits to be painted is. Only the requests to paint are sent:
// on Windows a timer of no interval (the box's idle work) fires from the posted events too,
// and would change the text between two looks.
inline QImage onScreen(HtmlBox& box)
{
    QCoreApplication::sendPostedEvents(box.window(), QEvent::UpdateRequest);
    return box.screen()->grabWindow(box.winId()).toImage();
}

// The box paints only what changed, its scroll bar too: what is on screen must be what
// painting it all shows.
inline void verifyShownAsWhole(HtmlBox& box)
{
    const QImage shown = onScreen(box);
    box.viewport()->repaint();
    box.verticalScrollBar()->repaint();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, onScreen(box));
}

// While it lives, the cursor stays on: two looks at the screen see it alike.
class SteadyCursor {
public:
    SteadyCursor() { QApplication::setCursorFlashTime(0); }
    ~SteadyCursor() { QApplication::setCursorFlashTime(m_flashTime); }
    SteadyCursor(const SteadyCursor&) = delete;
    SteadyCursor& operator=(const SteadyCursor&) = delete;

private:
    const int m_flashTime = QApplication::cursorFlashTime();
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace orvak::testing
