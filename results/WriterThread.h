#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace hokc {

// Runs jobs one after another on a thread of its own, in the order they were posted, so that a
// slow disk never holds up the thread that posts them. After each batch of jobs that were waiting
// together it runs `afterBatch` (where the journal is synced once for the whole batch). A job that
// throws is reported to `onError` and the thread goes on: the disk must never end the program.
class WriterThread {
public:
    using Job = std::function<void()>;

    using ErrorHandler = std::function<void(const std::string& what)>;

    WriterThread(Job afterBatch, ErrorHandler onError);
    ~WriterThread();  // runs every job already posted, then joins
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    void Post(Job job);
    // Returns when every job has run: those posted before the call and those they posted.
    void Wait() const;
    // The same, giving up after `timeout`; true when they have run.
    bool WaitFor(std::chrono::milliseconds timeout) const;

private:
    void Run();
    void RunGuarded(const Job& job);

    Job m_afterBatch;
    ErrorHandler m_onError;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    mutable std::condition_variable m_done;
    std::deque<Job> m_jobs;
    std::uint64_t m_posted = 0;
    std::uint64_t m_finished = 0;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace hokc
