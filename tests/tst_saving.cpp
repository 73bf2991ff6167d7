// Saving through the real platform into a temporary drive: the bytes of the file, the
// folder found ignoring letter case, and what a failed save leaves behind.
#include "DesktopPlatform.h"
#include "FileSizeLimit.h"
#include "Names.h"
#include "PageEncoders.h"
#include "PlatformError.h"
#include "TempDataHome.h"

#include <QRandomGenerator>
#include <QTest>
#include <array>
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace orvak;
using namespace orvak::test;

// Saves text through DesktopPlatform into a temporary home and checks what reaches the disk: the
// bytes of the file, the names left in its folder, and the cause and paths a PlatformError
// carries. A save is three calls in a fixed order: OpenForOutput, then WriteLine or
// WriteLineInPieces, then CloseOutput. The two byte tables are both run by savesInPieces(), while
// the other tests mostly go through save(). Each test makes its own home and platform, so none
// depends on what another left behind.
class SavingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bytes_data();
    void bytes();
    void bytesInTheOtherEncodings_data();
    void bytesInTheOtherEncodings();
    void missingFolderFailsAndCreatesNothing();
    void folderFoundIgnoringCase();
    void twoSpellingsNameOneStorageFolder();
    void saveReplacesAndLeavesTheOtherFileAlone();
    void failedWriteKeepsPreviousFile();
    void largeTextWrittenInPiecesLikeWhole();
    void anyCutIntoPiecesWritesTheSameBytes();
    void linksAreNeverWrittenThrough_data();
    void linksAreNeverWrittenThrough();
    void pageKeepsItsPermissions_data();
    void pageKeepsItsPermissions();
    void leftoversOfEarlierSavesAreRemoved();
    void refusedWhereItMayNotWrite_data();
    void refusedWhereItMayNotWrite();

private:
    // A PlatformError thrown on the way passes straight to the caller and CloseOutput is then not
    // reached, so the platform itself has to be ready for another save afterwards.
    static void save(Platform& platform, const QString& target, const QString& text,
                     PageEncoding encoding = PageEncoding::Windows1252)
    {
        platform.OpenForOutput(target);
        platform.WriteLine(text, encoding);
        platform.CloseOutput();
    }
    // Fetches the columns "text" and "bytes" itself, so a slot that calls it needs a data table
    // with both.
    static void savesInPieces(PageEncoding encoding);
};

