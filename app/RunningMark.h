#pragma once

namespace orvak {

// While the program runs it holds a mark its Windows setup and uninstaller look for, so
// that they ask the user to close it instead of failing on files in use (or removing the
// uninstaller's registration while the files stay). The mark is a named mutex, in the
// session's namespace and in the global one (another user's session); its name is the one
// the setup is built with (ORVAK_RUNNING_MUTEX in the top CMakeLists.txt). Elsewhere it
// is nothing.
class RunningMark {
public:
    RunningMark();
    ~RunningMark();
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    void* m_handles[2] = {};
};

} // namespace orvak
