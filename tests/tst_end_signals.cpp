// SIGTERM, SIGHUP and SIGINT end the editor without the quit question, once what it is doing
// is done: a save under way when the signal comes is finished, and nothing else is left.
#include "EndSignals.h"
#include "StartedEditor.h"

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <thread>
#include <unistd.h>

using namespace orvak;
using namespace orvak::test;

class EndSignalsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalEndsTheProgram_data();
    void signalEndsTheProgram();
    void signalDuringASaveLetsItFinish();
};

void EndSignalsTest::signalEndsTheProgram_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
}

void EndSignalsTest::signalEndsTheProgram()
{
    QFETCH(int, signal);
    EndSignals endSignals;
    StartedEditor editor;
    editor.box()->setPlainText("unsaved");
    QTimer::singleShot(0, [signal] { ::raise(signal); });
    BoxAnswerer answerer({"Yes"}); // a quit question would be answered, and seen
    QCOMPARE(QApplication::exec(), 128 + signal);
    QCOMPARE(endSignals.received(), signal);
    QVERIFY(answerer.seen().isEmpty());
    QVERIFY(!editor.app.mainWindow().isVisible());
}

void EndSignalsTest::signalDuringASaveLetsItFinish()
{
    EndSignals endSignals;
    StartedEditor editor;
    QVERIFY(editor.home.makeStorage());
    writeAll(editor.home.page(), "the page before");
    const QString line = QStringLiteral("<li><a href=\"/page\">item</a></li>\n");
    const QString text = line.repeated(1'500'000); // about 50 MiB
    editor.box()->setPlainText(text);

    // The signal comes while the save writes (or just before it starts).
    std::thread sender([] {
        ::usleep(30'000);
        ::kill(::getpid(), SIGTERM);
    });
    BoxAnswerer answerer({"OK"});
    QTimer::singleShot(0, [&] { editor.click("save"); });
    const int status = QApplication::exec();
    sender.join();

    QCOMPARE(status, 128 + SIGTERM);
    const QByteArray page = readAll(editor.home.page());
    QCOMPARE(page.size(), text.size() + text.count('\n') + 2);
    QVERIFY(page.startsWith(line.toLatin1().replace("\n", "\r\n")));
    QVERIFY(page.endsWith("</li>\r\n\r\n"));
    QCOMPARE(entries(editor.home.storage()), QStringList{"Orvakeditorpage.html"});
}

QTEST_MAIN(EndSignalsTest)
#include "tst_end_signals.moc"