// Expected bytes in Windows-1252. Each row ends in one CR LF more than its text has breaks,
// because WriteLine ends the line itself.
void SavingTest::bytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << QString() << QByteArray("\r\n");
    QTest::newRow("html as typed")
        << QString("<a href=\"x\">&amp;</a>") << QByteArray("<a href=\"x\">&amp;</a>\r\n");
    // The text's own break gives the first CR LF and the end of the line the second; a break at
    // the end is not swallowed.
    QTest::newRow("ends in a line break") << QString("a\n") << QByteArray("a\r\n\r\n");
    QTest::newRow("e acute") << QString::fromUtf16(u"\u00e9") << QByteArray("\xE9\r\n");
    QTest::newRow("euro") << QString::fromUtf16(u"\u20ac") << QByteArray("\x80\r\n");
    // The literal is split because a hex escape takes every hex digit that follows: "\xA0b" would
    // be read as a single escape.
    QTest::newRow("no-break space") << QString::fromUtf16(u"a\u00a0b")
                                    << QByteArray("a\xA0"
                                                  "b\r\n");
    // CR LF together count as one break, so three breaks and the end of the line give four CR LF,
    // not five.
    QTest::newRow("LF, CR and CR LF")
        << QString("a\nb\rc\r\nd") << QByteArray("a\r\nb\r\nc\r\nd\r\n");
    QTest::newRow("paragraph and line separators")
        << QString::fromUtf16(u"a\u2029b\u2028c") << QByteArray("a\r\nb\r\nc\r\n");
    // A character with no byte in Windows-1252 becomes a decimal reference to its code point:
    // 0x2603 is 9731.
    QTest::newRow("snowman") << QString::fromUtf16(u"\u2603") << QByteArray("&#9731;\r\n");
    // The two surrogates are joined before the number is written, giving one reference, 0x1F600 =
    // 128512, and not one for each half.
    QTest::newRow("emoji") << QString::fromUtf16(u"\U0001F600") << QByteArray("&#128512;\r\n");
    QTest::newRow("tab") << QString("\t") << QByteArray("\x09\r\n");
    // Half a pair is no character, so U+FFFD, 65533, is written in its place and the text after it
    // goes on as usual.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << QByteArray("&#65533;x\r\n");
    QTest::newRow("unassigned 0x81") << QString(QChar(0x81)) << QByteArray("&#129;\r\n");
    QTest::newRow("byte order mark") << QString(QChar(0xFEFF)) + "a" << QByteArray("&#65279;a\r\n");
    // The length is given because the bytes start with NUL, where a QByteArray made from the bare
    // literal would end.
    QTest::newRow("NUL and other controls")
        << QString(QChar(0)) + "\x01\x1f" << QByteArray("\0\x01\x1f\r\n", 5);
    // A low surrogate before a high one does not make a pair, so each of the three units is
    // replaced by itself.
    QTest::newRow("lone low surrogate, reversed pair")
        << QString(QChar(0xDC00)) + QChar(0xDC00) + QChar(0xD83D)
        << QByteArray("&#65533;&#65533;&#65533;\r\n");
    // Nothing follows that could complete the pair, so the end of the text has to settle it; an
    // encoder that only waits for the next unit would lose the character.
    QTest::newRow("high surrogate at the end")
        << "a" + QString(QChar(0xDBFF)) << QByteArray("a&#65533;\r\n");
    // U+0080 must not become byte 0x80, which is the euro sign in Windows-1252. The controls are
    // written as references whether or not the byte of the same number is assigned.
    QTest::newRow("C1 controls, the gaps of Windows-1252 among them")
        << QString::fromUtf16(u"\u0080\u0081\u008d\u008f\u0090\u009d\u009f")
        << QByteArray("&#128;&#129;&#141;&#143;&#144;&#157;&#159;\r\n");
    // The 27 assigned bytes from 0x80 to 0x9F in byte order, with 0x81, 0x8D, 0x8F, 0x90 and 0x9D
    // missing. Their code points lie far from their byte values, so they need a mapping of their
    // own.
    QTest::newRow("every Windows-1252 letter above 0x7F")
        << QString::fromUtf16(u"\u20ac\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030"
                              u"\u0160\u2039\u0152\u017d\u2018\u2019\u201c\u201d\u2022"
                              u"\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u017e\u0178")
        << QByteArray("\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8e\x91\x92"
                      "\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9e\x9f\r\n");
    QTest::newRow("Latin-1 top") << QString::fromUtf16(u"\u00a1\u00ff")
                                 << QByteArray("\xA1\xFF\r\n");
    // Up to U+00FF a printable Latin-1 character is its own byte; this is the first code point too
    // large for one, and cutting it to eight bits would write NUL.
    QTest::newRow("just past Latin-1") << QString::fromUtf16(u"\u0100") << QByteArray("&#256;\r\n");
    QTest::newRow("last code point")
        << QString::fromUcs4(U"\U0010FFFF") << QByteArray("&#1114111;\r\n");
    QTest::newRow("curly quotes and dashes") << QString::fromUtf16(u"\u201chi\u201d \u2013 \u2014")
                                             << QByteArray("\x93hi\x94 \x96 \x97\r\n");
}

void SavingTest::bytes()
{
    savesInPieces(PageEncoding::Windows1252);
}

