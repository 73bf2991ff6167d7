// Scrolling the text box: whole rows at the top, texts taller than an int counts in
// pixels, and long lines wrapped while idle without moving what is on screen.
#include "BoxTestCase.h"
#include "ScreenChecks.h"
#include "TextBoxDriver.h"

#include <QTest>

using namespace orvak;
using namespace orvak::testing;

class TextBoxScrollingTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void theTopRowIsWhole_data();
    void theTopRowIsWhole();
    void scrollsPastWhatAnIntCountsInPixels_data();
    void scrollsPastWhatAnIntCountsInPixels();
    void longLineIsWrappedWhileIdle();
    void wrappingAboveTheScreenPaintsNothing();

};

void TextBoxScrollingTest::theTopRowIsWhole_data()
{
    // Paging and dragging the scroll bar's handle leave a whole row at the top, as in Qt's
    // own text boxes: none is cut in half.
    QTest::addColumn<QStringList>("actions");
    QTest::newRow("Page Down") << QStringList{"PgDown", "PgDown", "PgDown"};
    QTest::newRow("Page Up from the end") << QStringList{"Ctrl+End", "PgUp", "PgUp"};
    QTest::newRow("Down past the bottom") << QStringList(40, "Down");
    QTest::newRow("Up from the end") << QStringList{"Ctrl+End"} + QStringList(50, "Up");
    QTest::newRow("the bar paged") << QStringList{"bar page", "bar page"};
    QTest::newRow("the handle dragged") << QStringList{"drag 1000", "drag 2222", "drag 3917"};
    QTest::newRow("the handle dragged to the end") << QStringList{"drag 1000000"};
}

void TextBoxScrollingTest::theTopRowIsWhole()
{
    QFETCH(QStringList, actions);
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QString("line %1").arg(i);
    m_box->setPlainText(lines.join('\n'));
    QScrollBar* bar = m_box->verticalScrollBar();
    for (const QString& action : actions) {
        if (action == "bar page") {
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        } else if (action.startsWith("drag ")) {
            bar->setSliderDown(true);
            bar->setSliderPosition(action.mid(5).toInt());
            bar->setSliderDown(false);
        } else {
            press(m_box.get(), action);
        }
        // The row at the top edge starts there, not above it.
        const QRect top = m_box->characterRect(m_box->positionAt(QPoint(10, 0)));
        QVERIFY2(top.top() >= 0, qPrintable(QString("%1: the top row at %2, the bar at %3")
                                                .arg(action)
                                                .arg(top.top())
                                                .arg(bar->value())));
        QVERIFY(top.top() < top.height());
    }
    QVERIFY(bar->value() > 0);
}

void TextBoxScrollingTest::scrollsPastWhatAnIntCountsInPixels_data()
{
    // Two million short lines: at the box's font, 32 million pixels; at a font of 1000
    // pixels, more than 2^31 pixels, past what the scroll bar's int counts.
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("the box's font") << 0;
    QTest::newRow("rows taller than an int counts") << 1000;
}

