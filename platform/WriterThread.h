#pragma once

#include "ReplacingFile.h"

#include <QByteArray>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orvak {

// Writes buffers to a file on a thread of its own, so that the next buffer is filled while
// the last one is written: two buffers take turns. Where no thread can be started, each
// buffer is written when it is handed over.
class WriterThread {
public:
    explicit WriterThread(ReplacingFile& file);
    ~WriterThread(); // waits for the thread
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    // The buffer to fill next, once it is written.
    QByteArray& buffer();
    // Hands the buffer filled over to be written; false once a write has failed.
    bool hand();
    // Waits until all is written; false if a write failed (the file tells why).
    bool finish();

private:
    void run();

    ReplacingFile& m_file;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_buffers[2];
    bool m_handed[2] = {false, false}; // handed over, not written yet
    int m_filling = 0;
    bool m_failed = false;
    bool m_finishing = false;
    std::thread m_thread;
};

} // namespace orvak