void SavingTest::bytesInTheOtherEncodings_data()
{
    QTest::addColumn<PageEncoding>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    const auto utf8 = PageEncoding::Utf8;
    const auto ascii = PageEncoding::AsciiWithReferences;
    QTest::newRow("UTF-8, empty") << utf8 << QString() << QByteArray("\r\n");
    // One character each of one, two, three and four bytes; the last is a surrogate pair in the
    // text but a single four-byte sequence in the file.
    QTest::newRow("UTF-8, every length of sequence")
        << utf8 << QString::fromUtf16(u"a\u00e9\u20ac\U0001F600")
        << QByteArray("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\r\n");
    // U+007F, U+07FF, U+FFFF and U+10FFFF are the largest code points that fit in one to four
    // bytes, so a length chosen with a bound off by one shows here.
    QTest::newRow("UTF-8, the last of each length")
        << utf8 << QString::fromUcs4(U"\u007f\u07ff\uffff\U0010FFFF")
        << QByteArray("\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF\r\n");
    QTest::newRow("UTF-8, line breaks")
        << utf8 << QString::fromUtf16(u"a\nb\rc\r\nd\u2028e\u2029")
        << QByteArray("a\r\nb\r\nc\r\nd\r\ne\r\n\r\n");
    // UTF-8 can hold U+FFFD itself, so the replacement is its three bytes, EF BF BD, and not a
    // reference.
    QTest::newRow("UTF-8, lone surrogates")
        << utf8 << QString(QChar(0xDC00)) + "x" + QChar(0xD83D)
        << QByteArray("\xEF\xBF\xBDx\xEF\xBF\xBD\r\n");
    QTest::newRow("UTF-8, a no-break space and a C1 control as typed")
        << utf8 << QString::fromUtf16(u"\u00a0\u0080") << QByteArray("\xC2\xA0\xC2\x80\r\n");
    QTest::newRow("UTF-8, a leading U+FEFF as typed")
        << utf8 << QString(QChar(0xFEFF)) + "a" << QByteArray("\xEF\xBB\xBF" "a\r\n");
    QTest::newRow("references, Cyrillic and an emoji")
        << ascii << QString::fromUtf16(u"\u0434\u00e9 \U0001F600")
        << QByteArray("&#1076;&#233; &#128512;\r\n");
    // Only ASCII bytes may appear in this encoding, so even characters that Windows-1252 has a
    // byte for are written as references.
    QTest::newRow("references, every character of Windows-1252's upper half too")
        << ascii << QString::fromUtf16(u"\u20ac\u00a0\u00ff") << QByteArray("&#8364;&#160;&#255;\r\n");
    // ISO-2022-JP switches character sets with ESC, SO and SI. Left as they are, ESC $ B would
    // make a reader using that encoding take the following bytes as two-byte characters; as
    // references they stay plain text.
    QTest::newRow("references, ISO-2022-JP's shifts, other controls as they are")
        << ascii << QString::fromUtf16(u"\u001b$B\u000e\u000f\t\u0001")
        << QByteArray("&#27;$B&#14;&#15;\t\x01\r\n");
    QTest::newRow("references, line breaks and a lone surrogate")
        << ascii << QString::fromUtf16(u"a\rb\u2029") + QChar(0xD800)
        << QByteArray("a\r\nb\r\n&#65533;\r\n");
}

void SavingTest::bytesInTheOtherEncodings()
{
    QFETCH(PageEncoding, encoding);
    savesInPieces(encoding);
}

// The row's text saved whole, then held in pieces (a text box's text on both sides of its
// gap), cut at every place, with an empty piece between: the row's bytes each time.
void SavingTest::savesInPieces(PageEncoding encoding)
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    TempDataHome home;
    QVERIFY(home.makeStorage());
    DesktopPlatform platform{home.mapping()};
    save(platform, HtmlPageSaveTarget, text, encoding);
    QCOMPARE(readAll(home.page()), bytes);

    // Both ends are included, so the first or the last piece is empty too, and an empty text still
    // gets one round. In "a\nb\rc\r\nd" the cut at 6 falls between CR and LF: the encoder has to
    // remember the CR across the empty middle piece to write one CR LF and not two.
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        platform.OpenForOutput(HtmlPageSaveTarget);
        const QStringView whole(text);
        platform.WriteLineInPieces({whole.first(cut), QStringView(), whole.sliced(cut)},
                                   encoding);
        platform.CloseOutput();
        QVERIFY2(readAll(home.page()) == bytes, qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
}

