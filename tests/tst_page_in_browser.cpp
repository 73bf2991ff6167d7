// The saved page in a real browser: a page pasted into the editor, saved with "Save as HTML
// file" and opened in headless Chromium shows what its author's own file shows. Real pages
// of Debian's documentation in several languages (declaring UTF-8, in an XML declaration
// and a <meta http-equiv>), an Arabic one that a font package ships (<meta charset>), and
// pages of ours for each kind of declaration, in the encodings they declare.
#include "StartedEditor.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUrl>

using namespace orvak;
using namespace orvak::test;

namespace {

// What Chromium makes of a page: its document as parsed (the characters it decoded, all of
// them) and its first screen as drawn.
struct Rendered {
    QString error;
    QString dom;
    QImage picture;
};

QProcess* startChromium(const QString& profile, const QStringList& arguments)
{
    auto* chromium = new QProcess;
    chromium->setProgram(QStandardPaths::findExecutable(QStringLiteral("chromium")));
    chromium->setArguments(QStringList{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                       QStringLiteral("--disable-gpu"),
                                       QStringLiteral("--hide-scrollbars"),
                                       QStringLiteral("--user-data-dir=") + profile} +
                           arguments);
    chromium->setStandardErrorFile(QProcess::nullDevice());
    chromium->start();
    return chromium;
}

// Both pages rendered at once, each by two Chromiums of their own.
std::pair<Rendered, Rendered> render(const QString& first, const QString& second)
{
    QTemporaryDir scratch;
    struct Job {
        QString file;
        QProcess* dom;
        QProcess* screenshot;
        QString png;
    };
    std::vector<Job> jobs;
    int n = 0;
    for (const QString& file : {first, second}) {
        const QString url = QUrl::fromLocalFile(file).toString();
        const QString png = scratch.filePath(QStringLiteral("%1.png").arg(n));
        jobs.push_back({file,
                        startChromium(scratch.filePath(QStringLiteral("dom%1").arg(n)),
                                      {QStringLiteral("--dump-dom"), url}),
                        startChromium(scratch.filePath(QStringLiteral("shot%1").arg(n)),
                                      {QStringLiteral("--window-size=1000,1400"),
                                       QStringLiteral("--screenshot=") + png, url}),
                        png});
        ++n;
    }
    std::vector<Rendered> results;
    for (Job& job : jobs) {
        Rendered rendered;
        for (QProcess* process : {job.dom, job.screenshot}) {
            if (!process->waitForFinished(90'000) || process->exitStatus() != QProcess::NormalExit ||
                process->exitCode() != 0) {
                rendered.error = QStringLiteral("Chromium failed on %1: %2")
                                     .arg(job.file, process->errorString());
            }
        }
        rendered.dom = QString::fromUtf8(job.dom->readAllStandardOutput());
        rendered.picture = QImage(job.png).convertToFormat(QImage::Format_RGB32);
        if (rendered.picture.isNull() && rendered.error.isEmpty())
            rendered.error = QStringLiteral("no screenshot of ") + job.file;
        delete job.dom;
        delete job.screenshot;
        results.push_back(rendered);
    }
    return {results[0], results[1]};
}

// The document without the white space at the end of its body: the saved page ends with the
// one CR LF that every saved file ends with, which the parser adds to the body.
QString withoutTrailingSpace(QString dom)
{
    const QString end = QStringLiteral("</body></html>");
    dom = dom.trimmed();
    if (dom.endsWith(end)) {
        dom.chop(end.size());
        while (!dom.isEmpty() && dom.back().isSpace())
            dom.chop(1);
        dom += end;
    }
    return dom;
}

qsizetype pixelsApart(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return qsizetype(a.width()) * a.height();
    qsizetype apart = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            apart += rowA[x] != rowB[x];
    }
    return apart;
}

// The first place two texts differ, shown with a little around it.
QString firstDifference(const QString& a, const QString& b)
{
    qsizetype at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    const qsizetype from = std::max<qsizetype>(0, at - 40);
    return QStringLiteral("at %1: \"%2\" against \"%3\"")
        .arg(at)
        .arg(a.mid(from, 80), b.mid(from, 80));
}

} // namespace

class PageInBrowserTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void showsAsItsAuthorsFile_data();
    void showsAsItsAuthorsFile();
};

void PageInBrowserTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty(),
             "Chromium is not installed (tools/install-deps installs it)");
}

void PageInBrowserTest::showsAsItsAuthorsFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("encoding");

    const QString reference = QStringLiteral("/usr/share/debian-reference/");
    for (const char* language : {"fr", "de", "es", "ja", "zh-cn"}) {
        const QString name = QStringLiteral("pr01.%1.html").arg(QLatin1StringView(language));
        QTest::newRow(qPrintable(QStringLiteral("Debian Reference ") + name))
            << reference + name << QByteArray("UTF-8");
    }
    QTest::newRow("Debian FAQ kernel.ru.html")
        << QStringLiteral("/usr/share/doc/debian/FAQ/ru/kernel.ru.html") << QByteArray("UTF-8");
    QTest::newRow("Scheherazade's example, Arabic")
        << QStringLiteral("/usr/share/doc/fonts-sil-scheherazade/web/"
                          "Scheherazade-webfont-example.html")
        << QByteArray("UTF-8");

    const QString ours = QStringLiteral(ORVAK_TEST_PAGES "/");
    const std::pair<const char*, const char*> pages[] = {
        {"html5-utf-8.html", "UTF-8"},        {"http-equiv-utf-8.html", "UTF-8"},
        {"late-utf-8.html", "UTF-8"},         {"windows-1251.html", "windows-1251"},
        {"shift_jis.html", "Shift_JIS"},      {"gb2312.html", "GBK"},
        {"no-declaration.html", "windows-1252"}, {"iso-8859-1.html", "windows-1252"},
    };
    for (const auto& [name, encoding] : pages)
        QTest::newRow(name) << ours + QLatin1StringView(name) << QByteArray(encoding);
}

void PageInBrowserTest::showsAsItsAuthorsFile()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, encoding);
    QFile authors(file);
    QVERIFY2(authors.open(QIODevice::ReadOnly),
             qPrintable(file + QStringLiteral(" is missing (tools/install-deps installs it)")));
    const QByteArray bytes = authors.readAll();
    QStringDecoder decoder(encoding.constData());
    QVERIFY(decoder.isValid());
    const QString text = decoder(bytes);
    QVERIFY(!decoder.hasError());

    // The author's file alone in a folder, as the saved page is: neither finds the style
    // sheets and pictures beside the original.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("page.html"));
    QVERIFY(QFile::copy(file, copy));

    StartedEditor editor;
    QVERIFY(editor.home.makeStorage());
    HtmlBox* box = editor.box();
    box->setFocus();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box->toPlainText().size(), QString(text).remove(u'\r').size());
    {
        BoxAnswerer notice({QStringLiteral("OK")});
        editor.click("save");
        QVERIFY(notice.pending().isEmpty());
    }
    QVERIFY(QFile::exists(editor.home.page()));

    const auto [saved, original] = render(editor.home.page(), copy);
    QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
    QVERIFY2(original.error.isEmpty(), qPrintable(original.error));
    const QString savedDom = withoutTrailingSpace(saved.dom);
    const QString originalDom = withoutTrailingSpace(original.dom);
    QVERIFY2(originalDom.size() > 100, qPrintable(original.dom));
    QVERIFY2(savedDom == originalDom, qPrintable(firstDifference(savedDom, originalDom)));
    const qsizetype apart = pixelsApart(saved.picture, original.picture);
    QVERIFY2(apart == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(apart)));
}

QTEST_MAIN(PageInBrowserTest)
#include "tst_page_in_browser.moc"
