#pragma once

#include <QKeySequence>
#include <bitset>
#include <unordered_map>

class QKeyEvent;

namespace orvak {

// Which of the platform's standard keys (QKeySequence::StandardKey) a key press is, as
// QKeyEvent::matches() answers. That builds the binding lists anew on every call, about a
// tenth of a typed character's whole time; here the answers for a key combination are found
// once, for every standard key, and kept until the bindings may have changed (another
// keyboard layout or theme).
class KeyBindings {
public:
    static constexpr int kStandardKeys = QKeySequence::Cancel + 1; // the last one
    using Matches = std::bitset<kStandardKeys>;

    // The standard keys the press is one of.
    const Matches& of(const QKeyEvent& event);
    // Forgets every answer; the next press asks the platform again.
    void forget() { m_known.clear(); }

private:
    std::unordered_map<int, Matches> m_known;
};

} // namespace orvak
