// The storage folder operations on a real temporary drive, with their Windows meanings:
// what each leaves behind, where it fails, and that nothing outside the folder is touched.
#include "DesktopPlatform.h"
#include "FileService.h"
#include "Names.h"
#include "PlatformError.h"
#include "SaveSupport.h"
#include "TempDataHome.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <aclapi.h>
#include <qt_windows.h>
#endif

using namespace orvak;
using namespace orvak::test;

// Runs the folder operations of DesktopPlatform against a temporary drive and compares what is on
// the disk afterwards. The main test builds a starting state from short setup words, performs a
// list of steps until one throws, then compares the step that failed, its cause, the storage
// folder and a folder outside it. The other tests check the wildcard matching, the access list of
// a new folder on Windows, and which paths only an administrator may change. A fresh TempDataHome
// in each test that needs a drive keeps rows from affecting each other.
Q_DECLARE_METATYPE(orvak::FailureCause)

namespace {

// Every entry below a folder, relative, sorted; folders end in '/', links in '@'.
QStringList tree(const QString& folder)
{
    // The marker tells a missing folder, or a file in its place, from an empty folder, which gives
    // an empty list. isDir follows links, so a link to a folder is listed through to its target.
    if (!QFileInfo(folder).isDir())
        return {"<no folder>"};
    QStringList names;
    // Hidden brings in names with a leading dot, and System brings in broken links. Links to
    // folders are listed but not entered, because FollowSymlinks is not given.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString name = QDir(folder).relativeFilePath(info.filePath());
        // Has to be asked before isDir, which is also true for a link that leads to a folder.
        if (info.isSymLink())
            name += '@';
        else if (info.isDir())
            name += '/';
        names << name;
    }
    // The iterator promises no order, so the expected lists in the rows must be written in sorted
    // order too.
    names.sort();
    return names;
}

// "Program Files" made a link to a folder outside that holds a storage folder with a page.
void linkProgramFiles(const TempDataHome& home, const QString& outside)
{
    // Placed below the outside folder, so the comparison of that folder before and after also
    // covers the target of the link. A failed check in this helper returns only from the helper;
    // the caller goes on, though the test is marked as failed.
    const QString elsewhere = outside + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere + "/Orvak HTML editor"));
    writeAll(elsewhere + "/Orvak HTML editor/page.html", "kept");
    // The caller has already made a real folder of this name, which must go before the link can be
    // put there. Afterwards the storage path leads through the link to the folder with page.html.
    QVERIFY(QDir(home.drive() + "/Program Files").removeRecursively());
    QVERIFY(QFile::link(elsewhere, home.drive() + "/Program Files"));
}

// A file whose name is these bytes ("\xff" escapes), which need not be UTF-8.
void makeRawName(const QString& folder, const QString& escaped)
{
#ifdef Q_OS_UNIX
    // Turns each escape into one byte and copies other characters as Latin-1. For caf\xe9 the
    // result is the four bytes 63 61 66 E9.
    QByteArray name;
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped.mid(i, 2) == u"\\x") {
            name += char(escaped.mid(i + 2, 2).toInt(nullptr, 16));
            // Together with the ++i of the loop this steps over the four characters of an escape:
            // backslash, x and two hex digits.
            i += 3;
        } else {
            name += escaped[i].toLatin1();
        }
    }
    // Opened with the system call because the name must reach the disk as these exact bytes,
    // without the encoding QFile applies to a QString. Only the folder part is encoded. O_EXCL
    // makes a name that is already there an error.
    const int file = ::open((QFile::encodeName(folder) + '/' + name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(file >= 0);
    ::close(file);
#else
    Q_UNUSED(folder);
    Q_UNUSED(escaped);
#endif
}

} // namespace

class FolderOperationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operations_data();
    void operations();
    void wildcard_data();
    void wildcard();
    void madeFolderLetsUsersChangeIt_data();
    void madeFolderLetsUsersChangeIt();
    void administratorsOnlyUnderProgramFiles_data();
    void administratorsOnlyUnderProgramFiles();
};

