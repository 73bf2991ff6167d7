// The text box's scroll bar: painted only when its picture changes, and drawn as Qt's own.
#include "BoxTestCase.h"
#include "ScreenChecks.h"
#include "SteadyScrollBar.h"
#include "TextBoxDriver.h"

#include <QTest>
#include <optional>

using namespace orvak;
using namespace orvak::testing;

class TextBoxScrollBarTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void scrollBarPaintsOnlyANewPicture_data();
    void scrollBarPaintsOnlyANewPicture();
    void scrollBarLooksAsQtsOwn_data();
    void scrollBarLooksAsQtsOwn();

};

void TextBoxScrollBarTest::scrollBarPaintsOnlyANewPicture_data()
{
    // From a bar at the end of a range of 100000 (the handle at its least length): new
    // maximum and value, set one after the other or together in a batch.
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("painted");
    QTest::newRow("range shrinks, the value kept at its end") << 99990 << 99990 << false << false;
    QTest::newRow("range grows, the value follows in a batch") << 100010 << 100010 << true << false;
    QTest::newRow("range grows, the value follows alone") << 100010 << 100010 << false << true;
    QTest::newRow("value leaves the end by a little") << 100000 << 99990 << false << true;
    QTest::newRow("value moves half way") << 100000 << 50000 << true << true;
    QTest::newRow("range shrinks to a page, the handle grows") << 400 << 400 << true << true;
}

void TextBoxScrollBarTest::scrollBarPaintsOnlyANewPicture()
{
    QFETCH(int, maximum);
    QFETCH(int, value);
    QFETCH(bool, batch);
    QFETCH(bool, painted);
    SteadyScrollBar bar(Qt::Vertical);
    bar.resize(14, 400);
    bar.setPageStep(400);
    bar.setRange(0, 100000);
    bar.setValue(100000);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCoreApplication::sendPostedEvents();
    PaintCounter paints(&bar);
    {
        std::optional<SteadyScrollBar::Batch> once;
        if (batch)
            once.emplace(&bar);
        bar.setMaximum(maximum);
        bar.setValue(value);
    }
    QCoreApplication::sendPostedEvents();
    QCOMPARE(paints.count > 0, painted);
}

void TextBoxScrollBarTest::scrollBarLooksAsQtsOwn_data()
{
    // Bars taller than the strips the bar is drawn in, with their handle at each place from
    // one end to the other; a disabled bar; a bar across.
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("short handle") << Qt::Vertical << QSize(14, 400) << 1000 << true;
    QTest::newRow("long handle") << Qt::Vertical << QSize(17, 301) << 150 << true;
    QTest::newRow("disabled") << Qt::Vertical << QSize(14, 400) << 1000 << false;
    QTest::newRow("across") << Qt::Horizontal << QSize(300, 14) << 1000 << true;
}

void TextBoxScrollBarTest::scrollBarLooksAsQtsOwn()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(QSize, size);
    QFETCH(int, maximum);
    QFETCH(bool, enabled);
    SteadyScrollBar steady(orientation);
    QScrollBar plain(orientation);
    for (QScrollBar* bar : {static_cast<QScrollBar*>(&steady), &plain}) {
        bar->resize(size);
        bar->setPageStep(200);
        bar->setRange(0, maximum);
        bar->setEnabled(enabled);
    }
    // A value a pixel's worth apart, or less.
    const int step = std::max(1, maximum / std::max(size.width(), size.height()));
    for (int value = 0; value <= maximum; value += step) {
        steady.setValue(value);
        plain.setValue(value);
        const QImage drawn = steady.grab().toImage();
        QVERIFY(!drawn.isNull());
        QVERIFY2(drawn == plain.grab().toImage(), qPrintable(QString::number(value)));
    }
}

QTEST_MAIN(TextBoxScrollBarTest)
#include "tst_text_box_scroll_bar.moc"
