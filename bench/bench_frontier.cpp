// The text box at the frontier of size, in process on Qt's offscreen platform: a single line
// of many MiB wrapped while idle, the first key after a jump far into it, many short lines
// set at once, rows past what an int counts in pixels, keys that take in the whole text, and a
// paste as large as the text.
// Prints one line per measurement.
// Usage: bench_frontier [idle MiB...] [--lines N...] [--jump MiB...] [--rows N...]
//                       [--whole MiB...] [--while-set MiB...] [--paste MiB...]
// Without arguments: idle 50 100 300, lines 1M 10M, jump 100 300, rows 10M (at a big font),
// whole 64, while-set 300.
#include "HtmlBox.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvak;

namespace {

constexpr qsizetype kMiB = 1 << 20;

// One line of minified HTML of `size` units.
QString htmlLine(qsizetype size)
{
    const QString piece = QStringLiteral("<div class=\"c\"><a href=\"/x\">link</a></div>");
    QString text;
    text.reserve(size);
    while (text.size() + piece.size() <= size)
        text += piece;
    text += piece.left(size - text.size());
    return text;
}

// The main window's text box, shown, at its size and font.
std::unique_ptr<HtmlBox> textBox(double points = 9.75)
{
    auto box = std::make_unique<HtmlBox>();
    box->resize(529, 409);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    box->setFont(font);
    box->show();
    QCoreApplication::processEvents();
    return box;
}

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Until the box has nothing left to do while idle, at most `limit` seconds.
double idleUntilDone(HtmlBox& box, double limit)
{
    QElapsedTimer timer;
    timer.start();
    while (box.hasIdleWork() && double(timer.elapsed()) < limit * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return box.hasIdleWork() ? -1 : msSince(timer);
}

void idleWrap(qsizetype mib)
{
    auto box = textBox();
    const QString line = htmlLine(mib * kMiB);
    QElapsedTimer timer;
    timer.start();
    box->setPlainText(line);
    QCoreApplication::processEvents();
    const double shown = msSince(timer);
    const double idle = idleUntilDone(*box, 900);
    std::printf("idle-wrap %4lld MiB line: shown %8.1f ms, all rows wrapped after %9.1f ms idle"
                " (%d rows)\n",
                (long long)mib, shown, idle, box->rowCount());
}

// A key pressed right after Ctrl+End and Ctrl+Home, idle time allowed only before the jump.
void keyAfterJump(qsizetype mib)
{
    auto box = textBox();
    box->setPlainText(htmlLine(mib * kMiB));
    idleUntilDone(*box, 900);
    std::vector<double> keys;
    for (int round = 0; round < 6; ++round) {
        QTest::keyClick(box.get(), round % 2 ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(box.get(), Qt::Key_A);
        QCoreApplication::sendPostedEvents();
        keys.push_back(msSince(timer));
    }
    std::sort(keys.begin(), keys.end());
    std::printf(
        "jump-key  %4lld MiB line: key after Ctrl+End/Home median %7.2f ms, worst %7.2f ms\n",
        (long long)mib, keys[keys.size() / 2], keys.back());
}

void manyLines(qsizetype count)
{
    auto box = textBox();
    const QString text = QStringLiteral("x\n").repeated(count);
    QElapsedTimer timer;
    timer.start();
    box->setPlainText(text);
    QCoreApplication::processEvents();
    std::printf("lines     %9lld short lines: set and shown in %9.1f ms\n", (long long)count,
                msSince(timer));
}

// Ctrl+End in many rows at a big font: whether the box scrolls to the end.
void farRows(qsizetype count)
{
    auto box = textBox(200);
    box->setPlainText(QStringLiteral("x\n").repeated(count));
    QCoreApplication::processEvents();
    QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    const QWidget* widget = box.get();
    const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const bool shown = box->viewport()->rect().contains(cursor.center());
    std::printf("rows      %9lld rows of %d px: after Ctrl+End the end is %s\n", (long long)count,
                box->fontMetrics().height(), shown ? "on screen" : "NOT on screen");
}

// Keys at both ends of a one-line text just set, while it is still being copied in: a key
// after Ctrl+End, 200 ms of idle time, then a key after Ctrl+Home, each timed.
void keysWhileSet(qsizetype mib)
{
    auto box = textBox();
    box->setPlainText(htmlLine(mib * kMiB));
    const auto timedKey = [&] {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(box.get(), Qt::Key_A);
        QCoreApplication::sendPostedEvents();
        return msSince(timer);
    };
    QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
    const double atEnd = timedKey();
    QTest::qWait(200);
    QTest::keyClick(box.get(), Qt::Key_Home, Qt::ControlModifier);
    const double atStart = timedKey();
    std::printf("while-set %4lld MiB line: key at the end %.2f ms, 200 ms later a key at the"
                " start %.2f ms\n",
                (long long)mib, atEnd, atStart);
}

// One key, timed from its press until what it posted is done, printed with its name.
void timedKey(HtmlBox& box, const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(&box, key, modifiers);
    QCoreApplication::sendPostedEvents();
    std::printf(" %s %.1f ms,", name, msSince(timer));
    std::fflush(stdout);
}

// The keys that take in all of a one-line text, each timed from its press until what it
// posted is done; then keys typed every 20 ms for two seconds while the idle work catches up.
void wholeKeys(qsizetype mib)
{
    auto box = textBox();
    box->setPlainText(htmlLine(mib * kMiB));
    idleUntilDone(*box, 900);
    std::printf("whole     %4lld MiB line:", (long long)mib);
    const auto timed = [&](const char* name, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        timedKey(*box, name, key, modifiers);
    };
    timed("Ctrl+A", Qt::Key_A, Qt::ControlModifier);
    timed("Ctrl+C", Qt::Key_C, Qt::ControlModifier);
    timed("typed over all", Qt::Key_X, Qt::NoModifier);
    timed("Ctrl+Z", Qt::Key_Z, Qt::ControlModifier);
    timed("Ctrl+A", Qt::Key_A, Qt::ControlModifier);
    timed("Delete", Qt::Key_Delete, Qt::NoModifier);
    timed("Ctrl+Z", Qt::Key_Z, Qt::ControlModifier);
    timed("Ctrl+End", Qt::Key_End, Qt::ControlModifier);
    timed("Ctrl+V", Qt::Key_V, Qt::ControlModifier);
    timed("Ctrl+Z", Qt::Key_Z, Qt::ControlModifier);
    timed("Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    std::vector<double> later;
    QElapsedTimer span;
    span.start();
    while (span.elapsed() < 2000) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(box.get(), Qt::Key_K);
        QCoreApplication::sendPostedEvents();
        later.push_back(msSince(timer));
        QTest::qWait(20);
    }
    std::sort(later.begin(), later.end());
    std::printf(" then keys median %.2f ms, worst %.2f ms (%s)\n", later[later.size() / 2],
                later.back(), box->hasIdleWork() ? "idle work left" : "idle work done");
}

// A paste as large as the text, at its end, the clipboard's text made beforehand (as by
// another program): the key, then Undo and Redo of it, each from its press until what it
// posted is done, the box idle between them; a one-line text and one of 80-unit lines.
void bigPaste(qsizetype mib)
{
    for (const bool lines : {false, true}) {
        auto box = textBox();
        QString text = htmlLine(mib * kMiB);
        if (lines) {
            for (qsizetype at = 79; at < text.size(); at += 80)
                text[at] = u'\n';
        }
        box->setPlainText(text);
        idleUntilDone(*box, 900);
        QGuiApplication::clipboard()->setText(text);
        text = QString();
        QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
        idleUntilDone(*box, 900);
        std::printf("paste     %4lld MiB %s:", (long long)mib, lines ? "of lines" : "line    ");
        timedKey(*box, "Ctrl+V", Qt::Key_V, Qt::ControlModifier);
        idleUntilDone(*box, 900);
        timedKey(*box, "Ctrl+Z", Qt::Key_Z, Qt::ControlModifier);
        idleUntilDone(*box, 900);
        timedKey(*box, "Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        idleUntilDone(*box, 900);
        std::printf(" %lld units\n", (long long)box->toPlainText().size());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Each measurement, the flag that names its sizes, and the sizes it takes without any.
    struct Measurement {
        const char* flag;
        void (*run)(qsizetype);
        std::vector<qsizetype> sizes;
    };
    std::vector<Measurement> measurements{
        {"", idleWrap, {50, 100, 300}},
        {"--lines", manyLines, {1'000'000, 10'000'000}},
        {"--jump", keyAfterJump, {100, 300}},
        {"--rows", farRows, {10'000'000}},
        {"--whole", wholeKeys, {64}},
        {"--while-set", keysWhileSet, {300}},
        {"--paste", bigPaste, {}},
    };
    if (argc > 1) {
        for (Measurement& measurement : measurements)
            measurement.sizes.clear();
        Measurement* into = &measurements.front();
        for (int i = 1; i < argc; ++i) {
            const QByteArray argument(argv[i]);
            const auto named = std::find_if(
                measurements.begin(), measurements.end(),
                [&](const Measurement& measurement) { return argument == measurement.flag; });
            if (named != measurements.end())
                into = &*named;
            else
                into->sizes.push_back(argument.toLongLong());
        }
    }
    for (const Measurement& measurement : measurements) {
        for (const qsizetype size : measurement.sizes)
            measurement.run(size);
    }
    return 0;
}
