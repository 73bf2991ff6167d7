// Edits at the sizes where the text store's pieces change kind, against a plain QString.
//
// The store keeps its text in pieces, and a piece's kind changes only past a size: typed
// text fills a block of the store's own (64 Ki units) and goes on in a new one; a text given
// of 64 Ki units and more is taken as it is, shared; a stretch taken out (the clipboard's
// copy, what Undo keeps) shares the pieces while the text goes on. Every edit here is placed
// over, across or beside such a piece, smaller and larger than those sizes, in the store
// alone, in the document with Undo, Redo and stretches pasted back, and as keys in the box.
#include "HtmlBox.h"
#include "TextDocument.h"
#include "TextRows.h"
#include "TextStore.h"

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QTest>
#include <cstring>

using namespace orvak;

namespace {

constexpr qsizetype kMebi = qsizetype(1) << 20;

// A text whose every unit differs from its neighbours', so that a unit out of place shows,
// with a line break every `lineLength` units (none when 0) and no other kind of line break;
// from `kinds` different characters (Latin letters alone for 500, which shape quickly).
QString patterned(qsizetype size, qsizetype lineLength = 0, char16_t seed = 0, int kinds = 50000)
{
    QString text(size, Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto unit = char16_t(u'!' + (i * 7919 + seed) % kinds);
        units[i] = lineLength > 0 && i % lineLength == lineLength - 1                  ? u'\n'
                   : unit == QChar::LineSeparator || unit == QChar::ParagraphSeparator ? u'x'
                                                                                       : unit;
    }
    return text;
}

// The first `size` units of one patterned text from `offset` on, copied: made once, as
// every row needs one of millions of units.
QString slice(qsizetype offset, qsizetype size)
{
    static const QString text = patterned(18 * kMebi);
    return text.sliced(offset, size);
}

// Where the store's text first differs from `plain`, or -1 where it does not.
qsizetype firstDifference(const TextStore& store, const QString& plain)
{
    if (store.size() != plain.size())
        return std::min(store.size(), plain.size());
    qsizetype at = 0;
    for (const QStringView part : store.spans(0, store.size())) {
        if (part.isEmpty()) // may have no data at all
            continue;
        if (std::memcmp(part.utf16(), plain.utf16() + at, size_t(part.size()) * 2) != 0) {
            qsizetype unit = at;
            while (store.at(unit) == plain.at(unit))
                ++unit;
            return unit;
        }
        at += part.size();
    }
    for (qsizetype unit = 0; unit < plain.size(); unit += 4099) {
        if (store.at(unit) != plain.at(unit))
            return unit;
    }
    return -1;
}

#define COMPARE_TEXT(store, plain)                                                                 \
    do {                                                                                           \
        const qsizetype differs = firstDifference(store, plain);                                   \
        QVERIFY2(differs < 0, qPrintable(QStringLiteral("wrong from unit %1 of %2 (has %3)")       \
                                             .arg(differs)                                         \
                                             .arg((plain).size())                                  \
                                             .arg((store).size())));                               \
    } while (false)

// The piece under test, 64 units typed at `kAt`: into a text copied into the store's blocks,
// across the end of the block it was typed into, into a text taken as it is, or while a
// slice around it is held (as the clipboard holds a copy).
enum class Apart { Typed, TypedAcrossABlock, TakenText, HeldSlice };
constexpr qsizetype kAt = kMebi + 12345;
constexpr qsizetype kPiece = 64;

// Places an edit of `extent` units takes beside and around the piece [kAt, kAt + kPiece).
enum class Over { Inside, AcrossStart, AcrossEnd, JustBefore, JustAfter, Around, All, Far };

std::pair<qsizetype, qsizetype> range(Over over, qsizetype extent, qsizetype size)
{
    const qsizetype end = kAt + kPiece;
    switch (over) {
    case Over::Inside:
        return {kAt + 10, kAt + kPiece - 10};
    case Over::AcrossStart:
        return {kAt - extent, kAt + 10};
    case Over::AcrossEnd:
        return {end - 10, end + extent};
    case Over::JustBefore:
        return {kAt - extent, kAt};
    case Over::JustAfter:
        return {end, end + extent};
    case Over::Around:
        return {kAt - extent, end + extent};
    case Over::All:
        return {0, size};
    case Over::Far:
        return {size - extent - 7, size - 7};
    }
    return {};
}

} // namespace

class BigEditsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void storeEditsAroundTypedPieces_data();
    void storeEditsAroundTypedPieces() { storeEditsAroundAPiece(); }
    void storeEditsOverTakenTexts_data();
    void storeEditsOverTakenTexts() { storeEditsAroundAPiece(); }
    void documentMatchesAPlainModel_data();
    void documentMatchesAPlainModel();
    void keysOverPiecesApart_data();
    void keysOverPiecesApart();

private:
    // The rows for these pieces kept apart, and one row's edit (in two parts, each a test of
    // its own, as they take long under the sanitizers and Wine).
    static void addStoreRows(std::initializer_list<std::pair<const char*, Apart>> aparts);
    void storeEditsAroundAPiece();
};

void BigEditsTest::storeEditsAroundTypedPieces_data()
{
    addStoreRows({{"typed", Apart::Typed}, {"typed across a block", Apart::TypedAcrossABlock}});
}

void BigEditsTest::storeEditsOverTakenTexts_data()
{
    addStoreRows({{"taken text", Apart::TakenText}, {"held slice", Apart::HeldSlice}});
}

void BigEditsTest::addStoreRows(std::initializer_list<std::pair<const char*, Apart>> aparts)
{
    QTest::addColumn<Apart>("apart");
    QTest::addColumn<Over>("over");
    QTest::addColumn<qsizetype>("extent");
    QTest::addColumn<qsizetype>("inserted");
    const std::pair<const char*, Over> overs[] = {{"inside", Over::Inside},
                                                  {"across its start", Over::AcrossStart},
                                                  {"across its end", Over::AcrossEnd},
                                                  {"just before", Over::JustBefore},
                                                  {"just after", Over::JustAfter},
                                                  {"around", Over::Around},
                                                  {"all", Over::All},
                                                  {"far", Over::Far}};
    // Removed beside the piece and inserted: a few units, a block's worth less one, one and
    // one more (the last copied into a block of its own, or taken as it is), a mebi-unit.
    const qsizetype block = TextStore::kBlock;
    const std::tuple<const char*, qsizetype, qsizetype> sizes[] = {
        {"small", 5, 3},
        {"removing a mebi-unit", kMebi, 3},
        {"inserting a block less one", 5, block - 1},
        {"inserting a block", 5, block},
        {"inserting a block and one", 5, block + 1},
        {"both a mebi-unit", kMebi, kMebi}};
    for (const auto& [apartName, apart] : aparts) {
        for (const auto& [overName, over] : overs) {
            for (const auto& [sizeName, extent, inserted] : sizes) {
                if ((over == Over::Inside || over == Over::All) && extent > 5)
                    continue; // the same edit as the small one
                QTest::addRow("%s, %s, %s", apartName, overName, sizeName)
                    << apart << over << extent << inserted;
            }
        }
    }
}

void BigEditsTest::storeEditsAroundAPiece()
{
    QFETCH(Apart, apart);
    QFETCH(Over, over);
    QFETCH(qsizetype, extent);
    QFETCH(qsizetype, inserted);

    const QString text = slice(0, 3 * kMebi);
    QString plain; // shares nothing with the store, and has room for every edit
    plain.reserve(text.size() + 3 * kMebi);
    plain.append(text);
    TextStore store;
    if (apart == Apart::TakenText)
        store.replace(0, 0, text);
    else
        store.replace(0, 0, QStringView(text));
    if (apart == Apart::TypedAcrossABlock) {
        // Typed first elsewhere until the block has half the piece's room left.
        const QString filler(TextStore::kBlock - kPiece / 2, u'f');
        store.replace(10, 0, QStringView(filler));
        plain.insert(10, filler);
        store.replace(10, filler.size(), u"");
        plain.remove(10, filler.size());
    }
    const QString typed = patterned(kPiece, 0, 7);
    for (qsizetype i = 0; i < kPiece; ++i)
        store.replace(kAt + i, 0, typed.sliced(i, 1));
    plain.insert(kAt, typed);
    COMPARE_TEXT(store, plain);
    const TextSlice held = store.slice(kAt - kMebi / 2, kMebi + kPiece);
    const QString heldThen = plain.mid(kAt - kMebi / 2, kMebi + kPiece);

    const auto [from, to] = range(over, extent, plain.size());
    const QString insertedText = slice(kMebi - 3, inserted);
    if (apart == Apart::HeldSlice)
        store.replace(from, to - from, insertedText);
    else
        store.replace(from, to - from, QStringView(insertedText));
    plain.replace(from, to - from, insertedText);
    COMPARE_TEXT(store, plain);

    // Typing goes on where the edit was; the slice held reads as the text did, and put back
    // in (as Undo does), it is that text again.
    const qsizetype place = from + inserted;
    store.replace(place, 0, u"typed");
    plain.insert(place, QStringLiteral("typed"));
    COMPARE_TEXT(store, plain);
    QVERIFY(held.toString() == heldThen);
    store.replace(place, 5, held);
    plain.replace(place, 5, heldThen);
    COMPARE_TEXT(store, plain);
}

