#pragma once

#include <QtGlobal>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

namespace orvak::test {

// Lowers the limit on the size of files this process writes, for its lifetime, so that a
// write past it fails with EFBIG, as a write to a full disk fails. Windows has no such
// limit: there it does nothing, and the tests that need it say so.
class FileSizeLimit {
public:
#ifdef Q_OS_UNIX
    static constexpr bool available = true;
    static constexpr const char* unavailableBecause = "";

    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
#else
    static constexpr bool available = false;
    static constexpr const char* unavailableBecause =
        "Windows has no limit on the size of a process's files to stand for a full disk";

    explicit FileSizeLimit(long long) {}
#endif
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
#ifdef Q_OS_UNIX
    rlimit m_saved{};
#endif
};

} // namespace orvak::test
