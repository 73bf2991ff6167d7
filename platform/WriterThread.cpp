// Buffers written to a file on a thread of their own, two taking turns.
#include "WriterThread.h"

#include <system_error>

namespace orvak {

WriterThread::WriterThread(ReplacingFile& file) : m_file(file)
{
    // The thread starts in the constructor's body, once every member run() uses exists.
    try {
        m_thread = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // Written in the caller's thread instead.
    }
}

WriterThread::~WriterThread()
{
    finish();
}

void WriterThread::run()
{
    // Filling and writing both start at buffer 0 and flip with ^= 1, so buffers are written in the
    // order handed over: 0, 1, 0, 1.
    for (int next = 0;; next ^= 1) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_handed[next] || m_finishing; });
        // Finishing ends the loop only if this buffer was not handed over; one still waiting is
        // written first.
        if (!m_handed[next])
            return;
        // Unlocked, so that the other buffer can be handed over meanwhile; m_handed[next] stays
        // true until the write ends, which keeps buffer() from giving this one out.
        lock.unlock();
        const bool written = m_file.write(m_buffers[next]);
        lock.lock();
        m_handed[next] = false;
        m_failed = m_failed || !written;
        m_changed.notify_all();
        if (!written)
            return;
    }
}

QByteArray& WriterThread::buffer()
{
    std::unique_lock lock(m_mutex);
    // After a failure the thread takes no more buffers, so waiting for this one could last
    // forever.
    m_changed.wait(lock, [&] { return !m_handed[m_filling] || m_failed; });
    return m_buffers[m_filling];
}

bool WriterThread::hand()
{
    if (!m_thread.joinable()) {
        m_failed = m_failed || !m_file.write(m_buffers[m_filling]);
        return !m_failed;
    }
    const std::lock_guard lock(m_mutex);
    if (m_failed)
        return false;
    m_handed[m_filling] = true;
    m_filling ^= 1;
    m_changed.notify_all();
    return true;
}

bool WriterThread::finish()
{
    if (m_thread.joinable()) {
        {
            // The lock must be released before join(), as run() needs it to end.
            const std::lock_guard lock(m_mutex);
            m_finishing = true;
            m_changed.notify_all();
        }
        m_thread.join();
    }
    return !m_failed;
}

} // namespace orvak