// A property: a text cut into pieces anywhere, pieces that end in CR or a high surrogate and
// pieces that start with LF, CR or a low surrogate among them, is written as the text in one
// piece is, in each encoding. Short random texts of the units that join, with a fixed seed.
void SavingTest::anyCutIntoPiecesWritesTheSameBytes()
{
    TempDataHome home;
    QVERIFY(home.makeStorage());
    DesktopPlatform platform{home.mapping()};
    // 0xD83D followed by 0xDE00 is one emoji; drawn apart or the other way round they are lone
    // surrogates.
    const char16_t alphabet[] = {u'a', u'\r', u'\n', 0xD83D, 0xDE00, 0x00E9, 0x2028};
    QRandomGenerator random(24);
    for (int round = 0; round < 240; ++round) {
        // The encodings take turns, so each gets 80 of the 240 rounds.
        const PageEncoding encoding = std::array{PageEncoding::Windows1252, PageEncoding::Utf8,
                                                 PageEncoding::AsciiWithReferences}[size_t(round) % 3];
        QString text;
        // The upper bound is exclusive: 1 to 12 units, never an empty text.
        for (int i = int(random.bounded(1, 13)); i > 0; --i)
            text += QChar(alphabet[random.bounded(int(std::size(alphabet)))]);
        // The text in one piece, as the encoder writes it (the bytes of a save, tested above).
        const QByteArray whole = encodeLine(encoding, text);

        std::vector<QStringView> pieces;
        for (qsizetype at = 0; at < text.size();) {
            // The length may be 0, which adds an empty piece and leaves `at` where it was. With 3
            // units left it is drawn from 0 to 3, and the loop ends once the pieces cover the
            // whole text.
            const qsizetype length = random.bounded(0, int(text.size() - at) + 1);
            pieces.push_back(QStringView(text).sliced(at, length));
            at += length;
        }
        platform.OpenForOutput(HtmlPageSaveTarget);
        platform.WriteLineInPieces(pieces, encoding);
        platform.CloseOutput();
        // The pieces are percent-encoded so that a failure shows where the breaks were cut: CR
        // appears as %0D and LF as %0A.
        QStringList shown{pageEncodingName(encoding)};
        for (const QStringView piece : pieces)
            shown << piece.toString().toUtf8().toPercentEncoding();
        QVERIFY2(readAll(home.page()) == whole, qPrintable(shown.join(u'|')));
    }
}

void SavingTest::missingFolderFailsAndCreatesNothing()
{
    TempDataHome home;
    DesktopPlatform platform{home.mapping()};
    try {
        platform.OpenForOutput(HtmlPageSaveTarget);
        QFAIL("opening a file in a missing folder succeeded");
    } catch (const PlatformError& error) {
        // The error names the folder twice: the subject as a Windows path with its closing
        // backslash, and hostPath as the place on this machine where it was looked for.
        QCOMPARE(error.cause(), FailureCause::FolderMissing);
        QCOMPARE(error.subject(), QString("c:\\program files\\Orvak HTML editor\\"));
        QCOMPARE(error.hostPath(), home.storage());
    }
    // Program Files stands but stays empty: the failed open made neither the storage folder nor a
    // file.
    QCOMPARE(entries(home.drive()), QStringList{"Program Files"});
    QCOMPARE(entries(home.drive() + "/Program Files"), QStringList{});
}

void SavingTest::folderFoundIgnoringCase()
{
    TempDataHome home;
    const QString folder = home.drive() + "/PROGRAM FILES/orvak html EDITOR";
    QVERIFY(QDir().mkpath(folder));
    DesktopPlatform platform{home.mapping()};
    save(platform, SourceTextSaveTarget, "x");
    QCOMPARE(entries(folder), QStringList{"Orvakeditorpage (source).txt"});
    // Had the name been matched by exact case, a second Program Files could stand beside this one.
    QCOMPARE(entries(home.drive()), QStringList{"PROGRAM FILES"});
}

