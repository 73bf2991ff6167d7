// Which encoding a page declares and is saved in: the prescan against the HTML standard's own
// rules and examples, the labels against the Encoding Standard, the choice for each kind of
// page, and the bytes saved by the real platform read back as a browser reads them.
#include "BoxAnswerer.h"
#include "DeclaredEncoding.h"
#include "DesktopPlatform.h"
#include "EditorActions.h"
#include "TempDataHome.h"
#include "Windows1252Table.h"

#include <QStringDecoder>
#include <QTest>

using namespace orvak;
using namespace orvak::test;

namespace {

// A page's text as a document of one piece.
class PageText : public Document {
public:
    explicit PageText(QString text) : m_text(std::move(text)) {}
    std::vector<QStringView> GetTextPieces() const override { return {QStringView(m_text)}; }
    void Clear() override { m_text.clear(); }

private:
    QString m_text;
};

// The encoding a browser reads a local page's bytes in: a byte order mark first, then the
// declaration its prescan finds in the first 1024 bytes, then one met further on (the
// parser changes to it), else Windows-1252.
QString browserEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("UTF-8");
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        return QStringLiteral("UTF-16");
    if (const QLatin1StringView early =
            prescanEncoding(QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 1024)));
        !early.isEmpty()) {
        return early;
    }
    const QLatin1StringView late = prescanEncoding(bytes);
    return late.isEmpty() ? QStringLiteral("windows-1252") : QString(late);
}

// The bytes decoded in that encoding, then their decimal character references resolved, as
// an HTML parser resolves them in text. Encodings other than UTF-8 and Windows-1252 are
// decoded only where the bytes are ASCII, which every one of them reads as ASCII; any other
// byte comes back as U+FFFD.
QString readAsBrowser(const QByteArray& bytes)
{
    const QString encoding = browserEncoding(bytes);
    QString decoded;
    if (encoding == u"UTF-8") {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        decoded = utf8(bytes);
    } else {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80)
                decoded += QChar(byte);
            else if (encoding != u"windows-1252")
                decoded += QChar(0xFFFD);
            else if (byte < 0xA0)
                decoded += QChar(kWindows1252High[byte - 0x80] ? kWindows1252High[byte - 0x80]
                                                               : char16_t(byte));
            else
                decoded += QChar(byte);
        }
    }
    QString text;
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        if (decoded.at(i) == u'&' && i + 1 < decoded.size() && decoded.at(i + 1) == u'#') {
            const qsizetype end = decoded.indexOf(u';', i);
            bool number = false;
            const uint codePoint = decoded.mid(i + 2, end - i - 2).toUInt(&number);
            if (end > 0 && number) {
                text += QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
                i = end;
                continue;
            }
        }
        text += decoded.at(i);
    }
    return text;
}

QString repeated(char16_t unit, qsizetype count)
{
    return QString(count, QChar(unit));
}

} // namespace

class DeclaredEncodingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labels_data();
    void labels();
    void prescan_data();
    void prescan();
    void onlyTheBytesGivenAreRead();
    void largeTextsAgreeWithTheBytesPrescan_data();
    void largeTextsAgreeWithTheBytesPrescan();
    void encodingToWrite_data();
    void encodingToWrite();
    void savedPageReadsAsTyped_data();
    void savedPageReadsAsTyped();
};

