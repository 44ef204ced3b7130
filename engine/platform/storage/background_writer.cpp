// Files replaced atomically on a thread of their own.
#include "engine/platform/storage/background_writer.h"

#include <system_error>
#include <utility>

#include "engine/platform/storage/file_io.h"

namespace eng {

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void BackgroundWriter::write(std::string path, std::string data) {
    std::unique_lock lock(mutex_);
    // the newer content of a file still waiting goes instead of it, at the end of the line
    std::erase_if(waiting_, [&](const Job& job) { return job.path == path; });
    waiting_.push_back({std::move(path), std::move(data)});
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {  // no thread to be had: the write is done here
            const Job job = std::move(waiting_.back());
            waiting_.pop_back();
            std::string error;
            if (!writeFileAtomic(job.path, job.data, &error))
                failures_.push_back({job.path, error});
            return;
        }
    }
    lock.unlock();
    wake_.notify_one();
}

void BackgroundWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) return;  // stopping, and nothing left to write
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        lock.unlock();
        std::string error;
        const bool written = writeFileAtomic(job.path, job.data, &error);
        lock.lock();
        writing_ = false;
        if (!written) failures_.push_back({job.path, std::move(error)});
        ended_.notify_all();
    }
}

void BackgroundWriter::flush() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [&] { return waiting_.empty() && !writing_; });
}

std::vector<BackgroundWriter::Failure> BackgroundWriter::takeFailures() {
    std::lock_guard lock(mutex_);
    return std::exchange(failures_, {});
}

}  // namespace eng