void BigEditsTest::documentMatchesAPlainModel_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("takenWhole");
    for (quint32 seed = 1; seed <= 6; ++seed)
        QTest::addRow("seed %u, copied in", seed) << seed << false;
    for (quint32 seed = 7; seed <= 8; ++seed)
        QTest::addRow("seed %u, taken whole", seed) << seed << true;
}

void BigEditsTest::documentMatchesAPlainModel()
{
    // Random edits of the document against a plain string with a plain Undo history: each
    // edit near the last one (over it, across or beside it) or far away, removing and
    // inserting from a unit to past every limit and all of the text, or pasting a stretch
    // taken out earlier (as the clipboard keeps it), with Undo, Redo and the idle steps that
    // ready the rows between them.
    QFETCH(quint32, seed);
    QFETCH(bool, takenWhole);
    QRandomGenerator random(seed);
    TextDocument document;
    TextRows rows(document.lines()); // rows without a font: a row a line, followed edit by edit
    QString plain = patterned(takenWhole ? 9 * kMebi : 3 * kMebi, 80);
    document.setText(plain, TextDocument::OldText::Dropped);
    plain = QString(plain.constData(), plain.size());

    struct Step {
        qsizetype position;
        QString removed;
        QString inserted;
    };
    std::vector<Step> undo;
    std::vector<Step> redo;
    qsizetype place = random.bounded(int(plain.size()));
    // Undo (back) or Redo in the plain model: the step goes from one list to the other.
    const auto walk = [&](std::vector<Step>& from, std::vector<Step>& to, bool back) {
        Step step = std::move(from.back());
        from.pop_back();
        const QString& now = back ? step.removed : step.inserted;
        plain.replace(step.position, (back ? step.inserted : step.removed).size(), now);
        place = step.position + now.size();
        to.push_back(std::move(step));
    };
    qsizetype lastLength = 0; // of the last edit's inserted text
    TextLines::Excerpt copied;
    QString copiedText;
    const auto sized = [&]() -> qsizetype {
        switch (random.bounded(6)) {
        case 0:
            return 0;
        case 1:
        case 2:
            return random.bounded(1, 40);
        case 3:
            return kMebi - random.bounded(1, 100);
        case 4:
            return kMebi + random.bounded(1, 100);
        default:
            return random.bounded(int(kMebi / 2), int(2 * kMebi));
        }
    };
    for (int round = 0; round < 150; ++round) {
        const int kind = int(random.bounded(100));
        if (kind < 12) {
            place = random.bounded(int(plain.size() + 1)); // a jump
            continue;
        }
        if (kind < 17) {
            rows.prepareEditAt(place);
        } else if (kind < 22) {
            // Copied: a stretch of the text as it is now, pasted later.
            const qsizetype from = random.bounded(int(plain.size() + 1));
            const qsizetype length = std::min(plain.size() - from, sized());
            copied = document.excerpt(from, length);
            copiedText = plain.mid(from, length);
        } else if (kind < 34 && !undo.empty()) {
            document.undo();
            walk(undo, redo, true);
        } else if (kind < 42 && !redo.empty()) {
            document.redo();
            walk(redo, undo, false);
        } else {
            // Over the last edit's text, across one of its ends, beside it, around it, all.
            const qsizetype start = std::max<qsizetype>(0, place - lastLength);
            const qsizetype before = sized();
            const qsizetype after = sized();
            qsizetype from = start;
            qsizetype to = place;
            switch (random.bounded(7)) {
            case 0:
                from = start + (place - start) / 3;
                to = place - (place - start) / 3;
                break;
            case 1:
                from = start - before;
                to = start + (place - start) / 2;
                break;
            case 2:
                from = start + (place - start) / 2;
                to = place + after;
                break;
            case 3:
                from = start - before;
                to = start;
                break;
            case 4:
                from = place;
                to = place + after;
                break;
            case 5:
                from = start - before;
                to = place + after;
                break;
            default:
                from = 0;
                to = plain.size();
                break;
            }
            from = std::clamp<qsizetype>(from, 0, plain.size());
            to = std::clamp<qsizetype>(to, from, plain.size());
            const qsizetype length = random.bounded(4) == 0 ? sized() : random.bounded(1, 4);
            const bool paste = random.bounded(4) == 0;
            QString inserted =
                paste ? copiedText : patterned(length, random.bounded(2) ? 0 : 50, char16_t(round));
            if (!paste && length > 0 && random.bounded(2) == 0)
                inserted[0] = u'\n';
            Step step{from, plain.mid(from, to - from), inserted};
            if (paste)
                document.replace(from, to - from, copied, TextDocument::UndoAs::OwnStep);
            else
                document.replace(from, to - from, inserted, TextDocument::UndoAs::OwnStep);
            if (to > from || !inserted.isEmpty()) {
                plain.replace(from, to - from, inserted);
                undo.push_back(std::move(step));
                redo.clear();
            }
            place = from + inserted.size();
            lastLength = inserted.size();
        }
        place = std::min(place, plain.size());
        COMPARE_TEXT(document.text(), plain);
        // The line index follows: the line at the place starts after the last '\n' before it.
        const int line = document.lines().lineOf(place);
        QCOMPARE(document.lines().lineStart(line),
                 place == 0 ? 0 : plain.lastIndexOf(u'\n', place - 1) + 1);
        if (round % 10 == 9)
            QCOMPARE(document.lines().lineCount(), plain.count(u'\n') + 1);
    }
    rows.prepareEditAt(place);
    COMPARE_TEXT(document.text(), plain);
    while (document.canUndo()) {
        document.undo();
        walk(undo, redo, true);
    }
    QVERIFY(undo.empty());
    COMPARE_TEXT(document.text(), plain);
}

