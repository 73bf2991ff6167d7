// Faults made real while the editor runs: each leaves the text in the box, the saved page
// as it was, no temporary file, an error box that says what happened, and a program that
// goes on working.
#include "FileSizeLimit.h"
#include "StartedEditor.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QTest>

using namespace orvak;
using namespace orvak::test;

namespace {

// A tiny filesystem mounted on a folder for its lifetime (needs root; else not mounted).
class TinyFilesystem {
public:
    // Waits for the mount command to end; a result other than 0, which includes a command that
    // could not be started, leaves the object unmounted. The folder must exist already, and
    // whatever it held is hidden while the mount lasts. The size is picked to hold one page of
    // about 30,000 bytes but not two.
    explicit TinyFilesystem(const QString& folder) : m_folder(folder)
    {
        m_mounted =
            QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=48k", "tmpfs", folder}) == 0;
    }
    // The lazy option detaches the folder even if something still has a file open in it. Without a
    // mount of its own the object must not run umount at all.
    ~TinyFilesystem()
    {
        if (m_mounted)
            QProcess::execute("umount", {"-l", m_folder});
    }
    bool mounted() const { return m_mounted; }
    // Remounting keeps the contents, so the page saved earlier can still be read and compared
    // afterwards.
    bool makeReadOnly() const
    {
        return QProcess::execute("mount", {"-o", "remount,ro", m_folder}) == 0;
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

// Both tests drive a complete editor through its save button. saveFaults saves once without a
// fault, brings the fault about, expects the next save to fail without harm, then clears the fault
// and saves again. largeTexts checks the exact bytes of very long pages.
class FaultsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void saveFaults_data();
    void saveFaults();
    void largeTexts_data();
    void largeTexts();
};

void FaultsTest::saveFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says");
    // The first column is the key that saveFaults compares as a string, so a misspelt one would
    // cause no fault. "tiny disk" needs no step after the first save: the old page stays while the
    // new one is written, and 30,011 + 30,018 bytes exceed 48 KiB (49,152).
    QTest::newRow("disk full during the write") << "tiny disk"
                                                << "The disk is full";
    QTest::newRow("file size limit reached during the write") << "limit"
                                                              << "File too large";
    QTest::newRow("storage folder is a file") << "folder is a file"
                                              << "A file stands where the storage folder should be";
    QTest::newRow("page name taken by a folder") << "page is a folder"
                                                 << "A folder has the name of the file";
    QTest::newRow("disk turned read-only") << "read-only disk"
                                           << "The storage folder is on a read-only disk";
    QTest::newRow("storage folder vanished") << "vanished"
                                             << "Create the storage folder with \"Folder options\"";
}

void FaultsTest::saveFaults()
{
    QFETCH(QString, fault);
    QFETCH(QString, says);
    StartedEditor editor;
    const QString page = editor.home.page();
    QVERIFY(editor.home.makeStorage());
    // Declared after the editor so that it is destroyed first: even when a failed check returns
    // early, the mount is gone before the editor and its folders are.
    std::unique_ptr<TinyFilesystem> disk;
    if (fault == "tiny disk" || fault == "read-only disk") {
        disk = std::make_unique<TinyFilesystem>(editor.home.storage());
        if (!disk->mounted())
            QSKIP("mounting a tiny filesystem needs Linux and root");
    }
    if (fault == "limit" && !FileSizeLimit::available)
        QSKIP(FileSizeLimit::unavailableBecause);
    const QString text = QString("<p>%1</p>\n").arg(QString(30000, 'x'));
    editor.box()->setPlainText(text);
    {
        // The block ends the life of this answerer before the next one is created for the second
        // save.
        BoxAnswerer answerer({"OK"});
        editor.click("save");
    }
    const QByteArray saved = readAll(page);
    // The text has 30,008 characters. Its one line break becomes two bytes, and the save adds a
    // closing CR LF: 30,008 + 1 + 2 = 30,011.
    QCOMPARE(saved.size(), text.size() + 3);
    editor.box()->setPlainText(text + "changed");

    QStringList before;
    if (fault == "folder is a file") {
        QVERIFY(QDir(editor.home.storage()).removeRecursively());
        writeAll(editor.home.storage(), "a file");
    } else if (fault == "page is a folder") {
        // The file has to go before a folder can take its name. The subfolder keeps that folder
        // from being empty.
        QVERIFY(QFile::remove(page));
        QVERIFY(QDir().mkpath(page + "/inside"));
    } else if (fault == "read-only disk") {
        QVERIFY(disk->makeReadOnly());
    } else if (fault == "vanished") {
        QVERIFY(QDir(editor.home.storage()).removeRecursively());
    }
    // Taken after the fault is in place, so the later comparison shows just what the failed save
    // itself added or removed.
    const QStringList entriesBefore = entries(editor.home.storage());
    {
        // Set only now, since the first save had to succeed, and ended with this block, since the
        // last save writes 30,018 bytes. At 4,096 bytes the write breaks off partway.
        std::unique_ptr<FileSizeLimit> limit;
        if (fault == "limit")
            limit = std::make_unique<FileSizeLimit>(4096);
        BoxAnswerer answerer({"OK", "OK"});
        editor.click("save");
        // Must come before the second box is read by index: with fewer boxes this check returns
        // from the test.
        QCOMPARE(answerer.seen().size(), 2);
        const SeenBox& error = answerer.seen()[1];
        QCOMPARE(error.icon, QMessageBox::Critical);
        QVERIFY2(error.text.contains(says), qPrintable(error.text));
        QVERIFY2(error.text.contains("your text is still in the text box"), qPrintable(error.text));
    }

    QCOMPARE(editor.box()->toPlainText(), text + "changed");
    QCOMPARE(entries(editor.home.storage()), entriesBefore);
    // The other three faults take the page away themselves, so only these can show that its bytes
    // survived.
    if (fault == "limit" || fault == "tiny disk" || fault == "read-only disk")
        QCOMPARE(readAll(page), saved);
    if (fault == "folder is a file")
        QCOMPARE(readAll(editor.home.storage()), QByteArray("a file"));

    // Once the fault is gone, the same editor saves again.
    disk.reset();
    // The mount has to be released first, as a mount point cannot be removed. Of this line and the
    // next, the first clears a file in the folder's place and the second a real folder; the one
    // that does not apply does no harm.
    QFile::remove(editor.home.storage());
    QDir(editor.home.storage()).removeRecursively();
    QVERIFY(editor.home.makeStorage());
    BoxAnswerer answerer({"OK"});
    editor.click("save");
    QCOMPARE(answerer.seen().size(), 1);
    // Seven more characters than the first text: 30,008 + 7 + 1 + 2 = 30,018 bytes.
    QCOMPARE(readAll(page).size(), text.size() + 10);
}

void FaultsTest::largeTexts_data()
{
    // A piece of text, its bytes in the file, and how many times it is pasted.
    QTest::addColumn<QString>("piece");
    QTest::addColumn<QByteArray>("pieceBytes");
    QTest::addColumn<int>("count");
    // Each special character takes a different way into the file: é becomes the single byte E9,
    // the euro sign the Windows-1252 byte 80, and the snowman, which that code page lacks, the
    // reference &#9731; (hex 2603). So 31 characters become 38 bytes.
    const QString line = QString::fromUtf16(u"<li class=\"item\">caf\u00e9 \u2603 \u20ac</li>\n");
    const QByteArray lineBytes("<li class=\"item\">caf\xE9 &#9731; \x80</li>\r\n");
    // 50,000,000 / 31 gives 1,612,903 copies, which come to 61,290,314 bytes in the file before
    // the closing CR LF.
    QTest::newRow("50 MB of lines") << line << lineBytes << int(50'000'000 / line.size());
    // 8 characters times 131,072 is 1,048,576, all in one line without a break.
    QTest::newRow("one line of 1 MB") << QString("<b>x</b>") << QByteArray("<b>x</b>") << 131072;
}

void FaultsTest::largeTexts()
{
    QFETCH(QString, piece);
    QFETCH(QByteArray, pieceBytes);
    QFETCH(int, count);
    StartedEditor editor;
    QVERIFY(editor.home.makeStorage());
    editor.box()->insertPlainText(piece.repeated(count));

    BoxAnswerer answerer({"OK"});
    editor.click("save");
    QCOMPARE(answerer.seen().size(), 1);

    // Fed piece by piece, so the expected page of some 61 MB is never built in memory beside the
    // one read back.
    QCryptographicHash expected(QCryptographicHash::Sha256);
    for (int i = 0; i < count; ++i)
        expected.addData(pieceBytes);
    expected.addData(QByteArray("\r\n"));
    const QByteArray written = readAll(editor.home.page());
    QCOMPARE(written.size(), qsizetype(pieceBytes.size()) * count + 2);
    QCOMPARE(QCryptographicHash::hash(written, QCryptographicHash::Sha256), expected.result());
}

QTEST_MAIN(FaultsTest)
#include "tst_faults.moc"
