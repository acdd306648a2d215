/*
 * Runs posted jobs on one worker thread that the constructor starts. Post appends each job to a
 * shared queue and counts it under the mutex. Run takes the whole queue at once, runs it unlocked
 * followed by afterBatch, then adds the batch to the finished count and wakes waiters. Wait and
 * WaitFor compare finished with posted. The destructor sets the stop flag, and Run still drains
 * the queue before it returns.
 */
#include "results/WriterThread.h"

#include <exception>

namespace hokc {

WriterThread::WriterThread(Job afterBatch, ErrorHandler onError)
    : m_afterBatch(std::move(afterBatch)),
      m_onError(std::move(onError)),
      m_thread([this] { Run(); }) {}

WriterThread::~WriterThread() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void WriterThread::Post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        ++m_posted;
    }
    m_wake.notify_one();
}

// Until nothing is left: a job may post another (the sheets drawn at start, one by one).
void WriterThread::Wait() const {
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [&] { return m_finished >= m_posted; });
}

bool WriterThread::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_done.wait_for(lock, timeout, [&] { return m_finished >= m_posted; });
}

void WriterThread::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty())
            return;  // stopping, and nothing is left to do
        std::deque<Job> batch;
        batch.swap(m_jobs);
        lock.unlock();
        for (const Job& job : batch)
            RunGuarded(job);
        if (m_afterBatch)
            RunGuarded(m_afterBatch);
        lock.lock();
        // The batch is counted only after afterBatch, so a waiter returns only once the batch's
        // sync has run too.
        m_finished += batch.size();
        m_done.notify_all();
    }
}

void WriterThread::RunGuarded(const Job& job) {
    try {
        job();
    } catch (const std::exception& e) {
        if (m_onError)
            m_onError(e.what());
    } catch (...) {
        if (m_onError)
            m_onError("неизвестная ошибка");
    }
}

}  // namespace hokc