void SavingTest::twoSpellingsNameOneStorageFolder()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names ignore letter case: two spellings cannot both stand in one folder");
#endif
    // Two folders whose names differ only by case (Windows allows one): the save, which
    // spells "program files", and the folder options, which spell "Program Files", agree.
    TempDataHome home;
    QVERIFY(QDir().mkpath(home.drive() + "/program files"));
    QVERIFY(QDir().mkpath(home.drive() + "/Program Files"));
    DesktopPlatform platform{home.mapping()};
    // Made first, so that the storage folder exists under only one of the two spellings. The save
    // then has to find it there, although its own spelling matches the other folder exactly.
    platform.MakeFolder(StorageFolder);
    save(platform, HtmlPageSaveTarget, "page");
    QCOMPARE(readAll(home.drive() + "/Program Files/Orvak HTML editor/Orvakeditorpage.html"),
             QByteArray("page\r\n"));
    QCOMPARE(entries(home.drive() + "/program files"), QStringList());
    platform.DeleteFiles(StorageFilePattern);
    platform.RemoveFolder(StorageFolder);
    QCOMPARE(entries(home.drive() + "/Program Files"), QStringList());
}

void SavingTest::saveReplacesAndLeavesTheOtherFileAlone()
{
    TempDataHome home;
    QVERIFY(home.makeStorage());
    DesktopPlatform platform{home.mapping()};
    save(platform, SourceTextSaveTarget, "source");
    // Longer than the page that follows, so that a file written over without being cut short would
    // keep a tail of this text.
    save(platform, HtmlPageSaveTarget, "a first, longer page");
    save(platform, HtmlPageSaveTarget, "second");
    QCOMPARE(readAll(home.page()), QByteArray("second\r\n"));
    QCOMPARE(readAll(home.sourceText()), QByteArray("source\r\n"));
    QCOMPARE(entries(home.storage()),
             (QStringList{"Orvakeditorpage (source).txt", "Orvakeditorpage.html"}));
}

void SavingTest::failedWriteKeepsPreviousFile()
{
    TempDataHome home;
    QVERIFY(home.makeStorage());
    DesktopPlatform platform{home.mapping()};
    save(platform, HtmlPageSaveTarget, "old page");

    if (!FileSizeLimit::available)
        QSKIP(FileSizeLimit::unavailableBecause);
    // Without the flag a save that succeeds would skip the catch block, and the test would say
    // nothing about the missing error.
    bool threw = false;
    try {
        // Lives only inside the try block, so it is gone before the catch block and the later save
        // run. The text needs 100,002 bytes, far beyond the 4096 allowed.
        FileSizeLimit limit(4096);
        save(platform, HtmlPageSaveTarget, QString(100000, QChar('x')));
    } catch (const PlatformError& error) {
        threw = true;
        QCOMPARE(error.cause(), FailureCause::NoSpace);
    }

    QVERIFY(threw);
    QCOMPARE(readAll(home.page()), QByteArray("old page\r\n"));
    // The unfinished output has to be removed as well, not just kept from replacing the page.
    QCOMPARE(entries(home.storage()), QStringList{"Orvakeditorpage.html"});
    // The platform is usable again afterwards.
    save(platform, HtmlPageSaveTarget, "new page");
    QCOMPARE(readAll(home.page()), QByteArray("new page\r\n"));
}

void SavingTest::largeTextWrittenInPiecesLikeWhole()
{
    // Line breaks of every kind and emoji at every offset, over several pieces of output:
    // no cut may split CR LF or a surrogate pair.
    TempDataHome home;
    QVERIFY(home.makeStorage());
    // Seven units, so that the cuts fall at every offset of it.
    const QString pattern = QString("a\r\n") + QString::fromUtf16(u"\U0001F600") + "\rb";
    // 157,142 repeats, 1,099,994 units. Each repeat comes out as 15 bytes, and its b runs straight
    // into the next a, so only the very end adds a CR LF of its own.
    const QString text = pattern.repeated(1'100'000 / pattern.size());
    DesktopPlatform platform{home.mapping()};
    save(platform, HtmlPageSaveTarget, text);
    const QByteArray written = readAll(home.page());
    QByteArray piece("a\r\n&#128512;\r\nb");
    QCOMPARE(written, piece.repeated(text.size() / pattern.size()) + "\r\n");
}

void SavingTest::linksAreNeverWrittenThrough_data()
{
    // Which entry on the way to the page is a link to a place outside the storage folder.
    QTest::addColumn<QString>("linked");
    QTest::newRow("the page") << "page";
    QTest::newRow("the storage folder") << "storage";
    QTest::newRow("Program Files") << "Program Files";
}

