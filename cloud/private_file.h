// Files and folders that hold secrets: a key that others may read or write is refused, and
// the data folder is the owner's alone.
#pragma once

#include <string>

namespace cloud {

// True when `path` is a regular file that neither its group nor others may read or write, as
// PostgreSQL asks of its key; otherwise false with `error` saying what is wrong and how to
// mend it (it names the file, never its contents).
bool checkPrivateFile(const std::string& path, std::string& error);

// Makes the folder `dir` (and its parents) when missing and leaves it 0700 whatever the umask.
bool makePrivateDir(const std::string& dir, std::string& error);

}  // namespace cloud