void FolderOperationsTest::operations_data()
{
    // setup: "dir:x" and "file:x" inside the storage folder ("file:" alone makes the
    // storage folder itself a file), "link-file:x" and "link-dir:x" link to entries outside.
    QTest::addColumn<QStringList>("setup");
    // Steps are separated by commas: make, delete or rmdir. failingStep is the index of the one
    // that throws, counted from 0, or -1 when all succeed; steps after a failing one are not run.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("failingStep");
    QTest::addColumn<FailureCause>("cause");
    QTest::addColumn<QStringList>("after");

    // Fills the cause column in rows that should succeed. It is compared only if such a row throws
    // after all.
    const auto ok = FailureCause::Other;
    // Also expected where a file stands in the folder's place, since tree gives the same marker
    // for it.
    const QStringList missing{"<no folder>"};
    // The entry that makes the folder has to come first, because the files are written into it in
    // the order of the list.
    const QStringList pages{"dir:", "file:Orvakeditorpage.html",
                            "file:Orvakeditorpage (source).txt"};

    QTest::newRow("create") << QStringList{} << "make" << -1 << ok << QStringList{};
    QTest::newRow("create, already there")
        << QStringList{"dir:"} << "make" << 0 << FailureCause::AlreadyExists << QStringList{};
    QTest::newRow("create, a file in the way")
        << QStringList{"file:"} << "make" << 0 << FailureCause::AlreadyExists << missing;

    QTest::newRow("empty, both pages") << pages << "delete" << -1 << ok << QStringList{};
    QTest::newRow("empty, every kind of name")
        << QStringList{"dir:", "file:README", "file:.hidden", "file:a.b.c", "file:UPPER.HTML"}
        << "delete" << -1 << ok << QStringList{};
    // Emptying takes only the files directly in the folder: the subfolder stays, and so does the
    // file in it.
    QTest::newRow("empty, subfolder survives")
        << QStringList{"dir:", "file:a.html", "dir:sub", "file:sub/inner.html"} << "delete" << -1
        << ok << QStringList{"sub/", "sub/inner.html"};
    QTest::newRow("empty, no file")
        << QStringList{"dir:"} << "delete" << 0 << FailureCause::NoMatch << QStringList{};
    // A folder does not count as a match for the pattern, so this fails just like an empty storage
    // folder.
    QTest::newRow("empty, only a subfolder") << QStringList{"dir:", "dir:sub"} << "delete" << 0
                                             << FailureCause::NoMatch << QStringList{"sub/"};
    QTest::newRow("empty, link to a file outside: the link goes, the file stays")
        << QStringList{"dir:", "link-file:out.html"} << "delete" << -1 << ok << QStringList{};
    QTest::newRow("empty, link to a folder outside is left like a folder")
        << QStringList{"dir:", "file:a.html", "link-dir:outdir"} << "delete" << -1 << ok
        << QStringList{"outdir@"};
    QTest::newRow("empty, missing folder")
        << QStringList{} << "delete" << 0 << FailureCause::FolderMissing << missing;
    QTest::newRow("empty, a file in the folder's place")
        << QStringList{"file:"} << "delete" << 0 << FailureCause::NotAFolder << missing;

    QTest::newRow("remove, empty") << QStringList{"dir:"} << "rmdir" << -1 << ok << missing;
    QTest::newRow("remove, holds a file") << QStringList{"dir:", "file:a.html"} << "rmdir" << 0
                                          << FailureCause::NotEmpty << QStringList{"a.html"};
    QTest::newRow("remove, holds a subfolder") << QStringList{"dir:", "dir:sub"} << "rmdir" << 0
                                               << FailureCause::NotEmpty << QStringList{"sub/"};
    QTest::newRow("remove, missing folder")
        << QStringList{} << "rmdir" << 0 << FailureCause::FolderMissing << missing;
    QTest::newRow("remove, a file in the folder's place")
        << QStringList{"file:"} << "rmdir" << 0 << FailureCause::NotAFolder << missing;

    // Nothing outside the storage folder changes through a link on the way to it.
    const QStringList storageLink{"link-storage"};
    // The expected tree in these rows is what can be seen through the link, so it also shows that
    // the target kept its file.
    const QStringList programFilesLink{"link-program-files"};
    // The target already holds a folder with the storage name, yet the expected cause is the link
    // and not AlreadyExists. The check for links must therefore come before the check for what
    // exists.
    QTest::newRow("create, Program Files a link")
        << programFilesLink << "make" << 0 << FailureCause::IsALink << QStringList{"page.html"};
    QTest::newRow("empty, the folder a link")
        << storageLink << "delete" << 0 << FailureCause::IsALink << QStringList{"inside.html"};
    QTest::newRow("empty, Program Files a link")
        << programFilesLink << "delete" << 0 << FailureCause::IsALink << QStringList{"page.html"};
    QTest::newRow("remove, the folder a link")
        << storageLink << "rmdir" << 0 << FailureCause::IsALink << QStringList{"inside.html"};
    QTest::newRow("remove with files, Program Files a link")
        << programFilesLink << "delete,rmdir" << 0 << FailureCause::IsALink
        << QStringList{"page.html"};
#ifdef Q_OS_UNIX
    // A name that is no UTF-8 is seen and deleted like any other.
    QTest::newRow("empty, a name that is not UTF-8")
        << QStringList{"dir:", "raw:\\xff\\xfe.html", "raw:caf\\xe9"} << "delete" << -1 << ok
        << QStringList{};
#endif

    QTest::newRow("remove with files") << pages << "delete,rmdir" << -1 << ok << missing;
    QTest::newRow("remove with files, no file")
        << QStringList{"dir:"} << "delete,rmdir" << 0 << FailureCause::NoMatch << QStringList{};
    // The steps are not undone as a whole: a.html is deleted by step 0 and stays deleted although
    // step 1 then fails on the subfolder.
    QTest::newRow("remove with files, a subfolder stays")
        << QStringList{"dir:", "file:a.html", "dir:sub", "file:sub/b.html"} << "delete,rmdir" << 1
        << FailureCause::NotEmpty << QStringList{"sub/", "sub/b.html"};
}

