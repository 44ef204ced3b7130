// Secret files that other users may read or write are refused.
#include "cloud/private_file.h"

#include <sys/stat.h>

namespace cloud {

bool checkPrivateFile(const std::string& path, std::string& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot read " + path;
        return false;
    }
    if (info.st_mode & 077) {
        error = path + " may be read or written by other users; make it private (chmod 600)";
        return false;
    }
    return true;
}

}  // namespace cloud
