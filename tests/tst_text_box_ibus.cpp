// The text box with a real input method: ibus with its Cangjie table engine and the m17n
// Thai engine, keys typed by xdotool on the X server. While "hqi" is being composed the box
// shows it at the cursor without taking it into the text; Space commits 我. The Thai engine
// checks each key against the text before the cursor, which the box must keep it told of.
#include "TextBoxDriver.h"

#include <QProcess>
#include <QTest>

using namespace orvak;
using namespace orvak::testing;

class TextBoxIbusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void composeAndCommit();
    void composingAtTheEndOfAFullRow();
    void thaiSequenceChecking_data();
    void thaiSequenceChecking();
};

namespace {

void type(const QStringList& keys)
{
    QProcess hand;
    hand.start("xdotool", QStringList{"key", "--delay", "80"} + keys);
    QTRY_COMPARE(hand.state(), QProcess::NotRunning);
    QCOMPARE(hand.exitCode(), 0);
}

// Switches ibus to an engine, which may take a few tries while its process starts.
bool useEngine(const QString& engine)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QProcess::execute("ibus", {"engine", engine});
        QProcess current;
        current.start("ibus", {"engine"});
        if (current.waitForFinished(10000) &&
            QString::fromUtf8(current.readAllStandardOutput()).trimmed() == engine)
            return true;
        QTest::qWait(100);
    }
    return false;
}

} // namespace

void TextBoxIbusTest::composeAndCommit()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QCOMPARE(qgetenv("QT_IM_MODULE"), QByteArray("ibus"));
    QVERIFY(useEngine("table:cangjie3"));
    auto box = activeBox();
    QVERIFY(box);
    load(*box, "ab|");
    const QWidget* widget = box.get();
    const QRect caret = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QImage before = box->viewport()->grab().toImage();

    type({"h", "q", "i"});
    // Composing: drawn and with the input method's cursor after it, not in the text.
    QTRY_VERIFY(widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().x() > caret.x());
    QCOMPARE(shown(*box), QString("ab|"));
    QVERIFY(box->viewport()->grab().toImage() != before);

    type({"space"});
    QTRY_COMPARE(shown(*box), QString::fromUtf16(u"ab\u6211|"));
}

void TextBoxIbusTest::composingAtTheEndOfAFullRow()
{
    // Composed at the end of a row that is full, the text being composed wraps to the next
    // row with the rest of it: the input method's cursor rectangle, by which it places its
    // candidate window, stays inside the box.
    QVERIFY(useEngine("table:cangjie3"));
    auto box = activeBox();
    QVERIFY(box);
    // Narrow letters fill the row to within a pixel or two: what is composed cannot fit.
    box->setPlainText(QString(800, u'i'));
    QVERIFY(box->textRows().rowsIn(0) > 1);
    box->setCursorPosition(box->rowStarts(0)[1] - 1);
    const QWidget* widget = box.get();
    const QRect inside = box->viewport()->geometry();
    const QRect before = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(inside.contains(before));

    type({"h", "q", "i"});
    // On the next row once the engine has shown it all.
    QTRY_VERIFY(widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().y() > before.y());
    const QRect composing = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY2(inside.contains(composing),
             qPrintable(QString("at %1,%2 in a box to %3")
                            .arg(composing.x())
                            .arg(composing.y())
                            .arg(inside.right())));
    type({"space"});
    QTRY_COMPARE(box->toPlainText().count(QChar(u'\u6211')), 1);
}

void TextBoxIbusTest::thaiSequenceChecking_data()
{
    // Kesmanee keys: d is \u0E01, u the vowel \u0E35 over it, j the tone mark \u0E48, which
    // a letter takes once.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("typed");
    QTest::newRow("a letter and its vowel")
        << QStringList{"d", "u"} << QString::fromUtf16(u"\u0E01\u0E35");
    QTest::newRow("one tone mark of two")
        << QStringList{"d", "u", "j", "j"} << QString::fromUtf16(u"\u0E01\u0E35\u0E48");
}

void TextBoxIbusTest::thaiSequenceChecking()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, typed);
    QVERIFY(useEngine("m17n:th:kesmanee"));
    auto box = activeBox();
    QVERIFY(box);
    type(keys);
    QTRY_COMPARE(shown(*box), typed + "|");
}

QTEST_MAIN(TextBoxIbusTest)
#include "tst_text_box_ibus.moc"
