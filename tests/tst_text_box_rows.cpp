// The text box's rows as laid out and drawn: where long lines wrap, how wide rows are, the
// selection drawn, and rows laid out again after whatever changes their look.
#include "BoxTestCase.h"
#include "ScreenChecks.h"
#include "TextBoxDriver.h"

#include <QTest>

using namespace orvak;
using namespace orvak::testing;

namespace {

// Changes the box as `change` names: "type:…" types, "font:N" sets the font at N points,
// "width:N" makes the box N pixels wide, "compose:…" composes that text at the cursor as an
// input method does (underlined, its cursor at its end), "compose:" ends the composition,
// "pages:N" presses PgDown N times.
void apply(HtmlBox& box, const QString& change)
{
    const QString value = change.section(u':', 1);
    if (change.startsWith(u"font:")) {
        QFont font = boxFont();
        font.setPointSize(value.toInt());
        box.setFont(font);
    } else if (change.startsWith(u"width:")) {
        box.resize(value.toInt(), box.height());
    } else if (change.startsWith(u"pages:")) {
        for (int page = 0; page < value.toInt(); ++page)
            press(&box, "PgDown");
    } else if (change.startsWith(u"compose:")) {
        compose(box, value, int(value.size()));
    } else {
        press(&box, change);
    }
}

} // namespace

class TextBoxRowsTest : public BoxTestCase {
    Q_OBJECT
private Q_SLOTS:
    void wrappedRowsAndTheirEnds();
    void rowsAreAsWideAsMeasured_data();
    void rowsAreAsWideAsMeasured();
    void selectionIsDrawn();
    void drawnAsAFreshBoxDrawsIt_data();
    void drawnAsAFreshBoxDrawsIt();

};

void TextBoxRowsTest::wrappedRowsAndTheirEnds()
{
    const QFontMetricsF metrics(boxFont());
    const QString words = QString("lorem ipsum dolor ").repeated(40);
    const QString solid = QString("x").repeated(2000);
    for (const QString& text : {words, solid}) {
        m_box->setPlainText(text);
        QCOMPARE(m_box->textRows().lineCount(), 1);
        QCOMPARE(m_box->toPlainText(), text);
        const int rows = m_box->rowCount();
        QVERIFY(rows > 5);
        const std::vector<qsizetype> starts = m_box->rowStarts(0);
        QCOMPARE(int(starts.size()), rows);
        const double width = m_box->viewport()->width() - 8;
        for (int row = 0; row < rows; ++row) {
            const qsizetype end = row + 1 < rows ? starts[size_t(row) + 1] : text.size();
            const QString rowText = text.mid(starts[size_t(row)], end - starts[size_t(row)]);
            QVERIFY2(metrics.horizontalAdvance(rowText.trimmed()) <= width, qPrintable(rowText));
            // Words stay whole: a row of words ends after a space.
            if (text == words && row + 1 < rows)
                QVERIFY2(rowText.endsWith(' '), qPrintable(rowText));
        }
    }

    // End stays on its row of a wrapped line; Down goes to the next row.
    m_box->setPlainText(words);
    m_box->setCursorPosition(0);
    press(m_box.get(), "End");
    QVERIFY(m_box->cursorPosition() < m_box->rowStarts(0)[1]);
    press(m_box.get(), "Home");
    press(m_box.get(), "Down");
    QCOMPARE(m_box->cursorPosition(), m_box->rowStarts(0)[1]);
}

