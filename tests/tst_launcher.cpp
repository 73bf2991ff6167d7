// The launcher for real, with a stand-in for the system's opener (xdg-open on the PATH, or
// explorer.exe in the Windows folder) that writes down the arguments each of its runs receives.
#include "PlatformError.h"
#include "StartedEditor.h"

#include <QTest>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/wait.h>
#endif

using namespace orvak;
using namespace orvak::test;

namespace {

#ifdef Q_OS_WIN
// Checks what really reaches another process when LaunchCommand runs. OpenerFolder points the
// environment variable used for the search at a temporary folder, and StubOpener puts a recording
// program there under the opener's name, so one of them must exist before the launch and outlive
// it. The recorder reports through files in a log folder, which runs() reads back. Launched
// programs run on their own, so tests poll runs() until the expected number has arrived. The
// quoting of Windows arguments is checked apart, as plain text without a process.
const QString kOpener = "explorer.exe";
const char* const kOpenerFolderVariable = "SystemRoot";
#else
const QString kOpener = "xdg-open";
// The variable is replaced as a whole, not extended, so an opener installed on the system can't be
// found by mistake.
const char* const kOpenerFolderVariable = "PATH";
#endif

// For its lifetime, the launcher looks for the opener in an empty folder of its own.
class OpenerFolder {
public:
    // The old value is saved before the body overwrites it. The folder already exists by then, as
    // members are initialised before the body runs.
    OpenerFolder() : m_saved(qgetenv(kOpenerFolderVariable))
    {
        qputenv(kOpenerFolderVariable, QDir::toNativeSeparators(path()).toUtf8());
    }
    // The variable is put back before the members are destroyed, so it does not point at a deleted
    // folder.
    ~OpenerFolder() { qputenv(kOpenerFolderVariable, m_saved); }
    // A copy would put the variable back a second time, at the end of its own life.
    OpenerFolder(const OpenerFolder&) = delete;
    OpenerFolder& operator=(const OpenerFolder&) = delete;

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// That folder, holding the stand-in opener.
class StubOpener {
public:
    StubOpener()
    {
        const QString recorder =
            QCoreApplication::applicationDirPath() + '/' + ORVAK_ARGUMENT_RECORDER;
        // QFile::copy takes over the permissions too, so the copy can be executed like the
        // original. Without the copy no launch could be recorded, hence the abort.
        if (!QFile::copy(recorder, m_folder.path() + '/' + kOpener))
            qFatal("cannot copy %s", qPrintable(recorder));
        QDir().mkpath(logDir());
        // A launched program inherits the environment, which is how the recorder learns where to
        // write without an extra argument that would spoil the record.
        qputenv("ORVAK_RECORDED_RUNS", logDir().toUtf8());
    }

    // The argument lists of the runs so far, one list per run.
    QList<QStringList> runs() const
    {
        QList<QStringList> result;
        // The entries come sorted by name, which need not be the order of the launches.
        for (const QString& name : QDir(logDir()).entryList({"run.*"}, QDir::Files)) {
            // The pattern matches these names too; a run counts once its file has its final name.
            if (name.endsWith(".part"))
                continue;
            // One argument per line. The empty piece after a final line break is dropped, and so
            // would be an empty argument.
            result << QString::fromLocal8Bit(readAll(logDir() + '/' + name))
                          .split('\n', Qt::SkipEmptyParts);
        }
        return result;
    }

private:
    QString logDir() const { return m_log.path(); }