void SavingTest::linksAreNeverWrittenThrough()
{
#ifndef Q_OS_UNIX
    QSKIP("symbolic links need a privilege on Windows, and QFile::link makes shortcuts there");
#else
    QFETCH(QString, linked);
    TempDataHome home;
    QVERIFY(home.makeStorage());
    const QString outside = home.drive() + "/../outside";
    // The outside folder holds a page both directly and in a folder named like the storage folder,
    // so each of the three links leads to a real file that a save following it would overwrite.
    QVERIFY(QDir().mkpath(outside + "/Orvak HTML editor"));
    writeAll(outside + "/Orvakeditorpage.html", "not yours");
    writeAll(outside + "/Orvak HTML editor/Orvakeditorpage.html", "not yours either");
    const QString link = linked == "page"      ? home.page()
                         : linked == "storage" ? home.storage()
                                               : home.drive() + "/Program Files";
    // The link needs its name free. removeRecursively also succeeds when nothing is there, and
    // QFile::remove is tried where it fails.
    QVERIFY(QDir(link).removeRecursively() || QFile::remove(link));
    const QString target = linked == "page"      ? outside + "/Orvakeditorpage.html"
                           : linked == "storage" ? outside + "/Orvak HTML editor"
                                                 : outside;
    QVERIFY(QFile::link(target, link));

    DesktopPlatform platform{home.mapping()};
    try {
        save(platform, HtmlPageSaveTarget, "mine");
        QFAIL("the save went through a link");
    } catch (const PlatformError& error) {
        QCOMPARE(error.cause(), FailureCause::IsALink);
        // The path is that of the link itself, even when it stands two levels above the page, as
        // Program Files does.
        QCOMPARE(error.hostPath(), link);
    }
    QCOMPARE(readAll(outside + "/Orvakeditorpage.html"), QByteArray("not yours"));
    QCOMPARE(readAll(outside + "/Orvak HTML editor/Orvakeditorpage.html"),
             QByteArray("not yours either"));
    // The listings show that no temporary file was left behind the link either.
    QCOMPARE(entries(outside), (QStringList{"Orvak HTML editor", "Orvakeditorpage.html"}));
    QCOMPARE(entries(outside + "/Orvak HTML editor"), QStringList{"Orvakeditorpage.html"});
    QVERIFY(QFileInfo(link).isSymLink());
#endif
}

void SavingTest::pageKeepsItsPermissions_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("owner only") << 0600;
    QTest::newRow("group may read") << 0640;
    QTest::newRow("read-only, saved by root") << 0444;
}

