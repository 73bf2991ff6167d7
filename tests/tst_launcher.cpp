// The launcher for real, with a stand-in xdg-open first on the PATH that writes down the
// arguments each of its runs receives.
#include "PlatformError.h"
#include "StartedEditor.h"

#include <QTest>
#include <cerrno>
#include <sys/wait.h>

using namespace orvak;
using namespace orvak::test;

namespace {

// A folder holding the stand-in opener, put first on the PATH while it lives.
class StubOpener {
public:
    StubOpener()
    {
        const QString script = "#!/bin/sh\n"
                               "out=\"" +
                               logDir() +
                               "/run.$$\"\n"
                               "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out.part\"; done\n"
                               "mv \"$out.part\" \"$out\"\n";
        writeAll(binDir() + "/xdg-open", script.toUtf8());
        QFile::setPermissions(binDir() + "/xdg-open", QFile::ReadOwner | QFile::ExeOwner);
        QDir().mkpath(logDir());
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", binDir().toUtf8() + ":" + m_oldPath);
    }
    ~StubOpener() { qputenv("PATH", m_oldPath); }

    // The argument lists of the runs so far, one list per run.
    QList<QStringList> runs() const
    {
        QList<QStringList> result;
        for (const QString& name : QDir(logDir()).entryList({"run.*"}, QDir::Files)) {
            if (name.endsWith(".part"))
                continue;
            result << QString::fromUtf8(readAll(logDir() + '/' + name))
                          .split('\n', Qt::SkipEmptyParts);
        }
        return result;
    }

private:
    QString binDir() const { return m_dir.path(); }
    QString logDir() const { return m_dir.path() + "/log"; }

    QTemporaryDir m_dir;
    QByteArray m_oldPath;
};

} // namespace

class LauncherTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void argumentArrivesWhole_data();
    void argumentArrivesWhole();
    void eachLaunchIsANewProcessAndNoneIsLeftBehind();
    void missingOpenerFails();
    void buttons();
    void windowsArgumentQuoting_data();
    void windowsArgumentQuoting();
};

void LauncherTest::argumentArrivesWhole_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("argument");
    QTest::newRow("page path with spaces")
        << "explorer c:\\Program Files\\Orvak HTML editor\\Orvakeditorpage.html"
        << "/Program Files/Orvak HTML editor/Orvakeditorpage.html";
    QTest::newRow("folder path") << "explorer c:\\Program Files\\Orvak HTML editor\\"
                                 << "/Program Files/Orvak HTML editor";
    QTest::newRow("web address") << "explorer https://www.kestlow.example/"
                                 << "https://www.kestlow.example/";
    QTest::newRow("shell characters stay text") << "explorer https://x.example/?a=1&b=$(id);"
                                                << "https://x.example/?a=1&b=$(id);";
}

void LauncherTest::argumentArrivesWhole()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, argument);
    TempDataHome home;
    StubOpener opener;
    DesktopPlatform platform;
    platform.LaunchCommand(commandLine, SW_SHOWNORMAL);
    QTRY_COMPARE(opener.runs().size(), 1);
    const QString expected = argument.startsWith('/') ? home.drive() + argument : argument;
    QCOMPARE(opener.runs().first(), QStringList{expected});
}

void LauncherTest::eachLaunchIsANewProcessAndNoneIsLeftBehind()
{
    TempDataHome home;
    StubOpener opener;
    DesktopPlatform platform;
    for (int i = 0; i < 3; ++i)
        platform.LaunchCommand("explorer https://www.kestlow.example/", SW_SHOWMINIMIZED);
    QTRY_COMPARE(opener.runs().size(), 3);
    // Detached: the program has no child of its own to wait for, so none turns zombie.
    QTest::qWait(50);
    QCOMPARE(waitpid(-1, nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);
}

void LauncherTest::missingOpenerFails()
{
    TempDataHome home;
    QTemporaryDir emptyBin;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", emptyBin.path().toUtf8());
    DesktopPlatform platform;
    try {
        platform.LaunchCommand("explorer https://www.kestlow.example/", SW_SHOWMINIMIZED);
        QFAIL("starting a missing program succeeded");
    } catch (const PlatformError& error) {
        QCOMPARE(error.cause(), FailureCause::ProgramNotFound);
        QVERIFY2(error.reason().contains("xdg-open"), qPrintable(error.reason()));
    }
    qputenv("PATH", oldPath);
}

void LauncherTest::buttons()
{
    StartedEditor editor;
    auto click = [&](const char* name) { editor.click(name); };
    const QString page = editor.home.storage() + "/Orvakeditorpage.html";
    {
        StubOpener opener;
        BoxAnswerer answerer({"No"});
        click("preview");
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].title, QString("Preview"));
        QTest::qWait(100);
        QCOMPARE(opener.runs().size(), 0);
    }
    {
        StubOpener opener;
        BoxAnswerer answerer({"Yes"});
        click("preview");
        click("Command2");
        QCOMPARE(answerer.seen().size(), 1);
        QTRY_COMPARE(opener.runs().size(), 2);
        QVERIFY(opener.runs().contains(QStringList{page}));
        QVERIFY(opener.runs().contains(QStringList{"https://www.kestlow.example/"}));
    }
    {
        QTemporaryDir emptyBin;
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", emptyBin.path().toUtf8());
        BoxAnswerer answerer({"OK"});
        click("Command2");
        qputenv("PATH", oldPath);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
        QCOMPARE(answerer.seen()[0].title, QString("Official Web Site failed"));
        QVERIFY2(answerer.seen()[0].text.contains("xdg-open"), qPrintable(answerer.seen()[0].text));
        QVERIFY(editor.app.mainWindow().isVisible());
    }
}

void LauncherTest::windowsArgumentQuoting_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("page path with spaces")
        << R"(c:\Program Files\Orvak HTML editor\Orvakeditorpage.html)"
        << R"("c:\Program Files\Orvak HTML editor\Orvakeditorpage.html")";
    QTest::newRow("folder path: its trailing backslash doubled")
        << R"(c:\Program Files\Orvak HTML editor\)"
        << R"("c:\Program Files\Orvak HTML editor\\")";
    QTest::newRow("quotes escaped") << R"(https://x.example/?a="b")"
                                    << R"("https://x.example/?a=\"b\"")";
    QTest::newRow("backslashes before a quote") << R"(a\\"b)"
                                                << R"("a\\\\\"b")";
    QTest::newRow("empty") << ""
                           << R"("")";
}

void LauncherTest::windowsArgumentQuoting()
{
    QFETCH(QString, argument);
    QFETCH(QString, quoted);
    QCOMPARE(quotedWindowsArgument(argument), quoted);
}

QTEST_MAIN(LauncherTest)
#include "tst_launcher.moc"
