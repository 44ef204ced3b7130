// Files replaced atomically on a thread of their own, so that the frame never waits for a disk.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace eng {

// Writes files with writeFileAtomic on one thread of its own, in the order they were asked
// for. A write still waiting is replaced by a newer one of the same file, which takes its
// place in the order, so a file only ever moves forward. `flush` waits until everything asked
// so far is on disk; the destructor writes what is waiting, then ends the thread.
class BackgroundWriter {
  public:
    // A write that failed: the file and why.
    struct Failure {
        std::string path;
        std::string error;
    };

    BackgroundWriter() = default;
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Queues the write and returns at once.
    void write(std::string path, std::string data);
    // Waits until every write asked for so far has ended.
    void flush();
    // The writes that failed since the last call, oldest first.
    std::vector<Failure> takeFailures();

  private:
    struct Job {
        std::string path;
        std::string data;
    };
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_, ended_;
    std::deque<Job> waiting_;
    std::vector<Failure> failures_;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace eng
