// In-process benchmarks of the editor on Qt's offscreen platform: the encoder against
// memcpy, the whole save against write+fsync+rename, pasting into the text box, and typing
// into a long line and a large text.
#include "DeclaredEncoding.h"
#include "DesktopPlatform.h"
#include "HtmlBox.h"
#include "Names.h"
#include "PageEncoders.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace orvak;

namespace {

constexpr qsizetype kMiB = 1 << 20;

// Lines of HTML, mostly ASCII with some Latin-1 and Windows-1252 letters, of about `size`
// UTF-16 units.
QString htmlLines(qsizetype size)
{
    QString text;
    text.reserve(size + 200);
    for (int i = 0; text.size() < size; ++i) {
        text +=
            QStringLiteral("<li class=\"item-%1\"><a href=\"/page/%1\">Caf\u00e9 \u201c%1\u201d "
                           "&amp; more</a></li>\n")
                .arg(i);
    }
    text.truncate(size);
    return text;
}

// One line of minified HTML of about `size` units.
QString htmlLine(qsizetype size)
{
    const QString piece = QStringLiteral("<div class=\"c\"><a href=\"/x\">link</a></div>");
    QString text = piece.repeated(size / piece.size() + 1);
    text.truncate(size);
    return text;
}

long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The main window's text box, shown, at its size and font.
HtmlBox& textBox()
{
    static HtmlBox* box = [] {
        auto* made = new HtmlBox;
        made->resize(529, 409);
        QFont font(QStringLiteral("Arial"));
        font.setPointSizeF(9.75);
        font.setBold(true);
        made->setFont(font);
        made->show();
        return made;
    }();
    return *box;
}

void settle(HtmlBox& box)
{
    QCoreApplication::processEvents();
    box.viewport()->repaint();
}

void setText(HtmlBox& box, const QString& text)
{
    box.setPlainText(text);
    settle(box);
}

QTemporaryDir& dataHome()
{
    static QTemporaryDir dir;
    return dir;
}

void BM_Encode(benchmark::State& state)
{
    const QString text = htmlLines(state.range(0) * kMiB);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = encodeLine(PageEncoding::Windows1252, text);
        bytes = encoded.size();
        benchmark::DoNotOptimize(encoded.data());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Memcpy(benchmark::State& state)
{
    const QByteArray source = encodeLine(PageEncoding::Windows1252, htmlLines(state.range(0) * kMiB));
    std::vector<char> target(size_t(source.size()));
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), target.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.size());
}

// The whole save as the program does it: read the box (its pieces), encode, write, flush,
// rename.
// A page of `size` units: HTML lines without a declaration (saved in Windows-1252, after the
// whole text is read for one) or, with `utf8`, declaring UTF-8 on its first line.
QString page(qsizetype size, bool utf8)
{
    const QString declaration = QStringLiteral("<meta charset=\"utf-8\">\n");
    return utf8 ? declaration + htmlLines(size - declaration.size()) : htmlLines(size);
}

