// Private files written whole through a temporary file, read with checks; secrets made once.
#include "engine/platform/identity/private_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace eng {

namespace {

// Keeps small secrets on disk and makes the random bytes for them. Both writers first put the data
// in a flushed temporary file beside the target, then give it its final name with link() or
// rename(), so a reader of that name finds whole content. Loading a secret reads first, and draws
// and stores fresh bytes when the file is missing. Between these steps an empty error beside a
// failed result is a signal: the file was missing, or its name was taken.
constexpr size_t kMaxPrivateFile = 64 * 1024;

bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Reads errno, so it has to run before any call that may change it.
std::string describe(std::string_view what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// write() may take fewer bytes than asked, so the view shrinks by what went out until it is empty.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(size_t(n));
    }
    return true;
}

// A new name is part of the folder's own data, so the folder is flushed too. Failures are ignored,
// as the file is already in place by then.
void syncFolderOf(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) folder = std::filesystem::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes `data` to a new temporary file beside `path` (mkstemp makes it 0600); its name, or
// empty on failure.
std::string writeTemporary(const std::string& path, std::string_view data, std::string* error) {
    // The same folder means the same filesystem, which link() and rename() both need.
    std::string temp = path + ".new-XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(error, describe("cannot create", temp));
        return {};
    }
    // The flush comes before the file gets its final name, so that name never stands for data
    // still waiting to be written.
    const bool written = writeAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        fail(error, describe("cannot write", temp));
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

}  // namespace

std::optional<std::string> randomBytes(size_t count) {
    std::string bytes(count, '\0');
    size_t filled = 0;
    while (filled < count) {
        const ssize_t n = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (n < 0 && errno == EINTR) continue;
        // A short answer only advances `filled`; a real failure gives up the whole result rather
        // than return zeros in the tail.
        if (n <= 0) return std::nullopt;
        filled += size_t(n);
    }
    return bytes;
}

std::optional<std::string> readPrivateFile(const std::string& path, std::string* error) {
    if (error) error->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) fail(error, describe("cannot open", path));
        return std::nullopt;
    }
    std::optional<std::string> content;
    struct stat info {};
    // Checked on the open descriptor, so the answer is about the very file read below. A size of
    // 65536 passes, 65537 does not, and an empty file gives an empty string.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        size_t(info.st_size) > kMaxPrivateFile) {
        fail(error, path + " is not a small regular file");
    } else {
        std::string data(size_t(info.st_size), '\0');
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got == data.size()) {
            content = std::move(data);
        } else {
            fail(error, describe("cannot read", path));
        }
    }
    ::close(fd);
    return content;
}

bool createPrivateFile(const std::string& path, std::string_view data, std::string* error) {
    if (error) error->clear();
    const std::string temp = writeTemporary(path, data, error);
    if (temp.empty()) return false;
    // link() never follows a link at its target and fails when the name is taken
    const bool linked = ::link(temp.c_str(), path.c_str()) == 0;
    // Kept because unlink() may overwrite errno, which decides between a taken name and a failure.
    const int linkError = errno;
    ::unlink(temp.c_str());
    if (!linked) {
        errno = linkError;
        return linkError == EEXIST ? false : fail(error, describe("cannot create", path));
    }
    syncFolderOf(path);
    return true;
}

bool replacePrivateFile(const std::string& path, std::string_view data, std::string* error) {
    const std::string temp = writeTemporary(path, data, error);
    if (temp.empty()) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        fail(error, describe("cannot replace", path));
        ::unlink(temp.c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}

// Needs a non-null `error`, since its emptiness steers the loop. If another process creates the
// file between the read and the link, creation fails with an empty error and the second pass reads
// that process's secret. A file of the wrong size is reported and never overwritten.
std::optional<std::string> loadOrCreateSecret(const std::string& path, size_t size,
                                              std::string* error) {
    for (int attempt = 0; attempt < 2; ++attempt) {  // a second look when another made it first
        std::optional<std::string> held = readPrivateFile(path, error);
        if (held) {
            if (held->size() == size) return held;
            fail(error, path + " does not hold a secret of the right size");
            return std::nullopt;
        }
        if (!error->empty()) return std::nullopt;
        const std::optional<std::string> fresh = randomBytes(size);
        if (!fresh) {
            fail(error, "the random source gave no bytes");
            return std::nullopt;
        }
        if (createPrivateFile(path, *fresh, error)) return fresh;
        if (!error->empty()) return std::nullopt;
    }
    fail(error, "cannot create " + path);
    return std::nullopt;
}

}  // namespace eng
