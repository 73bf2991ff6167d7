// The words of the error box for a failure: the Windows name once, the name on this computer
// once, and the way out that fits what may not be written.
#include "FailureReport.h"
#include "PlatformError.h"

#include <QDir>
#include <QTest>

using namespace orvak;

// Turns made-up platform errors into error box texts and checks the words in them; no disk is
// touched. A slot ending in _data fills a table, and QTest runs the slot of the same name once for
// each of its rows. That slot builds a PlatformError from the row, hands it to describeFailure
// with the label of a button, and searches the prompt of the message it gets back. The rows share
// no state, so they can be added, removed or reordered freely.
class FailureReportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wayOut_data();
    void wayOut();
    void reasonEndsInOneFullStop_data();
    void reasonEndsInOneFullStop();
    void hostPathThatIsTheWindowsPathIsNamedOnce_data();
    void hostPathThatIsTheWindowsPathIsNamedOnce();
    void aFolderLeftFullNamesNoButtonJustPressed_data();
    void aFolderLeftFullNamesNoButtonJustPressed();
};

void FailureReportTest::wayOut_data()
{
    // The type of a column must be exactly the type named in the matching QFETCH in wayOut,
    // because QTest compares them at run time and aborts the test on a mismatch.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<SubjectKind>("kind");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<FailureCause>("cause");
    QTest::addColumn<QString>("says");
    const QString page = "c:\\program files\\Orvak HTML editor\\Orvakeditorpage.html";
    const QString folder = "c:\\program files\\Orvak HTML editor\\";
    const auto file = SubjectKind::File;
    const auto inFolder = SubjectKind::Folder;
    const auto denied = FailureCause::AccessDenied;
    // This row and the next have the same operation and the same cause. Only the kind of the
    // subject differs, and it alone must switch the advice from the file to the folder.
    QTest::newRow("read-only page") << Operation::OpenForOutput << file << page << denied
                                    << "Check the permissions of the file";
    QTest::newRow("storage folder not writable") << Operation::OpenForOutput << inFolder << folder
                                                 << denied << "Check the permissions of the folder";
    QTest::newRow("read-only disk")
        << Operation::CloseOutput << file << page << FailureCause::ReadOnlyDisk
        << "The storage folder is on a read-only disk";
    // The one cause here that comes after the page was replaced, so the last check in wayOut
    // expects no promise about the earlier file, although the operation is CloseOutput as in the
    // read-only disk row.
    QTest::newRow("page in place, the folder's flush failed")
        << Operation::CloseOutput << file << page << FailureCause::NotConfirmed
        << "The page was replaced by the new one, but the system could not confirm";
    QTest::newRow("quota or full disk")
        << Operation::WriteLine << file << page << FailureCause::NoSpace << "Make room on the disk";
    QTest::newRow("a link on the way to the folder")
        << Operation::DeleteFiles << inFolder << folder << FailureCause::IsALink
        << "never changes anything through a link";
    QTest::newRow("Program Files on Windows")
        << Operation::MakeFolder << inFolder << folder << FailureCause::AdministratorsOnly
        << "Windows lets only an administrator create or change folders in Program Files. "
           "Start the editor once with \"Run as administrator\"";
    QTest::newRow("a file deleted that stays")
        << Operation::DeleteFiles << file << page << FailureCause::StillThere
        << "Another program may have the file open, or you may not change the folder.";
    // Together with the last row this covers a refused MakeFolder: the prompt must say that the
    // folder was not created and also give the advice about permissions. Each row looks for one of
    // the two phrases.
    QTest::newRow("a folder not there is created, not changed")
        << Operation::MakeFolder << inFolder << folder << denied
        << "The folder could not be created.";
    QTest::newRow("a folder removed")
        << Operation::RemoveFolder << inFolder << folder << FailureCause::NotEmpty
        << "The folder could not be removed.";
    // The subject has no backslash at its end here, unlike the folder above, so the advice must
    // not depend on that backslash to see that a folder is meant.
    QTest::newRow("folder not to be made, named without a backslash")
        << Operation::MakeFolder << inFolder << "c:\\Program Files\\Orvak HTML editor" << denied
        << "Check the permissions of the folder";
}