// The whole save as the program does it, less the notice: read the box (its pieces), find
// the encoding the page declares, encode, write, flush, rename, flush the folder.
void BM_Save(benchmark::State& state)
{
    HtmlBox& box = textBox();
    setText(box, page(state.range(0) * kMiB, state.range(1) == 1));
    DesktopPlatform platform(DriveMapping(dataHome().path() + QStringLiteral("/drive_c")));
    QDir().mkpath(dataHome().path() + QStringLiteral("/drive_c/Program Files/Orvak HTML editor"));
    for (auto _ : state) {
        platform.OpenForOutput(HtmlPageSaveTarget);
        const std::vector<QStringView> pieces = box.document().pieces();
        platform.WriteLineInPieces(pieces, encodingToWrite(pieces));
        platform.CloseOutput();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

// Finding the declaration alone, in a page that has none: the whole text is read.
void BM_DeclaredEncoding(benchmark::State& state)
{
    const QString text = page(state.range(0) * kMiB, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(declaredEncoding({QStringView(text)}).size());
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB * 2);
}

// Reading the text out of the box, the first step of a save.
void BM_GetText(benchmark::State& state)
{
    HtmlBox& box = textBox();
    setText(box, htmlLines(state.range(0) * kMiB));
    for (auto _ : state)
        benchmark::DoNotOptimize(box.toPlainText().size());
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

// The floor: the same bytes as BM_Save writes (the third argument as its second), written
// with write(2), fsync and rename; with the second argument 1, the folder flushed after the
// rename too, as a save that survives a power cut needs.
void BM_SaveFloor(benchmark::State& state)
{
    const QString text = page(state.range(0) * kMiB, state.range(2) == 1);
    const QByteArray bytes = encodeLine(encodingToWrite({QStringView(text)}), text);
    const QByteArray target = (dataHome().path() + QStringLiteral("/floor.html")).toLocal8Bit();
    const QByteArray temporary = target + ".tmp";
    for (auto _ : state) {
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::fsync(fd);
        ::close(fd);
        ::rename(temporary.constData(), target.constData());
        if (state.range(1) == 1) {
            const int folder =
                ::open(QFile::encodeName(dataHome().path()).constData(), O_RDONLY | O_DIRECTORY);
            ::fsync(folder);
            ::close(folder);
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

// Pasting text into the empty box, until it is laid out and painted.
void BM_Paste(benchmark::State& state)
{
    HtmlBox& box = textBox();
    const QString text = htmlLines(state.range(0) * kMiB);
    setText(box, QString());
    state.counters["empty_resident_MiB"] = double(residentKiB()) / 1024;
    for (auto _ : state) {
        state.PauseTiming();
        setText(box, QString());
        state.ResumeTiming();
        box.insertPlainText(text);
        settle(box);
    }
    state.counters["resident_MiB"] = double(residentKiB()) / 1024;
    state.counters["text_utf16_MiB"] = double(text.size()) * 2 / kMiB;
    // Cleared as the user clears it: what is still held is the copy Undo needs.
    box.clear();
    settle(box);
    state.counters["cleared_resident_MiB"] = double(residentKiB()) / 1024;
}

// How keys come. In a burst, one right after the other: after the first, the box has no
// moment for the work it leaves for idle time. At a typist's pace, 200 ms apart: the box's
// event loop runs meanwhile (its idle work, else it sleeps), and each key then finds the
// processor's caches as a typist's key finds them, cold; on this machine that alone makes a
// key in a small text some 0.2 ms slower than in a burst.
enum class Pace { Burst, Typist };

// Keys pressed in turn, from a place in a text, each until what it changed is painted; the
// median and worst are reported. The time to show the text is until its first screen is
// painted; long lines go on wrapping while idle.
// With an `anchor`, the keys start with the text from there to `at` selected.
void pressing(benchmark::State& state, const QString& text, qsizetype at,
              const std::vector<QKeyCombination>& keys, Pace pace, qsizetype anchor = -1)
{
    HtmlBox& box = textBox();
    QElapsedTimer shown;
    shown.start();
    setText(box, text);
    state.counters["set_and_show_ms"] = double(shown.nsecsElapsed()) / 1e6;
    box.setCursorPosition(anchor >= 0 ? anchor : at);
    if (anchor >= 0)
        box.setCursorPosition(at, true);
    settle(box);
    std::vector<double> times;
    // The event loop runs until 200 ms after `since`.
    const auto waitFrom = [](const QElapsedTimer& since) {
        QEventLoop between;
        QTimer::singleShot(std::max<qint64>(0, 200 - since.elapsed()), &between, &QEventLoop::quit);
        between.exec();
    };
    // The first key comes as a user's first key does, a moment after the text is shown.
    QElapsedTimer sinceKey;
    sinceKey.start();
    waitFrom(sinceKey);
    for (auto _ : state) {
        if (pace == Pace::Typist)
            waitFrom(sinceKey);
        sinceKey.start();
        QElapsedTimer timer;
        timer.start();
        const QKeyCombination key = keys[times.size() % keys.size()];
        QTest::keyClick(&box, key.key(), key.keyboardModifiers());
        // The update the key asked for, painted as the event loop would paint it.
        QCoreApplication::sendPostedEvents();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
    }
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}

Pace paceOf(const benchmark::State& state)
{
    return state.range(2) == 1 ? Pace::Typist : Pace::Burst;
}

// Typing one character at the end, start or middle of a text.
void typing(benchmark::State& state, const QString& text)
{
    const qsizetype at[] = {text.size(), 0, text.size() / 2};
    pressing(state, text, at[state.range(1)], {Qt::Key_A}, paceOf(state));
}

// One line of the first argument's KiB.
void BM_TypeInLongLine(benchmark::State& state)
{
    typing(state, htmlLine(state.range(0) * 1024));
}

// Lines of 80 columns or so, the first argument's KiB of them.
void BM_TypeInLargeText(benchmark::State& state)
{
    typing(state, htmlLines(state.range(0) * 1024));
}

// One line of the first argument's KiB in a script whose letters join or stack, in a
// fallback font: Arabic with its vowel marks (second argument 0), Thai (1), or markup with
// Hebrew, Latin and numbers, which runs both ways (2).
void BM_TypeInScriptLine(benchmark::State& state)
{
    const QString arabic = QString::fromUtf16(u"\u0645\u064E\u0631\u0652\u062D\u064E\u0628"
                                              u"\u064B\u0627 \u0628\u0650\u0643\u064F\u0645"
                                              u"\u0652 \u0641\u0650\u064A ");
    const QString thai = QString::fromUtf16(u"\u0E20\u0E32\u0E29\u0E32\u0E44\u0E17\u0E22 "
                                            u"\u0E01\u0E38 \u0E1B\u0E39\u0E48 ");
    const QString mixed =
        QString::fromUtf16(u"<li>\u05E9\u05DC\u05D5\u05DD, world (123) \u05E2\u05D5\u05DC\u05DD</li> ");
    const QString& piece = state.range(1) == 0 ? arabic : state.range(1) == 1 ? thai : mixed;
    QString line = piece.repeated(state.range(0) * 1024 / piece.size() + 1);
    line.truncate(state.range(0) * 1024);
    pressing(state, line, line.size() / 2, {Qt::Key_A}, paceOf(state));
}

// Backspace, a paste of 1 KiB, and a key taken back with Undo, in the middle of a line of the
// first argument's KiB.
void BM_EditsInLongLine(benchmark::State& state)
{
    const QString line = htmlLine(state.range(0) * 1024);
    QGuiApplication::clipboard()->setText(htmlLine(1024));
    const QKeyCombination undo(Qt::ControlModifier, Qt::Key_Z);
    const std::vector<std::vector<QKeyCombination>> keys = {
        {Qt::Key_Backspace}, {QKeyCombination(Qt::ControlModifier, Qt::Key_V)}, {Qt::Key_A, undo}};
    pressing(state, line, line.size() / 2, keys[size_t(state.range(1))], paceOf(state));
}

// The cursor moved by Right and by Up in a 4 KiB page (50 lines), from its middle (on the
// bottom row of the box: Up scrolls nothing for a screen).
void BM_ArrowInPage(benchmark::State& state)
{
    const QString page = htmlLines(4 * 1024);
    const Qt::Key key = state.range(0) == 0 ? Qt::Key_Right : Qt::Key_Up;
    pressing(state, page, page.size() / 2, {key}, state.range(1) == 1 ? Pace::Typist : Pace::Burst);
}

// Shift+Down with the selection's other end at the start of a 1 MiB line far above, the
// cursor among lines that each wrap into two rows or three: more of them on screen than the
// box keeps the rows of.
void BM_SelectionFromLongLine(benchmark::State& state)
{
    const QString text = htmlLine(kMiB) + '\n' + (htmlLine(150) + '\n').repeated(2000);
    pressing(state, text, text.size() / 2, {QKeyCombination(Qt::ShiftModifier, Qt::Key_Down)},
             state.range(0) == 1 ? Pace::Typist : Pace::Burst, 0);
}

// Paging down through 100 MiB of lines from the start.
void BM_PageDown(benchmark::State& state)
{
    pressing(state, htmlLines(100 * kMiB), 0, {Qt::Key_PageDown}, Pace::Typist);
}

// To the end of a 100 MiB line and back to its start.
void BM_EndAndHomeOfLongLine(benchmark::State& state)
{
    pressing(state, htmlLine(100 * kMiB), 0,
             {QKeyCombination(Qt::ControlModifier, Qt::Key_End),
              QKeyCombination(Qt::ControlModifier, Qt::Key_Home)},
             Pace::Typist);
}

// A screen reader's question about the text at the middle of a 1 MiB line (first argument
// 0) or of 100 MiB of lines (1): the character, word, sentence, row or line there (second
// argument, in that order).
void BM_ScreenReaderQuestion(benchmark::State& state)
{
    HtmlBox& box = textBox();
    setText(box, state.range(0) == 0 ? htmlLine(kMiB) : htmlLines(100 * kMiB));
    const QAccessible::TextBoundaryType units[] = {
        QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::LineBoundary, QAccessible::ParagraphBoundary};
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&box)->textInterface();
    const int middle = text->characterCount() / 2;
    int start = 0;
    int end = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            text->textAtOffset(middle, units[state.range(1)], &start, &end).size());
    }
    state.counters["units"] = end - start;
}

} // namespace

BENCHMARK(BM_ScreenReaderQuestion)
    ->ArgNames({"line0_lines1", "char0_word1_sentence2_row3_line4"})
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Encode)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)
    ->ArgNames({"MiB", "utf8"})
    ->ArgsProduct({{1, 10, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_DeclaredEncoding)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetText)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFloor)
    ->ArgNames({"MiB", "folderFlush", "utf8"})
    ->ArgsProduct({{1, 10, 64}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_Paste)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypeInLongLine)
    ->ArgNames({"KiB", "end0_start1_middle2", "typist"})
    ->ArgsProduct({{1, 1024, 10 * 1024, 100 * 1024}, {0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInLargeText)
    ->ArgNames({"KiB", "end0_start1_middle2", "typist"})
    ->ArgsProduct({{4, 10 * 1024, 100 * 1024}, {0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInScriptLine)
    ->ArgNames({"KiB", "arabic0_thai1_mixed2", "typist"})
    ->ArgsProduct({{1, 1024, 100 * 1024}, {0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditsInLongLine)
    ->ArgNames({"KiB", "backspace0_paste1_typeAndUndo2", "typist"})
    ->ArgsProduct({{1, 100 * 1024}, {0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Iterations(16)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrowInPage)
    ->ArgNames({"right0_up1", "typist"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionFromLongLine)
    ->ArgNames({"typist"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDown)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndAndHomeOfLongLine)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