void DeclaredEncodingTest::labels_data()
{
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QString>("name");

    QTest::newRow("utf-8") << QByteArray("utf-8") << "UTF-8";
    QTest::newRow("utf8, upper case, spaces around") << QByteArray(" \tUTF8\n ") << "UTF-8";
    QTest::newRow("unicode-1-1-utf-8") << QByteArray("unicode-1-1-utf-8") << "UTF-8";
    QTest::newRow("latin1") << QByteArray("latin1") << "windows-1252";
    QTest::newRow("iso-8859-1") << QByteArray("ISO-8859-1") << "windows-1252";
    QTest::newRow("us-ascii") << QByteArray("us-ascii") << "windows-1252";
    QTest::newRow("x-cp1251") << QByteArray("x-cp1251") << "windows-1251";
    QTest::newRow("sjis") << QByteArray("sjis") << "Shift_JIS";
    QTest::newRow("iso-8859-8-i") << QByteArray("iso-8859-8-i") << "ISO-8859-8-I";
    QTest::newRow("iso-8859-9 is windows-1254") << QByteArray("iso-8859-9") << "windows-1254";
    QTest::newRow("utf-16") << QByteArray("utf-16") << "UTF-16LE";
    QTest::newRow("hz-gb-2312") << QByteArray("hz-gb-2312") << "replacement";
    QTest::newRow("empty") << QByteArray("") << "";
    QTest::newRow("a space inside") << QByteArray("utf 8") << "";
    QTest::newRow("vertical tab is no white space") << QByteArray("\vutf-8") << "";
    QTest::newRow("a name that is no label") << QByteArray("iso-8859-1-windows-3.1-latin-1") << "";
}

void DeclaredEncodingTest::labels()
{
    QFETCH(QByteArray, label);
    QFETCH(QString, name);
    QCOMPARE(QString(encodingForLabel(label)), name);
}

void DeclaredEncodingTest::prescan_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("declared");

    QTest::newRow("meta charset") << QByteArray("<meta charset=\"utf-8\">") << "UTF-8";
    QTest::newRow("upper case") << QByteArray("<META CHARSET=UTF-8>") << "UTF-8";
    QTest::newRow("spaces in the quotes, any case")
        << QByteArray("<meta charset='  Windows-1251  '>") << "windows-1251";
    QTest::newRow("spaces around =") << QByteArray("<meta charset = \"gbk\" >") << "GBK";
    QTest::newRow("a slash after meta") << QByteArray("<meta/charset=big5>") << "Big5";
    QTest::newRow("a line break after meta") << QByteArray("<meta\ncharset=big5>") << "Big5";
    QTest::newRow("metacharset is another tag") << QByteArray("<metacharset=big5>") << "";
    QTest::newRow("http-equiv, then content")
        << QByteArray(
               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-5\">")
        << "ISO-8859-5";
    QTest::newRow("content, then http-equiv")
        << QByteArray("<meta content=\"text/html; charset=koi8-r\" http-equiv=content-type>")
        << "KOI8-R";
    QTest::newRow("content without http-equiv")
        << QByteArray("<meta content=\"text/html; charset=koi8-r\">") << "";
    QTest::newRow("content with another http-equiv")
        << QByteArray("<meta http-equiv=refresh content=\"text/html; charset=koi8-r\">") << "";
    QTest::newRow("a quoted charset in content")
        << QByteArray("<meta http-equiv=content-type content='text/html; charset=\"shift_jis\"'>")
        << "Shift_JIS";
    QTest::newRow("spaces around = in content")
        << QByteArray("<meta http-equiv=content-type content=\"charset  =  euc-kr;\">") << "EUC-KR";
    QTest::newRow("charset not followed by = in content")
        << QByteArray("<meta http-equiv=content-type content=\"charsetx=utf-8; charset=gbk\">")
        << "GBK";
    QTest::newRow("an unmatched quote in content")
        << QByteArray("<meta http-equiv=content-type content=\"charset='utf-8\">") << "";
    QTest::newRow("an attribute given twice counts once")
        << QByteArray("<meta charset=nonsense charset=utf-8>") << "";
    QTest::newRow("a charset that names nothing keeps content out")
        << QByteArray("<meta charset=nonsense http-equiv=content-type content=\"charset=utf-8\">")
        << "";
    QTest::newRow("charset after content wins")
        << QByteArray("<meta http-equiv=content-type content=\"charset=utf-8\" charset=gbk>")
        << "GBK";
    QTest::newRow("a charset with no value")
        << QByteArray("<meta charset><meta charset=gbk>") << "GBK";
    QTest::newRow("inside a comment")
        << QByteArray("<!-- <meta charset=utf-8> --><meta charset=gbk>") << "GBK";
    QTest::newRow("<!--> ends its comment") << QByteArray("<!--><meta charset=gbk>") << "GBK";
    QTest::newRow("<!---> ends its comment") << QByteArray("<!---><meta charset=gbk>") << "GBK";
    QTest::newRow("a comment to the end") << QByteArray("<!-- <meta charset=utf-8>") << "";
    QTest::newRow("<! to the first >") << QByteArray("<!x <meta charset=utf-8>") << "";
    QTest::newRow("<? to the first >") << QByteArray("<?php <meta charset=utf-8> ?>") << "";
    QTest::newRow("a doctype before it")
        << QByteArray("<!DOCTYPE html><html><head><meta charset=utf-8>") << "UTF-8";
    QTest::newRow("inside another tag's attribute")
        << QByteArray("<a title=\"<meta charset=utf-8>\"><meta charset=gbk>") << "GBK";
    QTest::newRow("an end tag's attributes")
        << QByteArray("</p <meta charset=utf-8>><meta charset=gbk>") << "GBK";
    QTest::newRow("several declarations: the first")
        << QByteArray("<meta charset=gbk><meta charset=utf-8>") << "GBK";
    QTest::newRow("a label that names nothing, then one that does")
        << QByteArray("<meta charset=nonsense><meta charset=big5>") << "Big5";
    QTest::newRow("UTF-16 is read as UTF-8") << QByteArray("<meta charset=utf-16le>") << "UTF-8";
    QTest::newRow("x-user-defined is read as windows-1252")
        << QByteArray("<meta charset=x-user-defined>") << "windows-1252";
    QTest::newRow("replacement") << QByteArray("<meta charset=iso-2022-kr>") << "replacement";
    QTest::newRow("an XML declaration")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><p>") << "ISO-8859-2";
    QTest::newRow("an XML declaration, then a meta")
        << QByteArray("<?xml version='1.0' encoding='utf-8'?><meta charset=gbk>") << "GBK";
    QTest::newRow("an XML declaration not at the start")
        << QByteArray(" <?xml version='1.0' encoding='gbk'?>") << "";
    QTest::newRow("UTF-16's XML prefix") << QByteArray("<\0?\0x\0m\0l\0", 10) << "UTF-16LE";
    QTest::newRow("no declaration") << QByteArray("<html><body>caf\xE9</body></html>") << "";
}

