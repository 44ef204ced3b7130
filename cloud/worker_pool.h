// A fixed number of threads that run jobs in the order they were given.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace cloud {

class WorkerPool {
  public:
    explicit WorkerPool(int threads);
    ~WorkerPool();  // runs the jobs still queued, then joins the threads
    void submit(std::function<void()> job);

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace cloud
