// The focus ring on the windows' buttons, as a keyboard user must see it: for every button
// of both windows, the pixels that change when it takes the focus change by a contrast of
// 3:1 at least (WCAG's focus appearance), all the way round it, from the moment it has the
// focus, before any Tab.
#include "StartedEditor.h"

#include <QApplication>
#include <QTest>
#include <cmath>

using namespace orvak;
using namespace orvak::test;

namespace {

double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Ring {
    int pixels = 0;       // that changed
    int contrasted = 0;   // of those, by 3:1 at least
    double lowest = 99;
};

// The window grabbed with the focus elsewhere and on the button; what changed within the
// button and two pixels around it.
Ring ringOf(QWidget* window, QWidget* button, QWidget* elsewhere)
{
    elsewhere->setFocus();
    QApplication::processEvents();
    const QImage before = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    button->setFocus();
    QApplication::processEvents();
    const QImage after = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = after.devicePixelRatio();
    const QRect area = QRect(button->mapTo(window, QPoint(-2, -2)), button->size() + QSize(4, 4));
    const QRect pixels(QPoint(int(area.left() * scale), int(area.top() * scale)),
                       QSize(int(area.width() * scale), int(area.height() * scale)));
    Ring ring;
    for (int y = std::max(0, pixels.top()); y <= std::min(after.height() - 1, pixels.bottom()); ++y) {
        for (int x = std::max(0, pixels.left()); x <= std::min(after.width() - 1, pixels.right());
             ++x) {
            const QRgb a = before.pixel(x, y);
            const QRgb b = after.pixel(x, y);
            if (a == b)
                continue;
            ++ring.pixels;
            const double c = contrast(a, b);
            ring.lowest = std::min(ring.lowest, c);
            ring.contrasted += c >= 3.0;
        }
    }
    return ring;
}

} // namespace

class FocusRingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ringShowsOnEveryButton();
};

void FocusRingTest::ringShowsOnEveryButton()
{
    StartedEditor editor;
    Form1& main = editor.app.mainWindow();
    Form2* options = editor.openOptions();
    QVERIFY(QTest::qWaitForWindowExposed(options));
    QStringList faint;
    for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(options)}) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        const QList<CaptionButton*> buttons = window->findChildren<CaptionButton*>();
        QVERIFY(buttons.size() >= 5);
        for (CaptionButton* button : buttons) {
            QWidget* elsewhere = buttons.first() == button ? buttons.last() : buttons.first();
            const Ring ring = ringOf(window, button, elsewhere);
            QVERIFY(button->hasFocus());
            // A ring one pixel wide all the way round the button, at the least.
            const int perimeter = 2 * (button->width() + button->height());
            if (ring.contrasted < perimeter) {
                faint << QStringLiteral("%1: %2 of %3 pixels changed by 3:1, the least %4:1")
                             .arg(button->objectName())
                             .arg(ring.contrasted)
                             .arg(ring.pixels)
                             .arg(ring.lowest, 0, 'f', 2);
            }
        }
    }
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join("; ")));
}

QTEST_MAIN(FocusRingTest)
#include "tst_focus_ring.moc"
