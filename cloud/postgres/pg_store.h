#pragma once
// The store in a PostgreSQL database, for several yumbler-cloud servers that share it. Servers
// keep nothing of their own: the tree, the players and users, the one-time auth codes and the
// refresh tokens are all in the database, so any server can serve any request.
#include <chrono>
#include <memory>
#include <string>

#include "cloud/store.h"

namespace cloud {

struct PostgresOptions {
    std::string conninfo;  // a libpq connection string or postgresql:// URI
    int connections = 32;  // the most this server keeps open at once
    // The longest a store call waits for the database (a connection, an answer); past it the
    // call throws StoreUnavailable and its connection is closed.
    std::chrono::milliseconds deadline{5000};
};

// Connects and creates or migrates the schema (in one transaction, whichever server comes
// first). Null with `error` set when the database cannot be reached or its schema is newer
// than this program knows.
std::unique_ptr<Store> openPostgresStore(const PostgresOptions& options, std::string& error);

}  // namespace cloud
