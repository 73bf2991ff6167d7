// Every action against a recording platform: the exact calls in order, what each answer
// does, and that a failing step stops the rest.
#include "EditorActions.h"
#include "FolderActions.h"
#include "RecordingPlatform.h"

#include <QTest>
#include <functional>
#include <map>

using namespace orvak;
using orvak::test::RecordingPlatform;

namespace {

// A document whose reads show up among the platform's calls, so their order is checked.
class RecordedDocument : public Document {
public:
    // The caller's list is kept by reference and the text by value, so the document's entries land
    // between the platform's in the one list a test compares. The list must outlive the document.
    RecordedDocument(QStringList& calls, QString text) : m_calls(calls), m_text(std::move(text)) {}
    // In two pieces, as a text box with its gap in the middle holds it.
    std::vector<QStringView> GetTextPieces() const override
    {
        // A const method may append here because the member is a reference: constness covers the
        // reference, not the list it refers to.
        m_calls << QStringLiteral("GetTextPieces");
        // The views point into m_text and hold only while this document lives. The cut is at half
        // the size, rounded down, wherever that falls: the 16 units of "<p>café</p>\n<br>" give
        // "<p>café<" and "/p>\n<br>", and with an odd size the second piece is one unit longer.
        return {QStringView(m_text).first(m_text.size() / 2),
                QStringView(m_text).sliced(m_text.size() / 2)};
    }
    // Only the call is recorded; the text stays, so a row checks that clearing was asked for, not
    // its effect.
    void Clear() override { m_calls << QStringLiteral("Clear"); }

private:
    QStringList& m_calls;
    QString m_text;
};

using Action = std::function<void(Platform&, Document&)>;

// Gives every action the same signature, so that a row can name one by a string; each lambda drops
// the argument its action does not take. A name that is not a key makes at() throw
// std::out_of_range, which the test does not catch as a PlatformError.
const std::map<QString, Action>& actions()
{
    // Built on the first call and shared by all later rows, which is harmless as the lambdas
    // capture nothing.
    static const std::map<QString, Action> table = {
        {QStringLiteral("ShowCredits"), [](Platform& p, Document&) { ShowCredits(p); }},
        {QStringLiteral("QuitProgram"), [](Platform& p, Document&) { QuitProgram(p); }},
        {QStringLiteral("ClearText"), [](Platform&, Document& d) { ClearText(d); }},
        {QStringLiteral("SaveHtmlPage"), [](Platform& p, Document& d) { SaveHtmlPage(p, d); }},
        {QStringLiteral("SaveSourceText"), [](Platform& p, Document& d) { SaveSourceText(p, d); }},
        {QStringLiteral("PreviewPage"), [](Platform& p, Document&) { PreviewPage(p); }},
        {QStringLiteral("OpenWebSite"), [](Platform& p, Document&) { OpenWebSite(p); }},
        {QStringLiteral("CreateStorageFolder"),
         [](Platform& p, Document&) { CreateStorageFolder(p); }},
        {QStringLiteral("OpenStorageFolder"), [](Platform& p, Document&) { OpenStorageFolder(p); }},
        {QStringLiteral("EmptyStorageFolder"),
         [](Platform& p, Document&) { EmptyStorageFolder(p); }},
        {QStringLiteral("RemoveStorageFolder"),
         [](Platform& p, Document&) { RemoveStorageFolder(p); }},
        {QStringLiteral("RemoveStorageFolderAndFiles"),
         [](Platform& p, Document&) { RemoveStorageFolderAndFiles(p); }},
    };
    return table;
}

// Builds the line expected for a message box: box("Quit", 4, kQuit) gives "ShowMessage [Quit] 4 |
// Are you sure you want to quit?". The three values go into one arg() call, so a '%' within one of
// them would not be taken for a place marker.
QString box(const char* title, int flags, const char* prompt)
{
    return QStringLiteral("ShowMessage [%1] %2 | %3")
        .arg(QString::fromUtf8(title), QString::number(flags), QString::fromUtf8(prompt));
}

// These texts are compared character for character, spelling and punctuation included, so a change
// of wording in the program needs the same change here.
const char* const kSaveNotice =
    "You will have to delete this file after using it, because if not your next html page will "
    "be saved over it. The file was saved in the program files of your computer.";
const char* const kQuit = "Are you sure you want to quit?";
const char* const kPreview = "You have to save your project before you preview it, else it "
                             "won't work and you might loose your work. Are you sure you want to "
                             "continue?";
const char* const kCreate =
    "A folder will be created in your program files, are you sure you want to continue?";
const char* const kEmpty = "The files in the Orvak HTML editor folder will be removed, are you "
                           "sure you want to continue?";
const char* const kRemove =
    "The storage folder will be removed, are you sure you want to continue?";
const char* const kRemoveAll = "The storage folder and the files in it will be removed, are you "
                               "sure you want to continue?";

// The two save targets have "program files" in small letters, while the folder operations and
// launches below have "Program Files". The comparison is case-sensitive, so the two spellings must
// not be merged.
const QString kHtmlTarget =
    QStringLiteral("OpenForOutput c:\\program files\\Orvak HTML editor\\Orvakeditorpage.html");
const QString kTextTarget = QStringLiteral(
    "OpenForOutput c:\\program files\\Orvak HTML editor\\Orvakeditorpage (source).txt");
// The folder is expected with its closing backslash, both when it is made and when it is removed.
const QString kMake = QStringLiteral("MakeFolder c:\\Program Files\\Orvak HTML editor\\");
const QString kDelete = QStringLiteral("DeleteFiles c:\\Program Files\\Orvak HTML editor\\*.*");
const QString kRmdir = QStringLiteral("RemoveFolder c:\\Program Files\\Orvak HTML editor\\");

} // namespace

