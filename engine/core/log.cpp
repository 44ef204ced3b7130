// Writing, draining and capturing log lines, and the log file that rotates when full.
#include "engine/core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace eng {

namespace {
constexpr size_t kMaxPending = 10000;  // a driver that never drains must not grow us forever
bool echo = false;
std::FILE* file = nullptr;
std::string filePath;
long fileBytes = 0, fileLimit = 0;
LogCapture* capture = nullptr;
// Lines may come from a worker (the leaderboard's entries) while the frame thread writes too.
std::recursive_mutex guard;

// Opens the log file for appending, never through a symbolic link; its size so far in `bytes`.
std::FILE* openAppending(const std::string& path, long& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat info {};
    bytes = ::fstat(fd, &info) == 0 ? long(info.st_size) : 0;
    std::FILE* f = ::fdopen(fd, "a");
    if (!f) ::close(fd);
    return f;
}

// A full log becomes "<path>.1" and a new one begins.
void rotateIfFull() {
    if (!file || fileBytes < fileLimit) return;
    std::fclose(file);
    std::rename(filePath.c_str(), (filePath + ".1").c_str());
    file = openAppending(filePath, fileBytes);
}
}  // namespace

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

std::vector<LogLine>& Log::pending() {
    static std::vector<LogLine> lines;
    return lines;
}

void Log::write(LogLevel level, std::string_view message) {
    std::lock_guard lock(guard);
    auto& lines = pending();
    if (lines.size() >= kMaxPending) lines.erase(lines.begin(), lines.begin() + kMaxPending / 2);
    lines.push_back({level, std::string(message)});
    if (capture) capture->lines_.push_back({level, std::string(message)});
    if (echo) std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(message.size()), message.data());
    if (file) {
        const int n = std::fprintf(file, "[%s] %.*s\n", levelName(level), int(message.size()), message.data());
        std::fflush(file);
        fileBytes += std::max(n, 0);
        rotateIfFull();
    }
}

std::vector<LogLine> Log::drain() {
    std::lock_guard lock(guard);
    std::vector<LogLine> out;
    out.swap(pending());
    return out;
}

void Log::setEcho(bool toStderr) {
    std::lock_guard lock(guard);
    echo = toStderr;
}

bool Log::setFile(const std::string& path, long maxBytes) {
    std::lock_guard lock(guard);
    if (file) std::fclose(file);
    file = nullptr;
    filePath = path;
    fileLimit = maxBytes;
    if (path.empty()) return true;
    file = openAppending(path, fileBytes);
    rotateIfFull();
    return file != nullptr;
}

LogCapture::LogCapture() {
    std::lock_guard lock(guard);
    previous_ = capture;
    capture = this;
}
LogCapture::~LogCapture() {
    std::lock_guard lock(guard);
    capture = previous_;
}

bool LogCapture::contains(LogLevel level, std::string_view fragment) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.level == level && l.message.find(fragment) != std::string::npos;
    });
}

int LogCapture::count(LogLevel level) const {
    return int(std::count_if(lines_.begin(), lines_.end(),
                             [&](const LogLine& l) { return l.level == level; }));
}

}  // namespace eng
