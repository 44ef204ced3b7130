// A cloud for the browser tests: serves on a free port of 127.0.0.1 and ranks the scores it is
// told on its standard input, one a line: "<user id> <score> <listed 0|1> <name...>". With
// --players N it first writes N listed players straight into its store, for the budgets.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "cloud/server.h"
#include "cloud/store.h"

namespace {

// N players in one statement: scores 0 to 99,999, ids "p" and the number, nine in ten listed.
bool seedMany(const std::string& file, long players) {
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    const std::string sql =
        "PRAGMA synchronous=OFF; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < " +
        std::to_string(players) +
        ") INSERT INTO ranked(user_id, name, score, listed, seq, reached) SELECT "
        "printf('p%021d', i), 'Player ' || i, abs(random()) % 100000, i % 10 != 0, i, i FROM n; "
        "COMMIT;";
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::string data;
    long players = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--data") data = argv[i + 1];
        if (flag == "--players") players = std::stol(argv[i + 1]);
    }
    if (data.empty()) {
        std::cerr << "usage: board_cloud --data DIR [--players N]\n";
        return 2;
    }
    std::filesystem::create_directories(data);
    const std::string file = (std::filesystem::path(data) / "cloud.db").string();
    std::string error;
    std::unique_ptr<cloud::Store> ranking = cloud::openSqliteStore({.file = file}, error);
    if (!ranking || (players > 0 && !seedMany(file, players))) {
        std::cerr << "board_cloud: cannot seed the store: " << error << "\n";
        return 1;
    }
    cloud::ServerOptions options;
    options.dataDir = data;
    std::unique_ptr<cloud::Server> server = cloud::Server::start(options, error);
    if (!server) {
        std::cerr << "board_cloud: " << error << "\n";
        return 1;
    }
    std::cout << server->url() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        std::istringstream in(line);
        cloud::Store::Ranked entry;
        int listed = 0;
        in >> entry.userId >> entry.score >> listed;
        in.get();
        std::getline(in, entry.name);
        entry.listed = listed != 0;
        ranking->rankScore(entry, 0);
        std::cout << "ranked" << std::endl;
    }
    return 0;
}
