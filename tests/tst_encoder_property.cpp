// The line encoders over many random strings, with a fixed seed: the bytes are all of the
// encoding (Windows-1252, UTF-8, ASCII), line breaks come out as CR LF, and decoding the bytes
// and resolving the character references gives the text back.
#include "PageEncoders.h"
#include "Windows1252Table.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

using namespace orvak;

namespace {

bool unassigned(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] == 0;
}

// Bytes back to text by `plain` (Windows-1252's table, or ASCII), "&#N;" back to the
// character N.
QString decodeBytes(const QByteArray& bytes, bool ascii)
{
    QString text;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (ascii && byte >= 0x80)
            return QStringLiteral("a byte beyond ASCII at %1").arg(i);
        if (byte == '&' && i + 1 < bytes.size() && bytes[i + 1] == '#') {
            const qsizetype end = bytes.indexOf(';', i);
            const char32_t codePoint = bytes.mid(i + 2, end - i - 2).toUInt();
            // Built by hand: fromUcs4() would drop a U+FEFF as a byte order mark.
            if (QChar::requiresSurrogates(codePoint)) {
                text += QChar(QChar::highSurrogate(codePoint));
                text += QChar(QChar::lowSurrogate(codePoint));
            } else {
                text += QChar(char16_t(codePoint));
            }
            i = end;
        } else {
            text +=
                QChar(byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : char16_t(byte));
        }
    }
    return text;
}

// What the encoder must keep of a text: every line break as CR LF, a lone surrogate as
// U+FFFD, and CR LF at the end.
QString expectedText(const QString& input)
{
    QString out;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar ch = input[i];
        if (ch == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
            out += "\r\n";
            ++i;
        } else if (ch == '\r' || ch == '\n' || ch == QChar(0x2028) || ch == QChar(0x2029)) {
            out += "\r\n";
        } else if (ch.isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate()) {
            out += ch;
            out += input[++i];
        } else if (ch.isSurrogate()) {
            out += QChar(0xFFFD);
        } else {
            out += ch;
        }
    }
    return out + "\r\n";
}

// One random character from a mix that favours the awkward ones. '&' is left out: the
// encoder writes HTML source as typed, so a typed "&#65;" is not told from an encoded 'A'.
QString randomPiece(QRandomGenerator& random)
{
    switch (random.bounded(11)) {
    case 0:
        return QString(QChar(char16_t(random.bounded(0x20))));
    case 1:
        return QString(QChar(u"\r\n\u2028\u2029"[random.bounded(4)]));
    case 2:
        return QString(QChar(char16_t(0x80 + random.bounded(0x80))));
    case 3:
        return QString(QChar(
            kWindows1252High[random.bounded(32)] ? kWindows1252High[random.bounded(32)] : u'x'));
    case 4:
        return QString(QChar(char16_t(0x100 + random.bounded(0xD800 - 0x100))));
    case 5:
        return QString(QChar(char16_t(0xD800 + random.bounded(0x800))));
    case 6: {
        const char32_t codePoint = 0x10000u + random.bounded(0x100000u);
        return QString::fromUcs4(&codePoint, 1);
    }
    case 7:
        return QString(QChar(char16_t(0xE000 + random.bounded(0x2000))));
    case 8: {
        // A run of plain text, long enough for the encoder's eight-at-a-time path.
        QString run;
        for (int i = int(random.bounded(8, 40)); i > 0; --i)
            run += QChar(char16_t(0x20 + random.bounded(0x5F)));
        return run.replace('&', '+');
    }
    default: {
        char16_t ch = char16_t(0x20 + random.bounded(0x5F));
        return QString(QChar(ch == u'&' ? u'+' : ch));
    }
    }
}

// The bytes back to text: UTF-8 by Qt's decoder, which has no references to resolve.
QString decode(PageEncoding encoding, const QByteArray& bytes)
{
    switch (encoding) {
    case PageEncoding::Windows1252:
        return decodeBytes(bytes, false);
    case PageEncoding::AsciiWithReferences:
        return decodeBytes(bytes, true);
    case PageEncoding::Utf8: {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                      QStringDecoder::Flag::ConvertInitialBom);
        return utf8(bytes);
    }
    }
    return {};
}

} // namespace

class EncoderPropertyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void randomTextsRoundTrip_data();
    void randomTextsRoundTrip();
};

void EncoderPropertyTest::randomTextsRoundTrip_data()
{
    QTest::addColumn<PageEncoding>("encoding");
    QTest::newRow("Windows-1252") << PageEncoding::Windows1252;
    QTest::newRow("UTF-8") << PageEncoding::Utf8;
    QTest::newRow("ASCII with references") << PageEncoding::AsciiWithReferences;
}

void EncoderPropertyTest::randomTextsRoundTrip()
{
    QFETCH(PageEncoding, encoding);
    QRandomGenerator random(20261212);
    for (int round = 0; round < 3000; ++round) {
        QString input;
        const int length = int(random.bounded(120));
        for (int i = 0; i < length; ++i)
            input += randomPiece(random);

        const QByteArray bytes = encodeLine(encoding, input);
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (encoding == PageEncoding::Windows1252)
                QVERIFY2(!unassigned(byte), qPrintable(QString("round %1").arg(round)));
            if (encoding == PageEncoding::AsciiWithReferences)
                QVERIFY2(byte != 0x1B && byte != 0x0E && byte != 0x0F,
                         qPrintable(QString("round %1: a shift of ISO-2022-JP").arg(round)));
            if (byte == '\r')
                QVERIFY(i + 1 < bytes.size() && bytes[i + 1] == '\n');
            if (byte == '\n')
                QVERIFY(i > 0 && bytes[i - 1] == '\r');
        }
        QVERIFY(bytes.endsWith("\r\n"));
        if (decode(encoding, bytes) != expectedText(input)) {
            QFAIL(qPrintable(QString("round %1 does not round-trip: %2")
                                 .arg(round)
                                 .arg(QString::fromLatin1(bytes.toHex()))));
        }
    }
}

QTEST_GUILESS_MAIN(EncoderPropertyTest)
#include "tst_encoder_property.moc"
