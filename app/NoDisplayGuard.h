#pragma once

#include <QtGlobal>

namespace orvak {

// Held while the application object is made. When the toolkit cannot reach a display it
// ends the program with one plain line and status 2, in place of its own messages and
// abort; otherwise the messages it held back are passed on when the guard goes.
class NoDisplayGuard {
public:
    NoDisplayGuard();
    ~NoDisplayGuard();
    NoDisplayGuard(const NoDisplayGuard&) = delete;
    NoDisplayGuard& operator=(const NoDisplayGuard&) = delete;

private:
    QtMessageHandler m_previous;
};

// The line printed when no display can be reached.
extern const char* const noDisplayMessage;

} // namespace orvak