// One test compares the complete list of calls for each action; the other looks at the written
// line alone, over texts that declare different encodings.
class ActionsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void callsInOrder_data();
    void callsInOrder();
    void saveWritesInTheEncodingDeclared_data();
    void saveWritesInTheEncodingDeclared();
};

void ActionsTest::callsInOrder_data()
{
    QTest::addColumn<QString>("action");
    // The replies for the message boxes of the row. The save rows give none and still expect the
    // file to be opened: their box is a notice, not a question.
    QTest::addColumn<QList<int>>("answers");
    // The name of the operation that is to fail, or empty when the row expects no exception.
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("expected");

    const QList<int> yes{IDYES}, no{IDNO}, ok{IDOK};
    // Must stay equal to the text callsInOrder() gives its document, or every row that expects a
    // written line fails.
    const QString text = QStringLiteral("<p>caf\u00e9</p>\n<br>");
    // The document hands its text out in two pieces, yet one line with the whole text is expected.
    const QString write = QStringLiteral("WriteLine [Windows-1252] ") + text;

    QTest::newRow("credits") << "ShowCredits" << QList<int>{} << QString()
                             << QStringList{box("creation", 0,
                                                "This program was created by Kestlow and its "
                                                "interface was designed by Marrowin")};
    QTest::newRow("quit, yes") << "QuitProgram" << yes << QString()
                               << QStringList{box("Quit", 4, kQuit), "EndProgram"};
    QTest::newRow("quit, no") << "QuitProgram" << no << QString()
                              << QStringList{box("Quit", 4, kQuit)};
    // Neither yes nor no is answered here, which tells an action that goes on only for yes from
    // one that stops only for no.
    QTest::newRow("quit, any answer but yes")
        << "QuitProgram" << ok << QString() << QStringList{box("Quit", 4, kQuit)};
    QTest::newRow("clear") << "ClearText" << QList<int>{} << QString() << QStringList{"Clear"};

    // The text is read only once the file is open, and the file is closed after the write.
    QTest::newRow("save page") << "SaveHtmlPage" << QList<int>{} << QString()
                               << QStringList{box("Enter file name", 48, kSaveNotice), kHtmlTarget,
                                              "GetTextPieces", write, "CloseOutput"};
    QTest::newRow("save source") << "SaveSourceText" << QList<int>{} << QString()
                                 << QStringList{box("Enter file name", 48, kSaveNotice),
                                                kTextTarget, "GetTextPieces", write, "CloseOutput"};
    // The failing call is itself recorded, so it ends the list; the text is never read.
    QTest::newRow("save, open fails")
        << "SaveHtmlPage" << QList<int>{} << "OpenForOutput"
        << QStringList{box("Enter file name", 48, kSaveNotice), kHtmlTarget};
    QTest::newRow("save, write fails") << "SaveSourceText" << QList<int>{} << "WriteLine"
                                       << QStringList{box("Enter file name", 48, kSaveNotice),
                                                      kTextTarget, "GetTextPieces", write};
    // This list equals that of a successful save. Only the check that an exception was thrown
    // tells the two apart, as in the preview row whose launcher fails.
    QTest::newRow("save, close fails")
        << "SaveHtmlPage" << QList<int>{} << "CloseOutput"
        << QStringList{box("Enter file name", 48, kSaveNotice), kHtmlTarget, "GetTextPieces", write,
                       "CloseOutput"};

    const QString previewLaunch = QStringLiteral(
        "LaunchCommand explorer c:\\Program Files\\Orvak HTML editor\\Orvakeditorpage.html | 1");
    QTest::newRow("preview, yes") << "PreviewPage" << yes << QString()
                                  << QStringList{box("Preview", 4, kPreview), previewLaunch};
    QTest::newRow("preview, no") << "PreviewPage" << no << QString()
                                 << QStringList{box("Preview", 4, kPreview)};
    QTest::newRow("preview, launcher fails")
        << "PreviewPage" << yes << "LaunchCommand"
        << QStringList{box("Preview", 4, kPreview), previewLaunch};
    QTest::newRow("web site") << "OpenWebSite" << QList<int>{} << QString()
                              << QStringList{"LaunchCommand explorer https://www.kestlow.example/ "
                                             "| 2"};

    // The single answer is for the question. The second box reports success and comes only after
    // the folder was made, so it is absent from the row where making it fails.
    QTest::newRow("create, yes") << "CreateStorageFolder" << yes << QString()
                                 << QStringList{box("Create folder", 4, kCreate), kMake,
                                                box("Create folder successful", 0,
                                                    "The folder was successfully created")};
    QTest::newRow("create, no") << "CreateStorageFolder" << no << QString()
                                << QStringList{box("Create folder", 4, kCreate)};
    QTest::newRow("create fails") << "CreateStorageFolder" << yes << "MakeFolder"
                                  << QStringList{box("Create folder", 4, kCreate), kMake};
    QTest::newRow("open folder")
        << "OpenStorageFolder" << QList<int>{} << QString()
        << QStringList{"LaunchCommand explorer c:\\Program Files\\Orvak HTML editor\\ | 1"};
    QTest::newRow("empty, yes") << "EmptyStorageFolder" << yes << QString()
                                << QStringList{box("Empty", 4, kEmpty), kDelete,
                                               box("Empty successful", 0,
                                                   "The folder was successfully emptied")};
    QTest::newRow("empty, no") << "EmptyStorageFolder" << no << QString()
                               << QStringList{box("Empty", 4, kEmpty)};
    QTest::newRow("empty fails") << "EmptyStorageFolder" << yes << "DeleteFiles"
                                 << QStringList{box("Empty", 4, kEmpty), kDelete};
    QTest::newRow("remove, yes") << "RemoveStorageFolder" << yes << QString()
                                 << QStringList{box("Remove folder", 4, kRemove), kRmdir,
                                                box("Remove Successful", 0,
                                                    "The storage folder was successfully removed")};
    QTest::newRow("remove, no") << "RemoveStorageFolder" << no << QString()
                                << QStringList{box("Remove folder", 4, kRemove)};
    QTest::newRow("remove fails") << "RemoveStorageFolder" << yes << "RemoveFolder"
                                  << QStringList{box("Remove folder", 4, kRemove), kRmdir};
    // The files go before the folder, and one question covers both steps.
    QTest::newRow("remove with files, yes")
        << "RemoveStorageFolderAndFiles" << yes << QString()
        << QStringList{box("Remove folder and files", 4, kRemoveAll), kDelete, kRmdir,
                       box("Remove Successful", 0,
                           "The storage folder and the files in it were successfully removed")};
    QTest::newRow("remove with files, no")
        << "RemoveStorageFolderAndFiles" << no << QString()
        << QStringList{box("Remove folder and files", 4, kRemoveAll)};
    // With the files not deleted, removing the folder is not even tried.
    QTest::newRow("remove with files, delete fails")
        << "RemoveStorageFolderAndFiles" << yes << "DeleteFiles"
        << QStringList{box("Remove folder and files", 4, kRemoveAll), kDelete};
    // The delete has gone through by then, but no success box may follow a half-finished removal.
    QTest::newRow("remove with files, rmdir fails")
        << "RemoveStorageFolderAndFiles" << yes << "RemoveFolder"
        << QStringList{box("Remove folder and files", 4, kRemoveAll), kDelete, kRmdir};
}