void DeclaredEncodingTest::prescan()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, declared);
    QCOMPARE(QString(prescanEncoding(bytes)), declared);
    // The same bytes as a text, in pieces cut at every place.
    const QString text = QString::fromLatin1(bytes);
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        const QStringView whole(text);
        QVERIFY2(QString(declaredEncoding({whole.first(cut), QStringView(), whole.sliced(cut)})) ==
                     declared,
                 qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
}

void DeclaredEncodingTest::onlyTheBytesGivenAreRead()
{
    const QByteArray late = "<!--" + QByteArray(1100, 'x') + "--><meta charset=utf-8>";
    QCOMPARE(QString(prescanEncoding(QByteArrayView(late).first(1024))), QString());
    QCOMPARE(QString(prescanEncoding(late)), QString("UTF-8"));
    // Cut inside the declaration: not found.
    const QByteArray cut = QByteArray(1010, ' ') + "<meta charset=utf-8>";
    QCOMPARE(QString(prescanEncoding(QByteArrayView(cut).first(1024))), QString());
}

// A text is first searched for the word "charset", a mebibyte at a time, by several threads
// from 8 Mi units on: a declaration anywhere, on either side of those sizes, across a part's
// edge and in the pieces of typing, is found as the prescan over the same text's bytes finds
// it.
void DeclaredEncodingTest::largeTextsAgreeWithTheBytesPrescan_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<QString>("declaration");

    constexpr qsizetype kMi = qsizetype(1) << 20;
    const QString meta = QStringLiteral("<meta charset=\"utf-8\">");
    const QString content =
        QStringLiteral("<meta http-equiv=content-type content='text/html; CharSet=koi8-r'>");
    for (const qsizetype size : {kMi - 1, kMi + 7, 8 * kMi - 1, 8 * kMi + 100}) {
        const QString name = QStringLiteral("%1 units, ").arg(size);
        QTest::newRow(qPrintable(name + "none")) << size << qsizetype(-1) << meta;
        QTest::newRow(qPrintable(name + "at the start")) << size << qsizetype(0) << meta;
        QTest::newRow(qPrintable(name + "at the end")) << size << size - meta.size() << meta;
        // "CharSet" and "charset" from three units before the first part's end.
        QTest::newRow(qPrintable(name + "in content, across the first part's edge"))
            << size << kMi - 54 << content;
        QTest::newRow(qPrintable(name + "charset across the first part's edge"))
            << size << kMi - 9 << meta;
    }
}

