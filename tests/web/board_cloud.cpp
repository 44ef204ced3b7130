// A cloud for the browser tests: serves on a free port of 127.0.0.1 and ranks the scores it is
// told on its standard input, one a line: "<user id> <score> <listed 0|1> <name...>"; "down"
// makes its store unreachable until "up". With --players N it first writes N listed players
// straight into its store, for the budgets.
#include <sqlite3.h>

#include <atomic>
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
    // The insert names an existing table `ranked` and does not create it, so the store has to have
    // been opened on this file first, as main does. The recursive part counts from 1 up to
    // `players`. It yields its first row before it tests the limit, so a count of 0 would still
    // write one player; the caller only comes here with a positive count.
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
    const std::string sql =
        "PRAGMA synchronous=OFF; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM n WHERE i < " +
        std::to_string(players) +
        ") INSERT INTO ranked(user_id, name, score, listed, seq, reached) SELECT "
        "printf('p%021d', i), 'Player ' || i, abs(random()) % 100000, i % 10 != 0, i, i FROM n; "
        "COMMIT;";
    // sqlite3_exec stops at the first statement that fails. The COMMIT is then never reached, and
    // closing the connection rolls the rows back, so the file gets either all the players or none.
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The store the test cloud serves from: the SQLite store, or, while the test has said "down",
// a store that cannot be reached, as when its disk or its database server is away.
class AwayStore : public cloud::Store {
  public:
    // Takes over the inner store but only refers to the flag, which stays with the caller and must
    // outlive this object.
    AwayStore(std::unique_ptr<Store> inner, std::atomic<bool>& away)
        : inner_(std::move(inner)), away_(away) {}

    // Runs one store call unless the flag is set. The throw comes before the inner store is
    // touched, so a refused call changes nothing. The flag is read once at the start: a call
    // already past it finishes even if "down" arrives meanwhile. The deduced return type lets the
    // same helper serve calls that return a value and calls that return nothing. The lambdas may
    // capture by reference because they run before this returns.
    template <class Call>
    auto passed(const Call& call) {
        if (away_) throw cloud::StoreUnavailable("the store is away");
        return call();
    }

    // This and the overrides below hand their arguments on unchanged. A new virtual method of the
    // store needs the same forwarding here: if the base gave it a body, leaving it out would still
    // compile, but calls would reach neither the inner store nor the flag.
    std::optional<std::string> child(const std::string& top, const std::string& key) override {
        return passed([&] { return inner_->child(top, key); });
    }
    void children(const std::string& top,
                  const std::function<void(std::string_view, std::string_view)>& each) override {
        // `each` runs inside the guarded call, so a walk that has begun goes on to its end even
        // when the flag changes halfway.
        passed([&] { inner_->children(top, each); });
    }
    void updateChild(const std::string& top, const std::string& key,
                     const Change& change) override {
        passed([&] { inner_->updateChild(top, key, change); });
    }
    Player registerPlayer(const std::string& secretHash, const std::string& newId,
                          const std::string& name, std::int64_t now,
                          std::int64_t forgetBefore) override {
        return passed(
            [&] { return inner_->registerPlayer(secretHash, newId, name, now, forgetBefore); });
    }
    std::optional<Player> player(const std::string& id) override {
        return passed([&] { return inner_->player(id); });
    }
    void setPlayerName(const std::string& id, const std::string& name) override {
        passed([&] { inner_->setPlayerName(id, name); });
    }
    void addAuthCode(const std::string& codeHash, const std::string& playerId,
                     std::int64_t expiresAt, std::int64_t now, size_t keep) override {
        passed([&] { inner_->addAuthCode(codeHash, playerId, expiresAt, now, keep); });
    }
    std::optional<std::string> redeemAuthCode(const std::string& codeHash,
                                              std::int64_t now) override {
        return passed([&] { return inner_->redeemAuthCode(codeHash, now); });
    }
    User userForPlayer(const std::string& playerId, const std::string& newId,
                       const std::string& displayName) override {
        return passed([&] { return inner_->userForPlayer(playerId, newId, displayName); });
    }
    std::optional<User> user(const std::string& id) override {
        return passed([&] { return inner_->user(id); });
    }
    // While the store is away this throws instead of returning false, so the caller can tell a
    // refusal by the store from a store that gave no answer. The same goes for the other bool and
    // optional results.
    bool setDisplayName(const std::string& userId, const std::string& name) override {
        return passed([&] { return inner_->setDisplayName(userId, name); });
    }
    void addRefreshToken(const std::string& tokenHash, const std::string& userId,
                         std::int64_t issuedAt, size_t keep) override {
        passed([&] { inner_->addRefreshToken(tokenHash, userId, issuedAt, keep); });
    }
    std::optional<std::string> refreshTokenUser(const std::string& tokenHash) override {
        return passed([&] { return inner_->refreshTokenUser(tokenHash); });
    }
    bool revokeRefreshToken(const std::string& tokenHash) override {
        return passed([&] { return inner_->revokeRefreshToken(tokenHash); });
    }
    void check() override {
        passed([&] { inner_->check(); });
    }
    void rankScore(const Ranked& entry, std::int64_t forgetBefore) override {
        passed([&] { inner_->rankScore(entry, forgetBefore); });
    }
    void relistRanked(const std::string& userId, const std::optional<std::string>& name,
                      bool listed) override {
        passed([&] { inner_->relistRanked(userId, name, listed); });
    }
    std::int64_t rankedSince(std::int64_t after, std::int64_t limit,
                             const std::function<void(const RankedChange&)>& each) override {
        return passed([&] { return inner_->rankedSince(after, limit, each); });
    }
    std::int64_t lastRankedChange() override {
        return passed([&] { return inner_->lastRankedChange(); });
    }
    std::int64_t boardEntries(const cloud::RankedBoard& board, const std::string& afterUser,
                              std::int64_t limit,
                              const std::function<void(const RankedChange&)>& each) override {
        return passed([&] { return inner_->boardEntries(board, afterUser, limit, each); });
    }
    std::vector<BoardEntry> boardPage(const cloud::RankedBoard& board, std::int64_t offset,
                                      std::int64_t limit) override {
        return passed([&] { return inner_->boardPage(board, offset, limit); });
    }
    std::optional<BoardEntry> boardEntry(const cloud::RankedBoard& board,
                                         const std::string& userId) override {
        return passed([&] { return inner_->boardEntry(board, userId); });
    }
    std::int64_t boardCount(const cloud::RankedBoard& board, std::int64_t above,
                            bool listedOnly) override {
        return passed([&] { return inner_->boardCount(board, above, listedOnly); });
    }
    std::vector<std::string> rankedNames(const std::vector<std::string>& userIds) override {
        return passed([&] { return inner_->rankedNames(userIds); });
    }

