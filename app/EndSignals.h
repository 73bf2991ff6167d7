#pragma once

#include <QObject>
#include <memory>

namespace orvak {

// SIGTERM, SIGHUP and SIGINT (a system shutting down, a terminal closing, Ctrl+C in it) end
// the program without the quit question, as other desktop editors end. The program acts on
// the signal only between two things it does: a save under way is finished first, so the
// page is the old one or the new one, never a part. On Windows, where a desktop program gets
// no such signals, this does nothing.
class EndSignals : public QObject {
public:
    EndSignals();
    ~EndSignals() override;

    // The signal that ended the event loop, or 0.
    int received() const { return m_received; }
    // Ends the process as the signal would have, so that whoever started it sees so.
    [[noreturn]] void endAsReceived() const;

private:
    void end(int signal);

    struct System;
    std::unique_ptr<System> m_system;
    int m_received = 0;
};

} // namespace orvak
