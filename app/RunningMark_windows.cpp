// The named mutexes the setup and the uninstaller look for while the program runs.
#include "RunningMark.h"

#include <windows.h>

namespace orvak {

RunningMark::RunningMark()
{
    // Held, never waited for: only whether a mutex of that name exists is asked. Where one
    // cannot be made (another user's, in the global namespace) that user's copy holds it.
    m_handles[0] = ::CreateMutexW(nullptr, FALSE, L"" ORVAK_RUNNING_MUTEX);
    m_handles[1] = ::CreateMutexW(nullptr, FALSE, L"Global\\" ORVAK_RUNNING_MUTEX);
}

RunningMark::~RunningMark()
{
    for (void* handle : m_handles) {
        if (handle)
            ::CloseHandle(handle);
    }
}

} // namespace orvak
