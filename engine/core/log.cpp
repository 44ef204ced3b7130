#include "engine/core/log.h"

#include <algorithm>

namespace eng {

namespace {
constexpr size_t kMaxPending = 10000;  // a driver that never drains must not grow us forever
bool echo = false;
std::FILE* file = nullptr;
LogCapture* capture = nullptr;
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
    auto& lines = pending();
    if (lines.size() >= kMaxPending) lines.erase(lines.begin(), lines.begin() + kMaxPending / 2);
    lines.push_back({level, std::string(message)});
    if (capture) capture->lines_.push_back({level, std::string(message)});
    if (echo) std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(message.size()), message.data());
    if (file) {
        std::fprintf(file, "[%s] %.*s\n", levelName(level), int(message.size()), message.data());
        std::fflush(file);
    }
}

std::vector<LogLine> Log::drain() {
    std::vector<LogLine> out;
    out.swap(pending());
    return out;
}

void Log::setEcho(bool toStderr) { echo = toStderr; }

bool Log::setFile(const std::string& path) {
    if (file) std::fclose(file);
    file = nullptr;
    if (path.empty()) return true;
    file = std::fopen(path.c_str(), "a");
    return file != nullptr;
}

LogCapture::LogCapture() : previous_(capture) { capture = this; }
LogCapture::~LogCapture() { capture = previous_; }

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