void DeclaredEncodingTest::largeTextsAgreeWithTheBytesPrescan()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, at);
    QFETCH(QString, declaration);
    const QString line = QStringLiteral("<li class=\"c\"><a href=\"/x\">chars et al</a></li>\n");
    QString text = line.repeated(size / line.size() + 1).left(size);
    if (at >= 0)
        text.replace(at, declaration.size(), declaration);
    const QByteArray bytes = text.toLatin1();
    const QString expected = prescanEncoding(bytes);
    QCOMPARE(QString(declaredEncoding({QStringView(text)})), expected);
    // The same text as typing leaves it: a few long pieces and many of a few units, one of
    // them empty, around the declaration.
    std::vector<QStringView> pieces;
    const QStringView whole(text);
    const qsizetype from = std::max<qsizetype>(0, at - 5);
    const qsizetype to = std::min(whole.size(), from + 40);
    pieces.push_back(whole.first(from));
    for (qsizetype i = from; i < to; i += 3)
        pieces.push_back(whole.sliced(i, std::min<qsizetype>(3, to - i)));
    pieces.push_back(QStringView());
    pieces.push_back(whole.sliced(to));
    QCOMPARE(QString(declaredEncoding(pieces)), expected);
}

void DeclaredEncodingTest::encodingToWrite_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<PageEncoding>("encoding");

    const auto w1252 = PageEncoding::Windows1252;
    const auto utf8 = PageEncoding::Utf8;
    const auto ascii = PageEncoding::AsciiWithReferences;
    QTest::newRow("no declaration") << QString("<p>caf\u00e9</p>") << w1252;
    QTest::newRow("windows-1252") << QString("<meta charset=windows-1252>\u00e9") << w1252;
    QTest::newRow("latin1") << QString("<meta charset=latin1>\u00e9") << w1252;
    QTest::newRow("us-ascii") << QString("<meta charset=us-ascii>\u00e9") << w1252;
    QTest::newRow("x-user-defined") << QString("<meta charset=x-user-defined>\u00e9") << w1252;
    QTest::newRow("UTF-8") << QString("<meta charset=utf-8>\u00e9") << utf8;
    QTest::newRow("UTF-8 by http-equiv")
        << QString("<meta http-equiv=Content-Type content='text/html; charset=UTF-8'>") << utf8;
    QTest::newRow("UTF-16, read as UTF-8") << QString("<meta charset=utf-16>\u00e9") << utf8;
    QTest::newRow("UTF-8 by an XML declaration")
        << QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><p>\u00e9") << utf8;
    QTest::newRow("UTF-8 after 1024 units")
        << "<head><!--" + repeated(u'\u00e9', 1100) + "--><meta charset=utf-8>" << utf8;
    QTest::newRow("windows-1251") << QString("<meta charset=windows-1251>\u0434") << ascii;
    QTest::newRow("Shift_JIS") << QString("<meta charset=shift_jis>\u65e5") << ascii;
    QTest::newRow("replacement: nothing can show it")
        << QString("<meta charset=iso-2022-kr>\u00e9") << w1252;
    QTest::newRow("only in a comment") << QString("<!--<meta charset=utf-8>-->\u00e9") << w1252;
    QTest::newRow("starts as a UTF-8 byte order mark would")
        << QString("\u00ef\u00bb\u00bf<p>") << ascii;
    QTest::newRow("starts as a UTF-16 byte order mark would")
        << QString("\u00ff\u00fe<p>") << ascii;
    QTest::newRow("starts as one would, declaring latin1")
        << QString("\u00fe\u00ff<meta charset=latin1>") << ascii;
    QTest::newRow("starts with a letter of such a mark") << QString("\u00ff<p>") << w1252;
}

