// The text box as a screen reader on the accessibility bus meets it (pyatspi, in a process
// of its own): where characters are, which one is at a point, and the events it hears while
// the user types, deletes and selects.
#include "TextBoxDriver.h"

#include <QAccessible>
#include <QProcess>
#include <QTest>

using namespace orvak;
using namespace orvak::testing;

class TextBoxAtSpiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void screenReaderOverTheBus();
};

void TextBoxAtSpiTest::screenReaderOverTheBus()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    auto box = shownBox();
    QVERIFY(box);
    load(*box, "<p>|");
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box.get()));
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

QTEST_MAIN(TextBoxAtSpiTest)
#include "tst_text_box_atspi.moc"
