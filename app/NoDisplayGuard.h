#pragma once

#include <QtGlobal>

namespace orvak {

// Held while the application object is made. When the toolkit cannot reach a display it
// ends the program with status 2 and one plain line, followed by the toolkit's reasons
// (indented) in place of its messages and abort; otherwise the messages it held back are
// passed on when the guard goes.
class NoDisplayGuard {
public:
    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

private:
    QtMessageHandler m_previous;
};

// The line printed when no display can be reached; and the one added on a Wayland desktop
// when Qt's Wayland platform is not installed.
extern const char* const noDisplayMessage;
extern const char* const noWaylandMessage;

} // namespace orvak