void FolderOperationsTest::operations()
{
    QFETCH(QStringList, setup);
    QFETCH(QString, steps);
    QFETCH(int, failingStep);
    QFETCH(FailureCause, cause);
    QFETCH(QStringList, after);

#ifdef Q_OS_WIN
    if (!setup.filter(QRegularExpression("^link")).isEmpty())
        QSKIP("symbolic links need a privilege on Windows, and QFile::link makes shortcuts there");
#endif
    TempDataHome home;
    // On the same drive but not below Program Files, so an operation that strays through a link or
    // a wrong path would show up here.
    const QString outside = home.drive() + "/outside";
    QVERIFY(QDir().mkpath(outside + "/dir"));
    writeAll(outside + "/target.html", "kept");
    writeAll(outside + "/dir/inside.html", "kept");
    // Only the parent is made. The storage folder itself exists just when the setup asks for it,
    // which the create rows rely on.
    QVERIFY(QDir().mkpath(home.drive() + "/Program Files"));
    for (const QString& entry : setup) {
        // "file:sub/b.html" splits into the kind file and the name sub/b.html. "dir:" has an empty
        // name and so means the storage folder itself, and a word without a colon, such as
        // link-storage, has an empty name as well.
        const QString kind = entry.section(':', 0, 0);
        const QString name = entry.section(':', 1);
        const QString path = name.isEmpty() ? home.storage() : home.storage() + '/' + name;
        if (kind == "dir")
            QVERIFY(QDir().mkpath(path));
        else if (kind == "file")
            writeAll(path, "x");
        else if (kind == "link-file")
            QVERIFY(QFile::link(outside + "/target.html", path));
        else if (kind == "link-dir")
            QVERIFY(QFile::link(outside + "/dir", path));
        else if (kind == "link-storage")
            QVERIFY(QFile::link(outside + "/dir", home.storage()));
        else if (kind == "link-program-files")
            linkProgramFiles(home, outside);
        else if (kind == "raw")
            makeRawName(home.storage(), name);
    }

    // Taken after the setup, because linking Program Files adds a folder of its own to the outside
    // folder.
    const QStringList outsideBefore = tree(outside);
    DesktopPlatform platform{home.mapping()};
    int failedAt = -1;
    const QStringList stepList = steps.split(',');
    try {
        for (int i = 0; i < stepList.size(); ++i) {
            // Noted before the step runs, so that after a throw it still holds the index of the
            // step that failed. For "delete,rmdir" with a subfolder it goes 0, 1 and stays 1; only
            // a loop that runs to its end sets it back to -1.
            failedAt = i;
            if (stepList[i] == "make")
                platform.MakeFolder(StorageFolder);
            else if (stepList[i] == "delete")
                platform.DeleteFiles(StorageFilePattern);
            else
                platform.RemoveFolder(StorageFolder);
        }
        failedAt = -1;
    } catch (const PlatformError& error) {
        QCOMPARE(error.cause(), cause);
        QVERIFY(!error.reason().isEmpty());
        // A folder that could not be removed names what it still holds.
        for (const QString& left : after) {
            // Picks the entries directly in the folder. Without its last character "sub/" holds no
            // slash and is checked, while "sub/b.html" still holds one and is passed over. The
            // reason uses backslashes, so sub/ is looked for as sub\.
            if (cause == FailureCause::NotEmpty && !left.chopped(1).contains('/'))
                QVERIFY2(error.reason().contains(QString(left).replace('/', '\\')),
                         qPrintable(error.reason()));
        }
        // The error must give the path as it was reached, through Program Files, and not the
        // target of a link.
        QVERIFY(error.hostPath().startsWith(home.drive() + "/Program Files"));
    }
    // Catches both directions: an expected failure that did not happen leaves -1, and an
    // unexpected one leaves its index.
    QCOMPARE(failedAt, failingStep);
    QCOMPARE(tree(home.storage()), after);
    QCOMPARE(tree(outside), outsideBefore);
    // The tree compares names only, so the contents of the link's target need a check of their
    // own.
    QCOMPARE(readAll(outside + "/target.html"), QByteArray("kept"));
}