void FailureReportTest::wayOut()
{
    QFETCH(Operation, operation);
    QFETCH(SubjectKind, kind);
    QFETCH(QString, subject);
    QFETCH(FailureCause, cause);
    QFETCH(QString, says);
    // Chosen to share nothing with the Windows subjects, so the two names can be counted apart
    // from each other.
    const QString host = "/home/someone/.local/share/orvak-html-editor/drive_c/x";
    const Message message =
        describeFailure(PlatformError(operation, kind, subject, host, cause, "Permission denied"),
                        "Save HTML page");
    QVERIFY2(message.prompt.contains(says), qPrintable(message.prompt));
    // The count is case-sensitive and finds substrings. Fixed advice such as "in Program Files"
    // therefore does not count as a second naming, but the whole path repeated in the same
    // spelling would.
    QCOMPARE(message.prompt.count(subject), 1);
    // The prompt shows the path with the separators of the system the test runs on: unchanged on
    // Linux, with backslashes on Windows.
    QCOMPARE(message.prompt.count(QDir::toNativeSeparators(host)), 1);
    // Only a save that did not replace the page says that the earlier one is unchanged.
    QCOMPARE(message.prompt.contains("Any earlier saved file is unchanged"),
             (operation == Operation::OpenForOutput || operation == Operation::WriteLine ||
              operation == Operation::CloseOutput) &&
                 cause != FailureCause::NotConfirmed);
}

void FailureReportTest::reasonEndsInOneFullStop_data()
{
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("says");
    // The reason has no stop of its own and must gain one; the reason in the next row has one and
    // must gain none. The line break in the expected text proves that nothing else follows on that
    // line.
    QTest::newRow("POSIX words") << "Permission denied"
                                 << "Reason: Permission denied.\n";
    QTest::newRow("Windows words, a full stop of their own") << "Access is denied."
                                                             << "Reason: Access is denied.\n";
}

void FailureReportTest::reasonEndsInOneFullStop()
{
    QFETCH(QString, reason);
    QFETCH(QString, says);
    const Message message =
        describeFailure(PlatformError(Operation::CloseOutput, SubjectKind::File, "c:\\x.html",
                                      "/x.html", FailureCause::Other, reason),
                        "Save HTML page");
    QVERIFY2(message.prompt.contains(says), qPrintable(message.prompt));
    // Looks at the whole prompt, not just the reason. The two short paths hold single dots only,
    // so a double one could not come from them.
    QVERIFY(!message.prompt.contains(".."));
}

void FailureReportTest::hostPathThatIsTheWindowsPathIsNamedOnce_data()
{
    // On Windows the host path is the Windows path, in Qt's spelling.
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("host");
    // The paths differ in the direction of the slashes and in the separator at the end, and must
    // still be taken for the same folder.
    QTest::newRow("folder") << "c:\\Program Files\\Orvak HTML editor\\"
                            << "c:/Program Files/Orvak HTML editor";
    QTest::newRow("page, other letter case")
        << "c:\\program files\\Orvak HTML editor\\Orvakeditorpage.html"
        << "C:/Program Files/Orvak HTML editor/Orvakeditorpage.html";
}

void FailureReportTest::hostPathThatIsTheWindowsPathIsNamedOnce()
{
    QFETCH(QString, subject);
    QFETCH(QString, host);
    const Message message =
        describeFailure(PlatformError(Operation::OpenForOutput, SubjectKind::File, subject, host,
                                      FailureCause::AccessDenied, "Access denied"),
                        "Save HTML page");
    // This count alone would miss a second naming, because the host differs from the subject as
    // text: by the final separator in one row, by the case of the drive and folder in the other.
    // The next check closes that gap by refusing the words that introduce the host path.
    QCOMPARE(message.prompt.count(subject), 1);
    QVERIFY2(!message.prompt.contains("on this computer"), qPrintable(message.prompt));
}

void FailureReportTest::aFolderLeftFullNamesNoButtonJustPressed_data()
{
    // The storage folder not removed because something is left in it: the way out depends on
    // the button pressed, and is never that button again.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("says");
    // The advice names the other removal button, which also deletes files. The second row has no
    // stronger button left to offer, so its advice is to clear the folder by hand.
    QTest::newRow("remove if empty") << "remove storage folder if empty"
                                     << "empty it first, or use \"remove storage folder if "
                                        "containing a file\"";
    QTest::newRow("remove with files") << "remove storage folder if containing a file"
                                       << "Move or delete what the storage folder still holds";
}

void FailureReportTest::aFolderLeftFullNamesNoButtonJustPressed()
{
    QFETCH(QString, button);
    QFETCH(QString, says);
    // The host path is a null string here, so the text has to work without a name on this
    // computer.
    const Message message =
        describeFailure(PlatformError(Operation::RemoveFolder, SubjectKind::Folder,
                                      "c:\\program files\\Orvak HTML editor\\", QString(),
                                      FailureCause::NotEmpty, "the folder still holds pictures\\"),
                        button);
    QVERIFY2(message.prompt.contains(says), qPrintable(message.prompt));
    QVERIFY2(message.prompt.contains("Reason: the folder still holds pictures\\."),
             qPrintable(message.prompt));
    // The quotes are part of what is searched for, so only the label offered as a button counts,
    // not the same words inside a sentence.
    QCOMPARE(message.prompt.count('"' + button + '"'), 0);
}

// Runs without any application object, so describeFailure must not come to need one, for instance
// by opening a widget.
QTEST_APPLESS_MAIN(FailureReportTest)
#include "tst_failure_report.moc"