void DeclaredEncodingTest::encodingToWrite()
{
    QFETCH(QString, text);
    QFETCH(PageEncoding, encoding);
    QCOMPARE(orvak::encodingToWrite({QStringView(text)}), encoding);
    // In pieces, cut after each of the first units.
    for (qsizetype cut = 0; cut <= std::min<qsizetype>(text.size(), 30); ++cut) {
        const QStringView whole(text);
        QCOMPARE(orvak::encodingToWrite({whole.first(cut), whole.sliced(cut)}), encoding);
    }
}

// Each kind of page, with characters that Windows-1252 has, that it lacks, and that no
// 8-bit code page has, saved by the action through the real platform: the bytes read as a
// browser reads them give the text as typed. The pages are every row of the prescan's table
// (its bytes as text, then a body of those characters) and a few more.
void DeclaredEncodingTest::savedPageReadsAsTyped_data()
{
    prescan_data();
    const auto page = [](const QString& text) { return text.toUtf8(); };
    QTest::newRow("UTF-8 past 1024 bytes, after letters beyond ASCII")
        << page("<head><!--" + repeated(u'\u00e9', 1100) + "-->\n<meta charset=utf-8>") << "";
    QTest::newRow("KOI8-R past 1024 bytes")
        << page("<head>" + repeated(u'\u0434', 1100) + "<meta charset=koi8-r>") << "";
    QTest::newRow("ISO-2022-JP, with its shift bytes typed")
        << page("<meta charset=iso-2022-jp>\x1b$B\x0e\x0f") << "";
    QTest::newRow("starting as a byte order mark would") << page("\u00ef\u00bb\u00bf<p>") << "";
}

void DeclaredEncodingTest::savedPageReadsAsTyped()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, declared);
    const QString letters = QString::fromUtf16(u"caf\u00e9 \u00a0\u2013\u2019 \u0434\u0430 "
                                               u"\u05e9\u05dc\u05d5\u05dd \u65e5\u672c "
                                               u"\u2603 \U0001F600");
    const QString text =
        QString::fromUtf8(bytes) + "\r\n<p>" + letters + "</p>\n<p>" + letters + "</p>";
    TempDataHome home;
    QVERIFY(home.makeStorage());
    DesktopPlatform platform{home.mapping()};
    PageText document(text);
    BoxAnswerer notice({QStringLiteral("OK")});
    SaveHtmlPage(platform, document);
    QVERIFY(notice.pending().isEmpty());
    const QByteArray saved = readAll(home.page());
    if (declared == u"replacement" || declared.startsWith(u"UTF-16")) {
        // No bytes show such a page as typed: it keeps the designed format.
        QCOMPARE(saved, encodeLine(PageEncoding::Windows1252, text));
        return;
    }
    QString expected = text;
    expected.replace("\r\n", "\n").replace('\r', '\n').replace('\n', "\r\n");
    QCOMPARE(readAsBrowser(saved), expected + "\r\n");
}

QTEST_MAIN(DeclaredEncodingTest)
#include "tst_declared_encoding.moc"