    void addTicket(const Ticket& ticket, std::int64_t now) override {
        passed([&] { inner_->addTicket(ticket, now); });
    }
    std::optional<Ticket> ticket(const std::string& id) override {
        return passed([&] { return inner_->ticket(id); });
    }
    bool useTicket(const std::string& id) override {
        return passed([&] { return inner_->useTicket(id); });
    }
    void returnTicket(const std::string& id) override {
        passed([&] { inner_->returnTicket(id); });
    }
    void putVerdict(const Verdict& verdict, std::int64_t now, std::int64_t forgetBefore) override {
        passed([&] { inner_->putVerdict(verdict, now, forgetBefore); });
    }
    std::optional<Verdict> verdict(const std::string& id) override {
        return passed([&] { return inner_->verdict(id); });
    }
    bool keepReplay(const std::string& userId, std::int64_t score,
                    std::string_view replay) override {
        return passed([&] { return inner_->keepReplay(userId, score, replay); });
    }
    std::optional<std::string> keptReplay(const std::string& userId) override {
        return passed([&] { return inner_->keptReplay(userId); });
    }

    // Reached only through passed(), which is what makes "down" hold for every call.
    std::unique_ptr<Store> inner_;
    std::atomic<bool>& away_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string data;
    long players = 0;
    // Arguments are read in pairs of flag and value. A last flag without a value is ignored, and
    // an unknown flag is skipped together with its value.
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
    // This handle is opened before seeding, so the seeding connection finds the store already set
    // up. It is also not wrapped in AwayStore, so scores from standard input are still ranked
    // while the server's own store is "down".
    std::unique_ptr<cloud::Store> ranking = cloud::openSqliteStore({.file = file}, error);
    if (!ranking || (players > 0 && !seedMany(file, players))) {
        std::cerr << "board_cloud: cannot seed the store: " << error << "\n";
        return 1;
    }
    // Written by the input loop while the server may be reading it on other threads, hence atomic.
    // It is declared before the server, so it is destroyed after it.
    std::atomic<bool> away = false;
    cloud::ServerOptions options;
    options.dataDir = data;
    // Opens a second handle on the same file, which is how the server sees the scores ranked
    // through `ranking`. The lambda refers to `file` and `away`, both of which live until main
    // returns.
    options.openStore = [&](std::string& why) -> std::unique_ptr<cloud::Store> {
        std::unique_ptr<cloud::Store> store = cloud::openSqliteStore({.file = file}, why);
        if (!store) return nullptr;
        return std::make_unique<AwayStore>(std::move(store), away);
    };
    std::unique_ptr<cloud::Server> server = cloud::Server::start(options, error);
    if (!server) {
        std::cerr << "board_cloud: " << error << "\n";
        return 1;
    }
    // The address is the first line written, and std::endl flushes it: a test reading through a
    // pipe would otherwise wait on a buffered line.
    std::cout << server->url() << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "down" || line == "up") {
            // The flag changes before the word is echoed, so once a test reads "down", store calls
            // that start afterwards throw.
            away = line == "down";
            std::cout << line << std::endl;
            continue;
        }
        // For "u1 1200 1 Ann Lee" the extraction gives the id "u1", the score 1200 and listed 1,
        // and stops before the space that precedes the name.
        std::istringstream in(line);
        cloud::Store::Ranked entry;
        int listed = 0;
        in >> entry.userId >> entry.score >> listed;
        // Drops that one space; getline then takes the rest of the line, so a name may itself
        // contain spaces.
        in.get();
        std::getline(in, entry.name);
        entry.listed = listed != 0;
        ranking->rankScore(entry, 0);
        // Written only after rankScore has returned, so a test can wait for this line before it
        // reads the board.
        std::cout << "ranked" << std::endl;
    }
    // Reached when standard input closes, so a test ends this program by closing its end. The
    // server goes first, being declared last, and then the flag and the store it used.
    return 0;
}