    OpenerFolder m_folder;
    QTemporaryDir m_log;
};

// What the opener receives for a path under the test's drive.
QString hostArgument(const TempDataHome& home, const QString& underDrive)
{
    return QDir::toNativeSeparators(home.drive() + underDrive);
}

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
    // A value starting with "/" is a path below the test's drive and is completed in the test;
    // others must arrive exactly as written.
    QTest::addColumn<QString>("argument");
    QTest::newRow("page path with spaces")
        << "explorer c:\\Program Files\\Orvak HTML editor\\Orvakeditorpage.html"
        << "/Program Files/Orvak HTML editor/Orvakeditorpage.html";
    QTest::newRow("folder path") << "explorer c:\\Program Files\\Orvak HTML editor\\"
                                 << "/Program Files/Orvak HTML editor/";
    QTest::newRow("web address") << "explorer https://www.kestlow.example/"
                                 << "https://www.kestlow.example/";
    // A shell would end the command at "&" and run "id"; arriving unchanged shows that none took
    // part.
    QTest::newRow("shell characters stay text") << "explorer https://x.example/?a=1&b=$(id);"
                                                << "https://x.example/?a=1&b=$(id);";
}

void LauncherTest::argumentArrivesWhole()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, argument);
    TempDataHome home;
    StubOpener opener;
    DesktopPlatform platform{home.mapping()};
    platform.LaunchCommand(commandLine, SW_SHOWNORMAL);
    // LaunchCommand does not wait for the opener to finish, so the record may come later.
    QTRY_COMPARE(opener.runs().size(), 1);
    const QString expected = argument.startsWith('/') ? hostArgument(home, argument) : argument;
    // A list of exactly one element: a path split at its spaces would give several.
    QCOMPARE(opener.runs().first(), QStringList{expected});
}

void LauncherTest::eachLaunchIsANewProcessAndNoneIsLeftBehind()
{
    TempDataHome home;
    StubOpener opener;
    DesktopPlatform platform{home.mapping()};
    for (int i = 0; i < 3; ++i)
        platform.LaunchCommand("explorer https://www.kestlow.example/", SW_SHOWMINIMIZED);
    QTRY_COMPARE(opener.runs().size(), 3);
#ifdef Q_OS_UNIX
    // Detached: the program has no child of its own to wait for, so none turns zombie.
    // (Windows keeps no ended process for its parent.)
    QTest::qWait(50);
    // With WNOHANG, 0 would mean a child still running and a positive number one that had ended;
    // -1 with ECHILD means there is no child at all.
    QCOMPARE(waitpid(-1, nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);
#endif
}

void LauncherTest::missingOpenerFails()
{
    TempDataHome home;
    OpenerFolder empty;
    DesktopPlatform platform{home.mapping()};
    try {
        platform.LaunchCommand("explorer https://www.kestlow.example/", SW_SHOWMINIMIZED);
        QFAIL("starting a missing program succeeded");
    } catch (const PlatformError& error) {
        QCOMPARE(error.cause(), FailureCause::ProgramNotFound);
        QVERIFY2(error.reason().contains(kOpener), qPrintable(error.reason()));
    }
}

void LauncherTest::buttons()
{
    StartedEditor editor;
    auto click = [&](const char* name) { editor.click(name); };
    const QString page =
        hostArgument(editor.home, "/Program Files/Orvak HTML editor/Orvakeditorpage.html");
    {
        StubOpener opener;
        BoxAnswerer answerer({"No"});
        click("preview");
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].title, QString("Preview"));
        // That nothing happens can't be polled for, so a wrongly started opener gets time to leave
        // its record.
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
        // The two openers run side by side and may record in either order, so each is looked for
        // in the whole list.
        QVERIFY(opener.runs().contains(QStringList{page}));
        QVERIFY(opener.runs().contains(QStringList{"https://www.kestlow.example/"}));
    }
    {
        BoxAnswerer answerer({"OK"});
        {
            // The search is spoilt just for this click; the variable is back before the results
            // are checked.
            OpenerFolder empty;
            click("Command2");
        }
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
        QCOMPARE(answerer.seen()[0].title, QString("Official Web Site failed"));
        QVERIFY2(answerer.seen()[0].text.contains(kOpener), qPrintable(answerer.seen()[0].text));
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
    // A single backslash before the closing quote would escape it, and the argument would run on;
    // doubled, it is read as one backslash. Backslashes elsewhere in the path stay single.
    QTest::newRow("folder path: its trailing backslash doubled")
        << R"(c:\Program Files\Orvak HTML editor\)"
        << R"("c:\Program Files\Orvak HTML editor\\")";
    QTest::newRow("quotes escaped") << R"(https://x.example/?a="b")"
                                    << R"("https://x.example/?a=\"b\"")";
    // The two backslashes before the quote become four, and one more escapes the quote itself:
    // five in a row.
    QTest::newRow("backslashes before a quote") << R"(a\\"b)"
                                                << R"("a\\\\\"b")";
    // Without the quotes an empty argument would vanish from the command line.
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
