// The program's one log: kept for the driver, echoed to stderr, appended to a bounded file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Info, Warning, Error };

const char* levelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string message;
};

// The one log of the program, safe to write from any thread. Lines are kept in memory until someone drains them (the script
// driver's `log` command), and may also be echoed to standard error and appended to a file.
class Log {
public:
    static void info(std::string_view message) { write(LogLevel::Info, message); }
    static void warning(std::string_view message) { write(LogLevel::Warning, message); }
    static void error(std::string_view message) { write(LogLevel::Error, message); }
    static void write(LogLevel level, std::string_view message);

    // Lines written since the last call.
    static std::vector<LogLine> drain();

    static void setEcho(bool toStderr);
    // Appends every line to this file from now on; an empty path stops it. A symbolic link
    // at the path is not followed (false). When the file reaches `maxBytes` it is renamed to
    // "<path>.1" (replacing an older one) and a new file begins, so the log never grows
    // beyond twice that.
    static constexpr long kDefaultMaxBytes = 1 << 20;
    static bool setFile(const std::string& path, long maxBytes = kDefaultMaxBytes);

private:
    friend class LogCapture;
    static std::vector<LogLine>& pending();
};

// Records every line written while it lives; for tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return lines_; }
    bool contains(LogLevel level, std::string_view fragment) const;
    int count(LogLevel level) const;
    void clear() { lines_.clear(); }

private:
    friend class Log;
    std::vector<LogLine> lines_;
    LogCapture* previous_;
};

}  // namespace eng