void TextBoxRowsTest::rowsAreAsWideAsMeasured_data()
{
    QTest::addColumn<QString>("text");
    // Drawn as Windows draws a text box: no kerning pulls "AV" or "To" together.
    QTest::newRow("Latin letters that kerning would pull together")
        << QStringLiteral("AVATAR To. Wa Yo \u201cCaf\u00e9\u201d");
    // Still shaped: drawn one by one, these letters would stand apart and take more room.
    QTest::newRow("Arabic, its letters joined") << QString::fromUtf16(
        u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
}

void TextBoxRowsTest::rowsAreAsWideAsMeasured()
{
    // From the start of a row to its end, the cursor goes as far as the row's text is wide,
    // measured unkerned and shaped where the script needs it.
    QFETCH(QString, text);
    const auto cursorX = [&] {
        const QWidget& box = *m_box;
        return box.inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    };
    load(*m_box, "|" + text);
    const int start = cursorX();
    press(m_box.get(), "End");
    QFont unkerned = boxFont();
    unkerned.setKerning(false);
    const double width = QFontMetricsF(unkerned).horizontalAdvance(text);
    QVERIFY2(
        std::abs(std::abs(cursorX() - start) - width) <= 1,
        qPrintable(QStringLiteral("%1 against %2").arg(std::abs(cursorX() - start)).arg(width)));
}

void TextBoxRowsTest::selectionIsDrawn()
{
    m_box->setPlainText("IIIIIIIIII");
    press(m_box.get(), "Ctrl+A");
    const QImage shot = m_box->viewport()->grab().toImage();
    const QColor highlight = m_box->palette().color(QPalette::Highlight);
    bool found = false;
    for (int x = 4; x < 40 && !found; ++x)
        found = shot.pixelColor(x, 8) == highlight;
    QVERIFY(found);
}

void TextBoxRowsTest::drawnAsAFreshBoxDrawsIt_data()
{
    // The box keeps the rows it laid out while nothing changes their look: after each
    // change, it must show what a box that never showed the text before shows. `before` is
    // done and painted first, in the first box only.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("change");
    const QString row = QStringLiteral("<li><a href=\"/x\">one two</a></li> ");
    const QString page = row.repeated(12) + u'\n' + row.repeated(3);
    QTest::newRow("typed in a wrapped row") << row.repeated(3) + "|" + page << "" << "type:x";
    QTest::newRow("the font made larger") << "<p>|" + page << "" << "font:14";
    QTest::newRow("the box made narrower") << "<p>|" + page << "" << "width:300";
    QTest::newRow("a composition begins") << row + "|" + page << "" << "compose:wordy";
    QTest::newRow("a composition grows to wrap")
        << row + "|" + page << "compose:ab" << "compose:ab" + QString(u'm').repeated(60);
    QTest::newRow("a composition ends") << row + "|" + page << "compose:ab" << "compose:";
    // The box keeps a screen's rows laid out, and a few more: paging lays out many more.
    const QString lines = QStringLiteral("<li><a href=\"/x\">item</a></li>\n").repeated(400);
    QTest::newRow("paged through more rows than are kept") << "|" + lines << "" << "pages:12";
    QTest::newRow("more rows on screen than are kept at least")
        << "|" + lines << "" << "font:3";
    QTest::newRow("a composition in a right-to-left line")
        << QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd |") + page << "" << "compose:abc";
}

void TextBoxRowsTest::drawnAsAFreshBoxDrawsIt()
{
    QFETCH(QString, text);
    QFETCH(QString, before);
    QFETCH(QString, change);
    const SteadyCursor steady;
    load(*m_box, text);
    if (!before.isEmpty())
        apply(*m_box, before);
    m_box->viewport()->repaint();
    apply(*m_box, change);
    QCoreApplication::processEvents();
    if (change == "font:3")
        QVERIFY(m_box->viewport()->height() / QFontMetrics(m_box->font()).lineSpacing() > 64);
    const QImage changed = onScreen(*m_box);
    QVERIFY(!changed.isNull());
    m_box.reset();

    m_box = shownBox();
    QVERIFY(m_box);
    load(*m_box, text);
    apply(*m_box, change);
    QCoreApplication::processEvents();
    QCOMPARE(changed, onScreen(*m_box));
}

QTEST_MAIN(TextBoxRowsTest)
#include "tst_text_box_rows.moc"
