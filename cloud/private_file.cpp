// Checks of key files and the making of private folders.
#include "cloud/private_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace cloud {

bool checkPrivateFile(const std::string& path, std::string& error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    if (st.st_mode & (S_IRWXG | S_IRWXO)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        error = path + " has mode " + mode +
                ", so others may read or change it; a key must be the owner's alone "
                "(chmod 600 " +
                path + ")";
        return false;
    }
    return true;
}

bool makePrivateDir(const std::string& dir, std::string& error) {
    if (dir.empty()) {
        error = "no data folder given";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !std::filesystem::is_directory(dir)) {
        error = "cannot make the data folder " + dir;
        return false;
    }
    // a folder of another owner (a shared one given by mistake) is left as it is
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077)) {
        ::chmod(dir.c_str(), 0700);
    }
    return true;
}

}  // namespace cloud