void BigEditsTest::keysOverPiecesApart_data()
{
    QTest::addColumn<QString>("keys");
    // Each on a text of 3 Mi units in one line, set and then typed at its end, or on 40,000
    // lines: "at:N" puts the cursor N units from the end (a click), "to:N" selects to there
    // (a shift-click), "paste:N" puts N units on the clipboard, "resize:W" makes the box W
    // pixels wide. Keys follow one another without a pause, as from a macro tool.
    QTest::newRow("a key far back, then a large selection around it deleted")
        << QStringLiteral("line;at:1258291;type:k;at:1782579;to:629145;Delete");
    QTest::newRow("a key at the start, then all replaced by a paste")
        << QStringLiteral("line;paste:1572864;Ctrl+Home;type:k;Ctrl+A;Ctrl+V");
    QTest::newRow("Delete at the start, then all replaced by a paste")
        << QStringLiteral("line;paste:1572864;Ctrl+Home;Delete;Ctrl+A;Ctrl+V");
    QTest::newRow("lines: a key at the end, then all replaced by a paste")
        << QStringLiteral("lines;paste:1572864;Ctrl+End;type:x;Ctrl+A;Ctrl+V");
    QTest::newRow("a key at the start, all typed over, undone, redone")
        << QStringLiteral("line;Ctrl+Home;type:k;Ctrl+A;type:y;Ctrl+Z;Ctrl+Z;Ctrl+Shift+Z;Delete");
    QTest::newRow("lines: all deleted, the box narrowed, undone")
        << QStringLiteral("lines;Ctrl+A;Delete;resize:300;Ctrl+Z;Ctrl+End;type:z");
    QTest::newRow("all deleted, the box widened, undone")
        << QStringLiteral("line;Ctrl+A;Delete;resize:900;Ctrl+Z");
    QTest::newRow("all copied, typed over at once, pasted back")
        << QStringLiteral("line;Ctrl+A;Ctrl+C;type:x;Ctrl+V;Ctrl+Z;Ctrl+Z");
    QTest::newRow("a part copied, deleted at once, pasted at the end")
        << QStringLiteral("lines;at:2500000;to:1000000;Ctrl+C;Delete;Ctrl+End;Ctrl+V");
    QTest::newRow("a part cut, typed at once, pasted at the start")
        << QStringLiteral("line;at:2500000;to:1000000;Ctrl+X;type:y;Ctrl+Home;Ctrl+V");
    QTest::newRow("all pasted over, undone, the box narrowed, redone")
        << QStringLiteral("line;paste:1572864;Ctrl+A;Ctrl+V;Ctrl+Z;resize:400;Ctrl+Shift+Z");
    // What the box copied is pasted as its pieces, whatever was done to the text since.
    QTest::newRow("all copied, pasted at the end, undone, redone, typed")
        << QStringLiteral("line;Ctrl+A;Ctrl+C;Ctrl+End;Ctrl+V;Ctrl+Z;Ctrl+Shift+Z;type:t");
    QTest::newRow("lines: all copied, pasted at the end twice, undone, redone")
        << QStringLiteral("lines;Ctrl+A;Ctrl+C;Ctrl+End;Ctrl+V;Ctrl+V;Ctrl+Z;Ctrl+Z;Ctrl+Shift+Z");
    QTest::newRow("lines: a part copied, typed over, pasted at the start, undone")
        << QStringLiteral("lines;at:2000000;to:1500000;Ctrl+C;type:q;Ctrl+Home;Ctrl+V;Ctrl+Z");
    QTest::newRow("a part cut, a new text set, pasted into it")
        << QStringLiteral("line;at:100;to:2000000;Ctrl+X;lines;Ctrl+V;Ctrl+Z;Ctrl+Shift+Z");
}

