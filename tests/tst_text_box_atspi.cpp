// The text box as a screen reader on the accessibility bus meets it (pyatspi, in a process
// of its own): where characters are, which one is at a point, the events it hears while
// the user types, deletes and selects, and the text read by unit as Orca reads it.
#include "TextBoxDriver.h"

#include <QAccessible>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

using namespace orvak;
using namespace orvak::testing;

class TextBoxAtSpiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenReaderOverTheBus();
    void readByUnit_data();
    void readByUnit();
    void sayAll();
    void caretRoutedInsideAnEmoji();
    void flatReviewFindsTheRowsShown();
};

namespace {

// What tests/screen_reader_queries.py reads of the box with its text at `offset`; the event
// loop runs meanwhile, as the reader calls into this program.
// Runs a screen reader's script on the box at an offset and returns what it printed.
QJsonObject screenReader(const char* script, int offset)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start("/usr/bin/python3", {QFINDTESTDATA(script), QCoreApplication::applicationName(),
                                      QString::number(offset)});
    QDeadlineTimer deadline(60000);
    while (reader.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

QJsonObject readByScreenReader(int offset)
{
    return screenReader("screen_reader_queries.py", offset);
}

QString range(const QJsonValue& answer)
{
    const QJsonArray parts = answer.toArray();
    return QString("%1 %2 %3")
        .arg(parts.at(1).toInt())
        .arg(parts.at(2).toInt())
        .arg(parts.at(0).toString());
}

} // namespace

void TextBoxAtSpiTest::screenReaderOverTheBus()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    auto box = activeBox();
    QVERIFY(box);
    load(*box, "<p>|");
    QTRY_VERIFY(QAccessible::isActive());

    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start("/usr/bin/python3",
                 {QFINDTESTDATA("screen_reader.py"), QCoreApplication::applicationName()});
    QStringList lines;
    const auto heard = [&](const QString& line) {
        while (reader.canReadLine())
            lines << QString::fromUtf8(reader.readLine()).trimmed();
        return lines.contains(line);
    };
    // The reader calls into this program while it looks: the event loop keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(heard("listening"), 20000);

    // Where "<" and "p" are on the screen, as the box itself says.
    const QPoint origin = box->viewport()->mapToGlobal(QPoint(0, 0));
    for (const int offset : {0, 1}) {
        const QRect rect = box->characterRect(offset).translated(origin);
        QVERIFY2(lines.contains(QString("extents %1 %2 %3 %4 %5")
                                    .arg(offset)
                                    .arg(rect.x())
                                    .arg(rect.y())
                                    .arg(rect.width())
                                    .arg(rect.height())),
                 qPrintable(lines.join('\n')));
    }
    QVERIFY2(lines.contains("offset at its middle 0") && lines.contains("offset at its middle 1"),
             qPrintable(lines.join('\n')));

    press(box.get(), "type:b");
    press(box.get(), "Backspace");
    press(box.get(), "Shift+Left");
    for (const char* event : {"object:text-changed:insert 3 1 'b'", "object:text-caret-moved 4 0 0",
                              "object:text-changed:delete 3 1 'b'", "object:text-caret-moved 3 0 0",
                              "object:text-selection-changed 0 0 ''"})
        QTRY_VERIFY2_WITH_TIMEOUT(heard(QString::fromUtf8(event)), qPrintable(lines.join('\n')),
                                  10000);
    reader.kill();
    reader.waitForFinished();
}

void TextBoxAtSpiTest::readByUnit_data()
{
    // Each unit runs to the next one's start, as AT-SPI's "start" boundaries have it; a line
    // is a row on screen.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("atEnd");

    const QString text = "Hello, world. Foo bar\nNext one";
    QTest::newRow("char") << text << 9 << "char"
                          << "9 10 r"
                          << "8 9 o"
                          << "10 11 l"
                          << "30 30 ";
    QTest::newRow("word") << text << 9 << "word"
                          << "7 14 world. "
                          << "0 7 Hello, "
                          << "14 18 Foo "
                          << "27 30 one";
    QTest::newRow("sentence") << text << 9 << "sentence"
                              << "0 14 Hello, world. "
                              << "0 0 "
                              << "14 22 Foo bar\n"
                              << "22 30 Next one";
    QTest::newRow("line") << text << 9 << "line"
                          << "0 22 Hello, world. Foo bar\n"
                          << "0 0 "
                          << "22 30 Next one"
                          << "22 30 Next one";
    // Asked for the sentence after the last character, a program once froze for good.
    QTest::newRow("sentence of one character") << "x" << 1 << "sentence"
                                               << "0 1 x"
                                               << "0 0 "
                                               << "1 1 "
                                               << "0 1 x";
}

