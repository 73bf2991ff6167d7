/*
 * Times a text box holding one unbroken line of about a million characters: first setting and
 * painting it, then typing at its end, start and middle.
 */
#include "HtmlBox.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
int main(int argc, char** argv) {
    // Must precede the QApplication constructor, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvak::HtmlBox box;
    box.resize(529, 409);
    QFont f("Arial"); f.setPointSizeF(9.75); f.setBold(true); box.setFont(f);
    box.show();
    QString line;
    const QString piece = QStringLiteral("<div class=\"c\"><a href=\"/x\">link</a></div>");
    while (line.size() < (1 << 20)) line += piece;
    QElapsedTimer t; t.start();
    box.setPlainText(line);
    // repaint() paints before returning, so the time includes drawing; update() would only queue
    // it.
    box.viewport()->repaint();
    std::printf("set+paint: %lld ms\n", (long long)t.elapsed());
    for (int where : {0, 1, 2}) {
        QTextCursor c = box.textCursor();
        c.setPosition(where == 0 ? line.size() : where == 1 ? 0 : line.size() / 2);
        box.setTextCursor(c);
        box.ensureCursorVisible(); box.viewport()->repaint();
        // Restarted here so the jump and its scrolling and painting stay out of the per-key
        // average.
        t.restart();
        for (int i = 0; i < 5; ++i) { QTest::keyClick(&box, Qt::Key_A); box.viewport()->repaint(); }
        std::printf("type at %d: %.1f ms/char\n", where, t.elapsed() / 5.0);
    }
}