void BigEditsTest::keysOverPiecesApart()
{
    QFETCH(QString, keys);
    HtmlBox box;
    box.resize(600, 400);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // The same edits on a plain string: what each key does to the text, and Undo's record.
    QString plain;
    qsizetype cursor = 0;
    qsizetype anchor = 0;
    std::vector<QString> states;
    std::vector<QString> undone;
    QString clipboard;
    const auto replaceSelection = [&](const QString& text) {
        states.push_back(plain);
        undone.clear();
        const qsizetype start = std::min(cursor, anchor);
        plain.replace(start, std::abs(cursor - anchor), text);
        cursor = anchor = start + text.size();
    };
    for (const QString& key : keys.split(u';')) {
        if (key == u"line" || key == u"lines") {
            plain = patterned(3 * kMebi, key == u"lines" ? 80 : 0, 0, 500);
            box.setPlainText(plain);
            plain = QString(plain.constData(), plain.size());
            QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(&box, QStringLiteral("e"));
            plain.append(u'e');
            cursor = anchor = plain.size();
            states.clear();
        } else if (key.startsWith(u"at:") || key.startsWith(u"to:")) {
            cursor = plain.size() - key.mid(3).toLongLong();
            if (key.startsWith(u"at:"))
                anchor = cursor;
            box.setCursorPosition(cursor, key.startsWith(u"to:"));
        } else if (key.startsWith(u"resize:")) {
            box.resize(key.mid(7).toInt(), box.height());
            QTRY_VERIFY(!box.hasIdleWork());
        } else if (key.startsWith(u"paste:")) {
            clipboard = patterned(key.mid(6).toLongLong(), 0, 5, 500);
            QGuiApplication::clipboard()->setText(clipboard);
        } else if (key.startsWith(u"type:")) {
            QTest::keyClicks(&box, key.mid(5));
            replaceSelection(key.mid(5));
        } else {
            const QKeyCombination combination = QKeySequence::fromString(key)[0];
            QTest::keyClick(&box, combination.key(), combination.keyboardModifiers());
            if (key == u"Ctrl+Home") {
                cursor = anchor = 0;
            } else if (key == u"Ctrl+End") {
                cursor = anchor = plain.size();
            } else if (key == u"Ctrl+A") {
                anchor = 0;
                cursor = plain.size();
            } else if (key == u"Ctrl+V") {
                replaceSelection(clipboard);
            } else if (key == u"Ctrl+C" || key == u"Ctrl+X") {
                clipboard = plain.mid(std::min(cursor, anchor), std::abs(cursor - anchor));
                if (key == u"Ctrl+X")
                    replaceSelection(QString());
            } else if (key == u"Delete") {
                if (cursor == anchor)
                    ++cursor;
                replaceSelection(QString());
            } else if (key == u"Ctrl+Z" || key == u"Ctrl+Shift+Z") {
                // Where Undo and Redo leave the cursor is another test's.
                auto& from = key == u"Ctrl+Z" ? states : undone;
                auto& to = key == u"Ctrl+Z" ? undone : states;
                to.push_back(plain);
                plain = from.back();
                from.pop_back();
                cursor = box.cursorPosition();
                anchor = box.anchorPosition();
            }
        }
        COMPARE_TEXT(box.document().text(), plain);
    }
    // And once the box has done its idle work, with the rows a box given that text has.
    QTRY_VERIFY_WITH_TIMEOUT(!box.hasIdleWork(), 20000);
    COMPARE_TEXT(box.document().text(), plain);
    HtmlBox fresh;
    fresh.resize(box.size());
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    fresh.setPlainText(plain);
    QTRY_VERIFY_WITH_TIMEOUT(!fresh.hasIdleWork(), 20000);
    QCOMPARE(box.rowCount(), fresh.rowCount());
}

QTEST_MAIN(BigEditsTest)
#include "tst_big_edits.moc"
