// Atomic writes through exclusive temporary files renamed into place; reads and folders.
#include "engine/platform/storage/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

#include "engine/core/log.h"

namespace eng {

namespace {

namespace fs = std::filesystem;

// Closes the descriptor on every early return.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closing can report a late write error (e.g. on network file systems), so it is checked.
    bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

  private:
    int fd_;
};

// Reads errno, so call it before anything that may change errno.
std::string describe(std::string_view what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

bool discard(const std::string& temp, std::string* error, std::string message) {
    ::unlink(temp.c_str());
    return fail(error, std::move(message));
}

fs::path folderOf(const std::string& path) {
    fs::path folder = fs::path(path).parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// "<file>.tmp.": temporary files of one target share it, followed by "<pid>.<serial>".
std::string temporaryPrefix(const std::string& path) {
    return fs::path(path).filename().string() + ".tmp.";
}

// Unique per process (pid) and per write within it (serial), so threads never share one.
std::string temporaryPath(const std::string& path) {
    static std::atomic<unsigned long> serial{0};
    return path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(serial++);
}

constexpr int kTemporaryAttempts = 1000;

// Created exclusively (O_EXCL, O_NOFOLLOW): never through a link planted at the name and never
// into a file someone else made there; a taken name is passed over for the next one.
int createTemporary(const std::string& path, std::string& temp) {
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        temp = temporaryPath(path);
        const int fd =
            ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The pid of the writer that made `name`, when it is one of the target's temporary files.
std::optional<pid_t> temporaryOwner(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const size_t dot = name.find('.');
    if (dot == std::string_view::npos || !allDigits(name.substr(dot + 1))) return std::nullopt;
    const std::string_view pidText = name.substr(0, dot);
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    if (ec != std::errc() || end != pidText.data() + pidText.size() || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Only files whose writer has died are stale: a live writer (another instance of the program,
// or this one on another thread) may be about to rename its file.
void removeStaleTemporaries(const fs::path& folder, const std::string& prefix) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto owner = temporaryOwner(it->path().filename().string(), prefix);
        if (owner && *owner != ::getpid() && processGone(*owner)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// Makes the rename itself durable. The new content is already in place when this fails, so it
// only warns.
void syncFolder(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid() || ::fsync(fd.get()) != 0) {
        Log::warning(describe("cannot flush folder", folder.string()));
    }
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data.remove_prefix(size_t(n));
    }
    return true;
}

}  // namespace

bool writeFileAtomic(const std::string& path, std::string_view data, std::string* error) {
    if (path.empty()) return fail(error, "cannot write a file with an empty path");
    std::string temp;
    Descriptor fd(createTemporary(path, temp));
    if (!fd.valid()) return fail(error, describe("cannot create", temp));
    if (!writeAll(fd.get(), data)) return discard(temp, error, describe("cannot write", temp));
    if (::fsync(fd.get()) != 0) return discard(temp, error, describe("cannot flush", temp));
    if (!fd.close()) return discard(temp, error, describe("cannot close", temp));
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return discard(temp, error, describe("cannot replace", path));
    }
    const fs::path folder = folderOf(path);
    syncFolder(folder);
    removeStaleTemporaries(folder, temporaryPrefix(path));
    return true;
}

std::optional<std::string> readFile(const std::string& path, std::string* error) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        fail(error, describe("cannot open", path));
        return std::nullopt;
    }
    std::string content;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(error, describe("cannot read", path));
            return std::nullopt;
        }
        if (n == 0) return content;
        content.append(buffer, size_t(n));
    }
}

bool ensureDirectory(const std::string& path, std::string* error) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (fs::is_directory(path)) return true;
    return fail(error, "cannot create folder " + path + ": " +
                           (ec ? ec.message() : std::string("a file of that name is in the way")));
}

}  // namespace eng