void ActionsTest::callsInOrder()
{
    QFETCH(QString, action);
    QFETCH(QList<int>, answers);
    QFETCH(QString, failing);
    QFETCH(QStringList, expected);

    RecordingPlatform platform;
    platform.answers = answers;
    platform.failingOperation = test::operationNamed(failing);
    // The document records into the platform's own list. The platform is declared first and so
    // destroyed last, which keeps that reference valid.
    RecordedDocument document(platform.calls, QStringLiteral("<p>caf\u00e9</p>\n<br>"));

    // Without this flag, a failure the action swallowed could pass unnoticed wherever the calls
    // match those of a success.
    bool threw = false;
    try {
        actions().at(action)(platform, document);
    } catch (const PlatformError& error) {
        threw = true;
        // The exception must name the very operation the row made fail, not just be of the right
        // type.
        QCOMPARE(operationName(error.operation()), failing);
    }
    QCOMPARE(threw, !failing.isEmpty());
    // Comparing whole lists also catches an extra, missing or repeated call, not only a wrong
    // order.
    QCOMPARE(platform.calls, expected);
}

void ActionsTest::saveWritesInTheEncodingDeclared_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    QTest::newRow("nothing declared") << QStringLiteral("<p>caf\u00e9</p>")
                                      << QStringLiteral("WriteLine [Windows-1252] <p>caf\u00e9</p>");
    // The halves are cut inside the declaration: of 31 units the first piece has 15, "<meta
    // charset=u", and the second starts with "tf-8>". The encoding is therefore found only if the
    // search works across pieces.
    QTest::newRow("UTF-8") << QStringLiteral("<meta charset=utf-8><p>caf\u00e9</p>")
                           << QStringLiteral("WriteLine [UTF-8] <meta charset=utf-8><p>caf\u00e9</p>");
    QTest::newRow("another encoding")
        << QStringLiteral("<meta charset=koi8-r>\u0434")
        << QStringLiteral("WriteLine [ASCII with character references] <meta charset=koi8-r>\u0434");
}

void ActionsTest::saveWritesInTheEncodingDeclared()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    // Both functions must keep the same signature, as the list's element type is deduced from
    // them.
    for (const auto save : {SaveHtmlPage, SaveSourceText}) {
        // A new platform for each pass starts with an empty list; a shared one would still hold
        // the first save's line during the second.
        RecordingPlatform platform;
        RecordedDocument document(platform.calls, text);
        save(platform, document);
        // The filter keeps entries that contain the word, so comparing with a list of one also
        // demands that the text is written exactly once.
        QCOMPARE(platform.calls.filter(QStringLiteral("WriteLine")), QStringList{written});
    }
}

// No window system is needed, as the actions reach the outside only through the platform and
// document passed to them.
QTEST_GUILESS_MAIN(ActionsTest)
#include "tst_actions.moc"
