/*
 * Returns a key of at least kMinKeyBytes bytes, or nothing with the error set. A named secret file
 * is the only place looked at when there is one; otherwise createOnce makes signing.key if it is
 * missing. The bytes just generated are never returned directly: the file is read back, so servers
 * that start together all use the key that was linked first. checkPrivateFile runs before either
 * file is read.
 */
#include "cloud/signing_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cloud/crypto.h"
#include "cloud/private_file.h"

namespace cloud {
namespace {

std::optional<std::string> readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// Writes `bytes` to `file` (mode 0600) unless it exists: a new file is written whole and
// synced under a temporary name, then linked into place, so a crash or a second server never
// leaves half a key, and the first key written is the one every server keeps.
bool createOnce(const std::string& file, const std::string& bytes, std::string& error) {
    const std::string temp = file + ".new." + std::to_string(getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot write " + temp + ": " + std::strerror(errno);
        return false;
    }
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link() does not replace an existing file, so EEXIST means another server's key came first
    // and counts as success; rename() would overwrite that key.
    const bool linked = written && (::link(temp.c_str(), file.c_str()) == 0 || errno == EEXIST);
    if (!linked) error = "cannot write " + file + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
    if (!linked) return false;
    const std::string dir = std::filesystem::path(file).parent_path().string();
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace

std::optional<std::string> loadSigningKey(const std::string& dataDir, const std::string& secretFile,
                                          std::string& error) {
    if (!secretFile.empty()) {
        if (!checkPrivateFile(secretFile, error)) return std::nullopt;
        std::optional<std::string> key = readFile(secretFile);
        if (!key) {
            error = "cannot read the secret file " + secretFile;
            return std::nullopt;
        }
        // At most one line ending goes, and the length is checked after that: 32 characters and a
        // newline pass, 31 and a newline do not.
        if (key->ends_with("\r\n")) {
            key->resize(key->size() - 2);
        } else if (key->ends_with('\n')) {
            key->pop_back();
        }
        if (key->size() < kMinKeyBytes) {
            error = "the secret file " + secretFile + " holds fewer than 32 bytes";
            return std::nullopt;
        }
        return key;
    }
    const std::string file = (std::filesystem::path(dataDir) / "signing.key").string();
    if (!std::filesystem::exists(file) && !createOnce(file, randomBytes(kMinKeyBytes), error)) {
        return std::nullopt;
    }
    if (!checkPrivateFile(file, error)) return std::nullopt;
    // Nothing is trimmed here: the bytes are random, and a 32-byte key that happens to end in 0x0A
    // would come out as 31.
    std::optional<std::string> key = readFile(file);
    if (!key || key->size() < kMinKeyBytes) {
        error = "the signing key " + file + " is unreadable or too short";
        return std::nullopt;
    }
    return key;
}

}  // namespace cloud
