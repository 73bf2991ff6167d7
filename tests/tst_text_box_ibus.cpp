// The text box with a real input method: ibus and its Cangjie table engine, keys typed by
// xdotool on the X server. While "hqi" is being composed the box shows it at the cursor
// without taking it into the text; Space commits 我.
#include "TextBoxDriver.h"

#include <QProcess>
#include <QTest>

using namespace orvak;
using namespace orvak::testing;

class TextBoxIbusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void composeAndCommit();
};

void TextBoxIbusTest::composeAndCommit()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("ibus"));
    auto box = shownBox();
    QVERIFY(box);
    load(*box, "ab|");
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));
    const QWidget* widget = box.get();
    const QRect caret = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QImage before = box->viewport()->grab().toImage();

    const auto type = [](const QStringList& keys) {
        QProcess hand;
        hand.start("xdotool", QStringList{"key", "--delay", "80"} + keys);
        QTRY_COMPARE(hand.state(), QProcess::NotRunning);
        QCOMPARE(hand.exitCode(), 0);
    };
    type({"h", "q", "i"});
    // Composing: drawn and with the input method's cursor after it, not in the text.
    QTRY_VERIFY(widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() > caret.x());
    QCOMPARE(shown(*box), QString("ab|"));
    QVERIFY(box->viewport()->grab().toImage() != before);

    type({"space"});
    QTRY_COMPARE(shown(*box), QString::fromUtf16(u"ab\u6211|"));
}

QTEST_MAIN(TextBoxIbusTest)
#include "tst_text_box_ibus.moc"
