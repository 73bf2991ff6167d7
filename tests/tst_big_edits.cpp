// Edits at the sizes where the text store keeps pieces apart, against a plain QString.
//
// The store keeps three things apart from its buffer, each only past a size: a side piece
// (an edit more than a mebi-unit from the gap, joined by later edits up to a mebi-unit), a
// text taken whole (8 Mi units and more replacing all, read in place while it is copied in)
// with the edits made meanwhile (up to a mebi-unit), and the gap itself. Every edit here is
// placed over, across or beside such a piece, smaller and larger than its limits, in the store
// alone, in the document with Undo, Redo and idle steps between, and as keys in the box.
#include "HtmlBox.h"
#include "TextDocument.h"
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
QString patterned(qsizetype size, qsizetype lineLength = 0, char16_t seed = 0,
                  int kinds = 50000)
{
    QString text(size, Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    for (qsizetype i = 0; i < size; ++i) {
        const auto unit = char16_t(u'!' + (i * 7919 + seed) % kinds);
        units[i] = lineLength > 0 && i % lineLength == lineLength - 1 ? u'\n'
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

#define COMPARE_TEXT(store, plain)                                                          \
    do {                                                                                    \
        const qsizetype differs = firstDifference(store, plain);                            \
        QVERIFY2(differs < 0, qPrintable(QStringLiteral("wrong from unit %1 of %2 (has %3)") \
                                             .arg(differs)                                  \
                                             .arg((plain).size())                           \
                                             .arg((store).size())));                        \
    } while (false)

// What lies apart before the edit under test: a side piece of 64 units typed at `kAt`, or
// the same typed into a text taken whole, while it is copied in or brought in, as the edits
// apart or, after a key far from there, as a side piece over it.
enum class Apart { SidePiece, TakenCopying, TakenBringingIn, SideOverTaken, SideAfterTaken };
constexpr qsizetype kAt = kMebi + 12345;
constexpr qsizetype kPiece = 64;

// Where the key before the piece went, in a text taken whole: far after the piece, or far
// before it. Its edits are then the edits apart, and the piece a side piece over them.
qsizetype farKey(Apart apart)
{
    return apart == Apart::SideAfterTaken ? 5 : 6 * kMebi + 5;
}

// Places an edit of `extent` units takes beside and around the piece [kAt, kAt + kPiece), or
// right after the key before it (at `far`, three units long).
enum class Over { Inside, AcrossStart, AcrossEnd, JustBefore, JustAfter, Around, All, Far, AtFarKey };

std::pair<qsizetype, qsizetype> range(Over over, qsizetype extent, qsizetype size, qsizetype far)
{
    const qsizetype end = kAt + kPiece;
    switch (over) {
    case Over::AtFarKey:
        return {far + 3, far + 3 + extent};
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
    void storeEditsAroundSidePieces_data();
    void storeEditsAroundSidePieces() { storeEditsAroundAPiece(); }
    void storeEditsOverATakenText_data();
    void storeEditsOverATakenText() { storeEditsAroundAPiece(); }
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

void BigEditsTest::storeEditsAroundSidePieces_data()
{
    addStoreRows({{"side piece", Apart::SidePiece},
                  {"side piece before edits apart", Apart::SideOverTaken},
                  {"side piece after edits apart", Apart::SideAfterTaken}});
}

void BigEditsTest::storeEditsOverATakenText_data()
{
    addStoreRows({{"taken, copying", Apart::TakenCopying},
                  {"taken, bringing in", Apart::TakenBringingIn}});
}

void BigEditsTest::addStoreRows(std::initializer_list<std::pair<const char*, Apart>> aparts)
{
    QTest::addColumn<Apart>("apart");
    QTest::addColumn<Over>("over");
    QTest::addColumn<qsizetype>("extent");
    QTest::addColumn<qsizetype>("inserted");
    const std::pair<const char*, Over> overs[] = {
        {"inside", Over::Inside},       {"across its start", Over::AcrossStart},
        {"across its end", Over::AcrossEnd}, {"just before", Over::JustBefore},
        {"just after", Over::JustAfter}, {"around", Over::Around},
        {"all", Over::All},             {"far", Over::Far},
        {"after the key before", Over::AtFarKey}};
    // Removed beside the piece and inserted: below and past the mebi-unit that a piece may
    // hold or take, and a text large enough to be taken whole.
    const std::tuple<const char*, qsizetype, qsizetype> sizes[] = {
        {"small", 5, 3},
        {"removing a mebi-unit", kMebi - kPiece, 3},
        {"removing past a mebi-unit", kMebi + 1, 3},
        {"inserting past a mebi-unit", 5, kMebi + 1},
        {"both past a mebi-unit", kMebi + 1, kMebi + 1},
        {"inserting a text to take", 5, 8 * kMebi + 3}};
    for (const auto& [apartName, apart] : aparts) {
        for (const auto& [overName, over] : overs) {
            for (const auto& [sizeName, extent, inserted] : sizes) {
                if ((over == Over::Inside || over == Over::All) && extent > 5)
                    continue; // the same edit as the small one
                if (over == Over::AtFarKey && apart == Apart::SidePiece)
                    continue; // there was no key before
                if (inserted > 8 * kMebi && over != Over::All && over != Over::Around)
                    continue; // taken whole only when it replaces all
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

    // A side piece forms in the store's own buffer, the gap at its end far away; a text is
    // taken whole from 8 Mi units on.
    const bool taken = apart != Apart::SidePiece;
    const QString text = slice(0, taken ? 9 * kMebi : 3 * kMebi);
    QString plain; // shares nothing with the store, and has room for every edit
    plain.reserve(text.size() + 9 * kMebi);
    plain.append(text);
    TextStore store;
    if (taken)
        store.replace(0, 0, text);
    else
        store.replace(0, 0, QStringView(text));
    const QString typed = patterned(kPiece, 0, 7);
    const bool sideOverTaken = apart == Apart::SideOverTaken || apart == Apart::SideAfterTaken;
    if (sideOverTaken) {
        store.replace(farKey(apart), 0, u"far");
        plain.insert(farKey(apart), QStringLiteral("far"));
    }
    for (qsizetype i = 0; i < kPiece; ++i)
        store.replace(kAt + i, 0, typed.sliced(i, 1));
    plain.insert(kAt, typed);
    if (apart == Apart::TakenBringingIn) {
        QTest::qWait(50); // the copy is done by now
        store.moveGapToward(kAt, kMebi, 0);
        store.moveGapToward(kAt, kMebi, 0);
    }
    COMPARE_TEXT(store, plain);

    // The key before, where it is now (after the piece, the piece's units come before it).
    const qsizetype far = farKey(apart) + (farKey(apart) > kAt ? kPiece : 0);
    const auto [from, to] = range(over, extent, plain.size(), far);
    const QString insertedText = slice(kMebi - 3, inserted);
    store.replace(from, to - from, insertedText);
    plain.replace(from, to - from, insertedText);
    COMPARE_TEXT(store, plain);

    // Typing goes on where the edit was, and the store settles while idle.
    const qsizetype place = from + inserted;
    store.replace(place, 0, u"typed");
    plain.insert(place, QStringLiteral("typed"));
    COMPARE_TEXT(store, plain);
    while (store.moveGapToward(place + 5, kMebi, 0)) {
    }
    QVERIFY(store.gapIsNear(place + 5, 0));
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
    // inserting from a unit to past every limit and all of the text, with Undo, Redo and the
    // idle steps that bring the gap to the cursor between them.
    QFETCH(quint32, seed);
    QFETCH(bool, takenWhole);
    QRandomGenerator random(seed);
    TextDocument document;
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
        if (kind < 22) {
            const int steps = int(random.bounded(1, 4));
            for (int i = 0; i < steps && document.model().prepareEditAt(place); ++i) {
            }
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
            case 0: from = start + (place - start) / 3; to = place - (place - start) / 3; break;
            case 1: from = start - before; to = start + (place - start) / 2; break;
            case 2: from = start + (place - start) / 2; to = place + after; break;
            case 3: from = start - before; to = start; break;
            case 4: from = place; to = place + after; break;
            case 5: from = start - before; to = place + after; break;
            default: from = 0; to = plain.size(); break;
            }
            from = std::clamp<qsizetype>(from, 0, plain.size());
            to = std::clamp<qsizetype>(to, from, plain.size());
            const qsizetype length = random.bounded(4) == 0 ? sized() : random.bounded(1, 4);
            QString inserted = patterned(length, random.bounded(2) ? 0 : 50, char16_t(round));
            if (length > 0 && random.bounded(2) == 0)
                inserted[0] = u'\n';
            Step step{from, plain.mid(from, to - from), inserted};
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
        const int line = document.model().lineOf(place);
        QCOMPARE(document.model().lineStart(line),
                 place == 0 ? 0 : plain.lastIndexOf(u'\n', place - 1) + 1);
        if (round % 10 == 9)
            QCOMPARE(document.model().lineCount(), plain.count(u'\n') + 1);
    }
    while (document.model().prepareEditAt(place)) {
    }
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