void TextBoxAtSpiTest::readByUnit()
{
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(QString, unit);
    QFETCH(QString, at);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, atEnd);
    auto box = activeBox();
    QVERIFY(box);
    box->setPlainText(text);
    QTRY_VERIFY(QAccessible::isActive());
    const QJsonObject read = readByScreenReader(offset);
    QVERIFY2(!read.contains("error") && read.contains(unit),
             QJsonDocument(read).toJson().constData());
    const QJsonObject answers = read.value(unit).toObject();
    QCOMPARE(range(answers.value("at")), at);
    QCOMPARE(range(answers.value("before")), before);
    QCOMPARE(range(answers.value("after")), after);
    QCOMPARE(range(answers.value("at end")), atEnd);

    // The box's look, as attributes of the line's run.
    const QJsonArray run = read.value("attributes").toArray();
    const QJsonObject attributes = run.at(0).toObject();
    QCOMPARE(attributes.value("family-name").toString(), QString("\"Arial\""));
    QCOMPARE(attributes.value("weight").toString(), QString("bold"));
    QCOMPARE(attributes.value("fg-color").toString(), QString("255,255,0"));
    QCOMPARE(attributes.value("bg-color").toString(), QString("0,0,0"));
    QCOMPARE(run.at(1).toInt(), 0);
}

void TextBoxAtSpiTest::sayAll()
{
    // Read to the end a unit at a time, a line (row) or a sentence each, the whole text comes
    // out once, rows as the box shows them.
    auto box = activeBox();
    QVERIFY(box);
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QString("Sentence %1 is here. ").arg(i).repeated(i + 1).trimmed() + "\n";
    text += "<p>" + QString("word ").repeated(120) + "</p>";
    box->setPlainText(text);
    QTRY_VERIFY(QAccessible::isActive());
    const QJsonObject read = readByScreenReader(0);
    QVERIFY2(!read.contains("error"), QJsonDocument(read).toJson().constData());
    QCOMPARE(read.value("whole").toString(), text);
    for (const char* how : {"say all by line", "say all by sentence"}) {
        QStringList units;
        for (const QJsonValue unit : read.value(how).toArray())
            units << unit.toString();
        QCOMPARE(units.join(QString()), text);
        if (QString(how).endsWith("line")) {
            QCOMPARE(units.size(), box->rowCount());
            QVERIFY(box->rowCount() > 8);
        } else {
            QCOMPARE(units.size(), 1 + 2 + 3 + 4 + 5 + 6 + 1);
        }
    }
}

void TextBoxAtSpiTest::caretRoutedInsideAnEmoji()
{
    // Over the bus offsets count UTF-16 units: a caret routed to the middle of an emoji goes
    // before it, and what is typed then leaves it whole.
    auto box = activeBox();
    QVERIFY(box);
    const QString smile = QString::fromUtf16(u"\U0001F600");
    box->setPlainText("a" + smile + "b");
    box->setCursorPosition(4);
    QTRY_VERIFY(QAccessible::isActive());
    const QJsonObject moved = screenReader("screen_reader_caret.py", 2);
    QVERIFY2(!moved.contains("error"), QJsonDocument(moved).toJson().constData());
    QTRY_COMPARE(box->cursorPosition(), qsizetype(1));
    QTest::keyClicks(box.get(), "x");
    QCOMPARE(box->toPlainText(), "ax" + smile + "b");
}

// Orca's flat review on a long page, the caret routed far down: its searches, which keep to
// the window, find the rows on screen and no others, in a few dozen questions (they fetched
// every row below the view while those stood just under the box, inside the window).
void TextBoxAtSpiTest::flatReviewFindsTheRowsShown()
{
    // The box at the top of a taller window, as in the main window, buttons below it.
    QWidget window;
    window.resize(529, 640);
    HtmlBox* box = shownBox().release();
    box->setParent(&window);
    box->setGeometry(0, 0, 529, 409);
    box->show();
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines << QString("<p>line %1</p>").arg(i, 5, 10, QChar('0'));
    box->setPlainText(lines.join('\n'));
    const int line = int(lines.first().size()) + 1;
    QTRY_VERIFY(QAccessible::isActive());
    const QJsonObject found = screenReader("screen_reader_flat_review.py", 6000 * line);
    QVERIFY2(found.contains("first"), QJsonDocument(found).toJson().constData());
    QTRY_COMPARE(box->cursorPosition(), qsizetype(6000 * line));
    const qsizetype first = box->positionAt(QPoint(5, 5));
    const qsizetype last = box->positionAt(QPoint(5, box->viewport()->height() - 5));
    QVERIFY2(found["first"].toInt() <= first + line && found["first"].toInt() >= first - line &&
                 found["last"].toInt() >= last - line && found["last"].toInt() <= last + 2 * line,
             qPrintable(QStringLiteral("found %1 to %2, shown %3 to %4")
                            .arg(found["first"].toInt())
                            .arg(found["last"].toInt())
                            .arg(first)
                            .arg(last)));
    QVERIFY2(found["asked"].toInt() < 80, QJsonDocument(found).toJson().constData());
}

QTEST_MAIN(TextBoxAtSpiTest)
#include "tst_text_box_atspi.moc"