void FolderOperationsTest::wildcard_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("*.* and a dot") << "page.html"
                                   << "*.*" << true;
    // By the Windows rule *.* means every name, even one without a dot. A plain translation of the
    // pattern that demands the dot would fail here, and likewise for notes.* further down.
    QTest::newRow("*.* and no dot") << "README"
                                    << "*.*" << true;
    QTest::newRow("*.* and a leading dot") << ".hidden"
                                           << "*.*" << true;
    QTest::newRow("case ignored") << "PAGE.HTML"
                                  << "*.html" << true;
    QTest::newRow("other extension") << "page.htm"
                                     << "*.html" << false;
    QTest::newRow("? is one character") << "a.txt"
                                        << "?.txt" << true;
    QTest::newRow("? is not two") << "ab.txt"
                                  << "?.txt" << false;
    QTest::newRow("name.* without extension") << "notes"
                                              << "notes.*" << true;
    // The brackets must be taken literally. Passed unescaped into a regular expression they would
    // form a group and match no bracket.
    QTest::newRow("spaces and brackets") << "Orvakeditorpage (source).txt"
                                         << "*(source).txt" << true;
}

void FolderOperationsTest::wildcard()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(matchesWildcard(name, pattern), matches);
}

// On Windows the storage folder, made by an administrator, lets the Users group change it and
// what is made in it; so does one already there (made by hand, or by an older version), whose
// creation still fails as there. On Linux it is the user's own folder and nothing is added.
void FolderOperationsTest::madeFolderLetsUsersChangeIt_data()
{
    QTest::addColumn<bool>("alreadyThere");
    QTest::newRow("made") << false;
    QTest::newRow("already there") << true;
}