void SavingTest::pageKeepsItsPermissions()
{
#ifndef Q_OS_UNIX
    QSKIP("Windows files have no permission bits");
#else
    QFETCH(int, mode);
    // Mode 0444 gives nobody the right to write, the owner included, and only root passes over
    // that.
    if (mode == 0444 && geteuid() != 0)
        QSKIP("only root may replace a read-only page; others are refused");
    TempDataHome home;
    QVERIFY(home.makeStorage());
    DesktopPlatform platform{home.mapping()};
    save(platform, HtmlPageSaveTarget, "old");
    QVERIFY(::chmod(QFile::encodeName(home.page()).constData(), mode_t(mode)) == 0);
    save(platform, HtmlPageSaveTarget, "new");
    QCOMPARE(readAll(home.page()), QByteArray("new\r\n"));
    // The mask drops the file type, which st_mode also holds, and keeps the permission bits
    // together with setuid, setgid and sticky.
    struct stat status {};
    QVERIFY(::stat(QFile::encodeName(home.page()).constData(), &status) == 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
#endif
}

void SavingTest::leftoversOfEarlierSavesAreRemoved()
{
    // What a save killed half way leaves, of its own shape, goes with the next save of that
    // file; nothing else does, nor a temporary another save still holds.
    TempDataHome home;
    QVERIFY(home.makeStorage());
    const QString folder = home.storage() + '/';
    // The shape that is removed: a dot, the name of the file being saved, ".orvak-save-" and six
    // letters or digits.
    const QStringList leftovers = {".Orvakeditorpage.html.orvak-save-AbC123",
                                   ".Orvakeditorpage.html.orvak-save-000000"};
    // Each name misses in one way: five characters at the end, no leading dot, another suffix
    // altogether, the other file's name. The last has the right shape and is kept only because it
    // is held below, where others.last() picks it, so it must stay last.
    const QStringList others = {
        ".Orvakeditorpage.html.orvak-save-AbC12", "Orvakeditorpage.html.orvak-save-AbC123",
        "Orvakeditorpage.html.backup", ".Orvakeditorpage (source).txt.orvak-save-Q1w2E3",
        ".Orvakeditorpage.html.orvak-save-held00"};
    for (const QString& name : leftovers + others)
        writeAll(folder + name, "left");
    QStringList expected = others;
    expected << "Orvakeditorpage.html";
#ifdef Q_OS_UNIX
    writeAll(home.drive() + "/outside", "not yours");
    // A link of the right shape is left alone too, and the file it points to keeps its content.
    QVERIFY(
        QFile::link(home.drive() + "/outside", folder + ".Orvakeditorpage.html.orvak-save-Link00"));
    expected << ".Orvakeditorpage.html.orvak-save-Link00";
    // A running save holds its temporary locked...
    const int held = ::open(QFile::encodeName(folder + others.last()).constData(), O_RDONLY);
    // An flock lock belongs to the open file and not to the process, so the platform meets it even
    // though the test runs in the same process.
    QVERIFY(held >= 0 && ::flock(held, LOCK_EX) == 0);
    const auto release = [held] { ::close(held); };
#else
    // ...or, on Windows, open and not shared for deleting.
    QFile held(folder + others.last());
    QVERIFY(held.open(QIODevice::ReadOnly));
    const auto release = [&held] { held.close(); };
#endif

    DesktopPlatform platform{home.mapping()};
    save(platform, HtmlPageSaveTarget, "new");
    release();
    expected.sort();
    QCOMPARE(entries(home.storage()), expected);
    QCOMPARE(readAll(home.page()), QByteArray("new\r\n"));
#ifdef Q_OS_UNIX
    QCOMPARE(readAll(home.drive() + "/outside"), QByteArray("not yours"));
#endif
}

void SavingTest::refusedWhereItMayNotWrite_data()
{
    QTest::addColumn<QString>("readOnly");
    QTest::addColumn<QString>("named");
    QTest::newRow("the page") << "page"
                              << "c:\\program files\\Orvak HTML editor\\Orvakeditorpage.html";
    QTest::newRow("the storage folder") << "folder"
                                        << "c:\\program files\\Orvak HTML editor\\";
}

void SavingTest::refusedWhereItMayNotWrite()
{
    // The error names what may not be written, and the page is left as it was.
    QFETCH(QString, readOnly);
    QFETCH(QString, named);
#ifdef Q_OS_UNIX
    if (geteuid() == 0)
        QSKIP("root may write whatever the permissions say");
#else
    if (readOnly == "folder")
        QSKIP("Windows ignores a folder's read-only attribute");
#endif
    TempDataHome home;
    QVERIFY(home.makeStorage());
    DesktopPlatform platform{home.mapping()};
    save(platform, HtmlPageSaveTarget, "old");
    // On Unix, replacing a file by a rename asks for write permission on the folder only, so
    // refusing the read-only page depends on looking at the page's own permissions.
    const QString path = readOnly == "page" ? home.page() : home.storage();
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enterable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The folder keeps its execute bits, since without them the page inside could not be reached
    // at all and the test would no longer be about writing.
    QVERIFY(QFile::setPermissions(path, readOnly == "page" ? readable : readable | enterable));
    try {
        save(platform, HtmlPageSaveTarget, "new");
        QFAIL("saved where it may not write");
    } catch (const PlatformError& error) {
        QCOMPARE(error.cause(), FailureCause::AccessDenied);
        QCOMPARE(error.subject(), named);
    }
    // Gives the owner write permission on the folder again, so that the temporary home can be
    // cleared away.
    QFile::setPermissions(home.storage(), readable | enterable | QFile::WriteOwner);
    QCOMPARE(readAll(home.page()), QByteArray("old\r\n"));
    QCOMPARE(entries(home.storage()), QStringList{"Orvakeditorpage.html"});
}

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(SavingTest)
#include "tst_saving.moc"
