// The platform's standard key bindings, looked up once per key combination.
#include "KeyBindings.h"

#include <QKeyEvent>

namespace orvak {

// Answers from a table filled on demand: the first press of a combination is compared with the
// bindings of each standard key, later ones only look it up. The reference returned holds until
// forget().
const KeyBindings::Matches& KeyBindings::of(const QKeyEvent& event)
{
    // Keypad and group-switch bits are dropped, so such presses share one entry.
    const int combination =
        event.keyCombination().toCombined() & ~int(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    auto found = m_known.find(combination);
    if (found == m_known.end()) {
        Matches matching;
        for (int key = 1; key < kStandardKeys; ++key) {
            matching[size_t(key)] = QKeySequence::keyBindings(QKeySequence::StandardKey(key))
                                        .contains(QKeySequence(combination));
        }
        found = m_known.emplace(combination, matching).first;
    }
    return found->second;
}

} // namespace orvak