void FolderOperationsTest::madeFolderLetsUsersChangeIt()
{
#ifdef Q_OS_WIN
    QFETCH(bool, alreadyThere);
    // Wine's ntdll exports this function and the one in Windows does not, so finding it tells the
    // two apart.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        QSKIP("Wine keeps a folder's access list only as Linux permission bits");
    TempDataHome home;
    QVERIFY(QDir().mkpath(home.drive() + "/Program Files"));
    DesktopPlatform platform{home.mapping()};
    if (alreadyThere) {
        QVERIFY(home.makeStorage());
        // The call has to throw because the folder exists, yet the access list read below must
        // show the entry for the users all the same.
        QVERIFY_THROWS_EXCEPTION(PlatformError, platform.MakeFolder(StorageFolder));
    } else {
        platform.MakeFolder(StorageFolder);
    }
    // The list returned here points into the descriptor. It is therefore not freed by itself and
    // may not be used once the descriptor has been freed.
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    QCOMPARE(::GetNamedSecurityInfoW(reinterpret_cast<const wchar_t*>(home.storage().utf16()),
                                     SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                     &acl, nullptr, &descriptor),
             DWORD(ERROR_SUCCESS));
    // The group is identified by its well-known SID because its name is translated on Windows in
    // other languages. The size goes in as the room available and comes back as the length used.
    BYTE users[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(users);
    QVERIFY(::CreateWellKnownSid(WinBuiltinUsersSid, nullptr, users, &size));
    bool granted = false;
    // A null list, which in Windows means no restriction at all, skips the loop and fails the
    // test, since an explicit entry is wanted.
    for (DWORD i = 0; acl && i < acl->AceCount && !granted; ++i) {
        void* entry = nullptr;
        if (!::GetAce(acl, i, &entry))
            continue;
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
        // The type is tested first because the cast fits only an entry that allows access.
        // SidStart is the first part of a SID stored in place, so its address serves as the SID.
        // All bits of the write mask must be present, while either one of the two inheritance
        // flags is enough.
        granted = allowed->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
                  ::EqualSid(const_cast<DWORD*>(&allowed->SidStart), users) &&
                  (allowed->Mask & FILE_GENERIC_WRITE) == FILE_GENERIC_WRITE &&
                  (allowed->Header.AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE));
    }
    ::LocalFree(descriptor);
    // Checked after the descriptor is freed, as a failing QVERIFY leaves the function at once.
    QVERIFY(granted);
#else
    QSKIP("the storage folder on Linux is the user's own folder");
#endif
}

// On Windows only an administrator may change Program Files, so a refusal there is told
// as such; on Linux the drive is a folder of the user's own.
void FolderOperationsTest::administratorsOnlyUnderProgramFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("onWindows");
    QTest::newRow("the storage folder") << "/Program Files/Orvak HTML editor" << true;
    QTest::newRow("Program Files itself, other letter case") << "/program files" << true;
    QTest::newRow("a page, backslashes") << "\\Program Files\\Orvak HTML editor\\a.html" << true;
    // Begins with the same letters as Program Files but is another folder, so the comparison must
    // end at a whole name and not at a bare prefix.
    QTest::newRow("a folder whose name starts the same") << "/Program Files (x86)" << false;
    QTest::newRow("elsewhere on the drive") << "/Users/someone" << false;
}

void FolderOperationsTest::administratorsOnlyUnderProgramFiles()
{
    QFETCH(QString, path);
    QFETCH(bool, onWindows);
#ifdef Q_OS_WIN
    const bool expected = onWindows;
#else
    // Off Windows the answer must be no for every row, including the paths below Program Files.
    const bool expected = false;
    Q_UNUSED(onWindows);
#endif
    TempDataHome home;
    // The test creates none of these folders, so the answer has to come from the path alone,
    // whatever its letter case or slashes.
    QCOMPARE(onlyAdministratorsMayChange(home.drive(), home.drive() + path), expected);
}

// Needs an application object but no widgets, so it also runs where there is no display.
QTEST_GUILESS_MAIN(FolderOperationsTest)
#include "tst_folder_operations.moc"
