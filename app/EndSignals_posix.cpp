// SIGTERM, SIGHUP and SIGINT end the program between two things it does, a save finished first.
#include "EndSignals.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace orvak {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};
int wakeUp[2] = {-1, -1}; // the handler writes to [0]; the event loop reads [1]

extern "C" void onSignal(int signal)
{
    const int saved = errno;
    const char number = char(signal);
    (void)!::write(wakeUp[0], &number, 1);
    errno = saved;
}

} // namespace

struct EndSignals::System {
    std::unique_ptr<QSocketNotifier> notifier;
};

EndSignals::EndSignals() : m_system(std::make_unique<System>())
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeUp) != 0)
        return;
    m_system->notifier = std::make_unique<QSocketNotifier>(wakeUp[1], QSocketNotifier::Read);
    connect(m_system->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char number = 0;
        if (::read(wakeUp[1], &number, 1) == 1)
            end(number);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Calls under way (a save's writes) go on after the handler.
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

EndSignals::~EndSignals()
{
    for (const int signal : kSignals)
        ::signal(signal, SIG_DFL);
    m_system->notifier.reset();
    for (int& end : wakeUp) {
        if (end >= 0)
            ::close(std::exchange(end, -1));
    }
}

void EndSignals::end(int signal)
{
    if (m_received != 0)
        return;
    m_received = signal;
    // As the quit action ends it: every window hidden (nothing more is asked), every event
    // loop left.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows)
        window->hide();
    QCoreApplication::exit(128 + signal);
}

void EndSignals::endAsReceived() const
{
    ::signal(m_received, SIG_DFL);
    ::raise(m_received);
    std::_Exit(128 + m_received);
}

} // namespace orvak
