#pragma once

// Driving the text box in tests: its text written with '|' where the cursor is, keys
// pressed by name, and the font the main window gives it.
#include "HtmlBox.h"

#include <QFont>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QPalette>
#include <QStringList>
#include <QTest>

namespace orvak::testing {

// The text with '|' where the cursor is.
inline QString shown(const HtmlBox& box)
{
    QString text = box.toPlainText();
    return text.insert(box.cursorPosition(), u'|');
}

// Sets the text from the same notation.
inline void load(HtmlBox& box, const QString& withCursor)
{
    const qsizetype at = withCursor.indexOf(u'|');
    QString text = withCursor;
    text.remove(at, 1);
    box.setPlainText(text);
    box.setCursorPosition(at);
}

// "Shift+Left" presses that key; "type:abc" types the text.
inline void press(QWidget* widget, const QString& keys)
{
    if (keys.startsWith(QLatin1String("type:"))) {
        QTest::keyClicks(widget, keys.mid(5));
        return;
    }
    const QKeyCombination key = QKeySequence::fromString(keys)[0];
    QTest::keyClick(widget, key.key(), key.keyboardModifiers());
}

// The input method composes `text`, its cursor at `cursor`, underlined.
inline void compose(HtmlBox& box, const QString& text, int cursor)
{
    QTextCharFormat underlined;
    underlined.setFontUnderline(true);
    QInputMethodEvent event(text, {{QInputMethodEvent::TextFormat, 0, int(text.size()), underlined},
                                   {QInputMethodEvent::Cursor, cursor, 1, QVariant()}});
    QCoreApplication::sendEvent(&box, &event);
}

// The text, with '|' for the cursor, after these keys pressed on `before`.
inline QString afterKeys(HtmlBox& box, const QString& before, const QStringList& keys)
{
    load(box, before);
    for (const QString& key : keys)
        press(&box, key);
    return shown(box);
}

inline QFont boxFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

// The main window's colours for the box: yellow on black.
inline QPalette boxColours(QPalette palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, QColor(0, 0, 0));
        palette.setColor(group, QPalette::Text, QColor(255, 255, 0));
    }
    return palette;
}

// A text box of the main window's size, font and colours, shown and focused.
inline std::unique_ptr<HtmlBox> shownBox()
{
    auto box = std::make_unique<HtmlBox>();
    box->resize(529, 409);
    box->setFont(boxFont());
    box->setPalette(boxColours(box->palette()));
    box->show();
    if (!QTest::qWaitForWindowExposed(box.get()))
        return nullptr;
    box->setFocus();
    return box;
}

// The same, its window the active one, as a desktop session makes it for the user.
inline std::unique_ptr<HtmlBox> activeBox()
{
    auto box = shownBox();
    if (!box)
        return box;
    box->activateWindow();
    if (!QTest::qWaitForWindowActive(box.get()))
        return nullptr;
    return box;
}

} // namespace orvak::testing