void TextBoxScrollingTest::scrollsPastWhatAnIntCountsInPixels()
{
    QFETCH(int, pixelSize);
    const int lines = 2'000'000;
    m_box->resize(529, 2600);
    if (pixelSize > 0) {
        QFont big = m_box->font();
        big.setPixelSize(pixelSize);
        m_box->setFont(big);
    }
    m_box->setPlainText(QString("x\n").repeated(lines));
    if (pixelSize > 0)
        QVERIFY(m_box->textRows().height() > std::numeric_limits<int>::max());
    QScrollBar* bar = m_box->verticalScrollBar();
    const auto lineAtTop = [&] { return m_box->textRows().lineOf(m_box->positionAt(QPoint(10, 0))); };
    const auto cursorShown = [&] {
        const QWidget* box = m_box.get();
        const QRect cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return m_box->viewport()->rect().contains(cursor.center());
    };
    const auto topRowWhole = [&] {
        const QRect top = m_box->characterRect(m_box->positionAt(QPoint(10, 0)));
        return top.top() >= 0 && top.top() < top.height();
    };

    press(m_box.get(), "Ctrl+End");
    QVERIFY(cursorShown());
    QVERIFY(topRowWhole());
    QVERIFY(bar->value() > bar->maximum() - bar->pageStep());
    press(m_box.get(), "PgUp");
    QVERIFY(cursorShown());
    QVERIFY(m_box->textRows().lineOf(m_box->cursorPosition()) < lines);

    // The handle dragged to the middle shows the middle of the text.
    bar->setSliderDown(true);
    bar->setSliderPosition(bar->maximum() / 2);
    bar->setSliderDown(false);
    QVERIFY2(std::abs(lineAtTop() - lines / 2) < lines / 100,
             qPrintable(QString::number(lineAtTop())));
    QVERIFY(topRowWhole());
    // A click there puts the cursor under the pointer.
    QTest::mouseClick(m_box->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(m_box->textRows().lineOf(m_box->cursorPosition()), lineAtTop());

    press(m_box.get(), "Ctrl+Home");
    QCOMPARE(bar->value(), 0);
    QVERIFY(cursorShown());
}

void TextBoxScrollingTest::longLineIsWrappedWhileIdle()
{
    // A long line shows at once, its first rows wrapped; the rest follows while the box is
    // idle. What shows follows the wrapping, and the end of the line, once shown, stays in
    // view as the rows above change.
    const QString piece = QStringLiteral("<div class=\"c\"><a href=\"/x\">link</a></div>");
    const SteadyCursor steady;
    QScrollBar* bar = m_box->verticalScrollBar();
    for (const QString& key : {QStringLiteral("Ctrl+End"), QString()}) {
        m_box->setPlainText(piece.repeated(30000));
        QVERIFY(m_box->textRows().hasPendingRows());
        if (key.isEmpty())
            bar->setValue(bar->maximum() / 2); // the scroll bar dragged half way
        else
            press(m_box.get(), key);
        for (int i = 0; i < 5 && m_box->hasIdleWork(); ++i) {
            QTest::qWait(20); // a few slices of wrapping
            verifyShownAsWhole(*m_box);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!m_box->hasIdleWork(), 20000);
        verifyShownAsWhole(*m_box);
    }

    // Far from where the rows were last readied, they are readied for edits where the
    // cursor went, while idle.
    press(m_box.get(), QStringLiteral("Ctrl+Home"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_box->hasIdleWork(), 20000);
    press(m_box.get(), QStringLiteral("Ctrl+End"));
    QCOMPARE(m_box->cursorPosition(), piece.size() * 30000);
    QVERIFY(!m_box->textRows().editIsPrepared(m_box->cursorPosition()));
    QTRY_VERIFY_WITH_TIMEOUT(!m_box->hasIdleWork(), 20000);
    QVERIFY(m_box->textRows().editIsPrepared(m_box->cursorPosition()));
    QVERIFY(m_box->viewport()->rect().contains(m_box->characterRect(m_box->cursorPosition() - 1)));
    press(m_box.get(), QStringLiteral("type:x"));
    QCOMPARE(m_box->toPlainText().right(3), QStringLiteral("v>x"));
    press(m_box.get(), QStringLiteral("Ctrl+Home"));
    QVERIFY(!m_box->textRows().editIsPrepared(0));
    QTRY_VERIFY_WITH_TIMEOUT(!m_box->hasIdleWork(), 20000);
    QVERIFY(m_box->textRows().editIsPrepared(0));
}

void TextBoxScrollingTest::wrappingAboveTheScreenPaintsNothing()
{
    // Rows wrapped while idle above the end of a long line, which is on screen, change the
    // scroll range but not what shows: the text is not painted again.
    const QString piece = QStringLiteral("<div class=\"c\"><a href=\"/x\">link</a></div>");
    const SteadyCursor steady;
    m_box->setPlainText(piece.repeated(200000));
    press(m_box.get(), QStringLiteral("Ctrl+End"));
    QCoreApplication::sendPostedEvents();
    PaintCounter text(m_box->viewport());
    PaintCounter bar(m_box->verticalScrollBar());
    // A few slices of wrapping.
    for (int slice = 0; slice < 3; ++slice)
        QTest::qWait(4);
    QVERIFY(m_box->hasIdleWork()); // still wrapping, far above
    QCOMPARE(text.count, 0);
    // What does change the picture is painted.
    m_box->verticalScrollBar()->setValue(0);
    QTRY_VERIFY(text.count > 0 && bar.count > 0);
}

QTEST_MAIN(TextBoxScrollingTest)
#include "tst_text_box_scrolling.moc"
