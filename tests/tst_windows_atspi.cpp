// The program's windows as a screen reader on the accessibility bus finds them (pyatspi, in a
// process of its own): the main window a frame and "Folder options" a dialog, each named by
// its title, which is what a reader speaks for its title and "where am I".
#include "StartedEditor.h"

#include <QAccessible>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

using namespace orvak;
using namespace orvak::test;

class WindowsAtSpiTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowsAreAFrameAndADialog();
};

void WindowsAtSpiTest::windowsAreAFrameAndADialog()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    StartedEditor editor;
    QVERIFY(editor.openOptions());
    QVERIFY(QTest::qWaitForWindowExposed(editor.app.folderOptions()));
    QTRY_VERIFY(QAccessible::isActive());
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start("/usr/bin/python3", {QFINDTESTDATA("screen_reader_windows.py"),
                                      QCoreApplication::applicationName()});
    // The reader calls into this program while it looks: the event loop keeps running.
    QDeadlineTimer deadline(60000);
    while (reader.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    const QJsonArray windows = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    QStringList seen;
    for (const QJsonValue& window : windows)
        seen << window["role"].toString() + ": " + window["name"].toString();
    QVERIFY2(seen.contains("frame: HTML editor by Kestlow 1.2"), qPrintable(seen.join(" | ")));
    QVERIFY2(seen.contains("dialog: Folder options"), qPrintable(seen.join(" | ")));
}

QTEST_MAIN(WindowsAtSpiTest)
#include "tst_windows_atspi.moc"
