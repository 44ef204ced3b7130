// Finding players by name on the leaderboard page: p50 and p99 of one search in the name index
// (the start of a name or of a word in it, folded), of the whole page answered for it (every
// player found with their rank, the board at the best placed), the index's memory and its load
// at start. 1,000,000 players seeded straight into the SQLite store, their names two words from
// Latin and Arabic lists with accents, harakat and case mixed; YUMBLER_BENCH_NAME_PLAYERS sets
// another count.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/budget.h"
#include "cloud/name_index.h"
#include "cloud/router.h"

namespace {

using Steady = std::chrono::steady_clock;

const std::vector<std::string> kFirst = {
    "Layla", "Renée", "ÇELIK", "Zed",   "Amira",  "José",  "Noor",  "Björn", "Łucja", "Omar",
    "Yusuf", "Chloé", "Anaïs", "Mateo", "Ingrid", "Kenji", "Sofía", "Ada",   "Émile", "Zoë",
    "ليلى",  "أحمد",  "نُور",   "عمر",   "يوسف",   "مَريم",  "خالد",  "سارة",  "فاطمة", "علي"};
const std::vector<std::string> kLast = {
    "Finder", "Çelik",  "Lovelace", "García",   "Müller", "Nguyen", "O'Brien", "Smith",
    "Øster",  "Dubois", "Rossi",    "Kowalski", "Silva",  "Tanaka", "Ivanova", "Haddad",
    "الحسن",  "المصري", "حداد",     "العلي",    "الأحمد", "منصور",  "سليمان",  "يمبلر"};

struct Seeded {
    std::vector<std::string> names;  // a sample, to search for
};

// `players` listed entries in one transaction, ids in order, a number after one name in four.
Seeded seed(const std::string& file, std::int64_t players) {
    Seeded out;
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO ranked(user_id, name, score, listed, seq) VALUES(?,?,?,1,?)",
                       -1, &insert, nullptr);
    std::mt19937 random(11);
    for (std::int64_t n = 1; n <= players; ++n) {
        char id[32];
        std::snprintf(id, sizeof id, "u%021lld", static_cast<long long>(n));
        std::string name = kFirst[random() % kFirst.size()] + " " + kLast[random() % kLast.size()];
        if (random() % 4 == 0) name += " " + std::to_string(random() % 1000);
        sqlite3_bind_text(insert, 1, id, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, std::int64_t(random() % 100000));
        sqlite3_bind_int64(insert, 4, n);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        if (n % 4999 == 0) out.names.push_back(name);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return out;
}

// What players type: a name whole, its start, or the start of its second word, in lower case.
std::vector<std::string> queries(const Seeded& seeded) {
    std::vector<std::string> out;
    std::mt19937 random(5);
    for (const std::string& name : seeded.names) {
        const size_t space = name.find(' ');
        out.push_back(name);
        out.push_back(name.substr(0, 1 + random() % std::min<size_t>(space, 4)));
        out.push_back(name.substr(space + 1, 3));
    }
    return out;
}

double percentile(std::vector<double> ms, double p) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))];
}

std::string formEncoded(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

void report(benchmark::State& state, std::int64_t players) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_names_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "cloud.db").string();
    std::string error;
    std::unique_ptr<cloud::Store> store = cloud::openSqliteStore({.file = file}, error);
    if (!store) return state.SkipWithError(error.c_str());
    const Seeded seeded = seed(file, players);
    const std::vector<std::string> asked = queries(seeded);

    const Steady::time_point start = Steady::now();
    cloud::NameIndex index(*store);
    std::size_t found = 0;
    for (bool loaded = false; !loaded;) {  // a search meanwhile waits 3 s, then is refused
        try {
            found = index.find("a", 1).size();
            loaded = true;
        } catch (const cloud::StoreUnavailable&) {
        }
    }
    const double loadS = std::chrono::duration<double>(Steady::now() - start).count();
    std::vector<double> searchMs;
    for (int round = 0; round < 5; ++round) {
        for (const std::string& q : asked) {
            const Steady::time_point t = Steady::now();
            found += index.find(q, 20).size();
            searchMs.push_back(
                std::chrono::duration<double, std::milli>(Steady::now() - t).count());
        }
    }

    cloud::Router router(*store, std::string(32, 'k'), [] { return std::int64_t(0); });
    std::vector<double> pageMs;
    for (int round = 0; round < 2; ++round) {
        for (const std::string& q : asked) {
            const std::string query = "name=" + formEncoded(q);
            const Steady::time_point t = Steady::now();
            const cloud::Answer answer = router.handle({.method = "GET",
                                                        .path = "/leaderboard",
                                                        .query = query,
                                                        .body = "",
                                                        .authorization = "",
                                                        .acceptEncoding = "gzip"});
            const double ms = std::chrono::duration<double, std::milli>(Steady::now() - t).count();
            if (answer.status == 200 && round > 0) pageMs.push_back(ms);  // the first round loads
        }
    }
    for (auto _ : state) state.SetIterationTime(percentile(searchMs, 0.99) / 1e3);
    state.counters["players"] = double(players);
    state.counters["found"] = double(found);
    state.counters["search_p50_ms"] = percentile(searchMs, 0.5);
    state.counters["search_p99_ms"] = percentile(searchMs, 0.99);
    state.counters["budget_search_p99_ms"] = 5;
    state.counters["page_p50_ms"] = pageMs.empty() ? 1e9 : percentile(pageMs, 0.5);
    state.counters["page_p99_ms"] = pageMs.empty() ? 1e9 : percentile(pageMs, 0.99);
    state.counters["budget_page_p99_ms"] = 10;
    state.counters["index_mb"] = double(index.memoryBytes()) / 1e6;
    state.counters["load_s"] = loadS;
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    const char* count = std::getenv("YUMBLER_BENCH_NAME_PLAYERS");
    const std::int64_t players = count ? std::atoll(count) : 1000000;
    benchmark::RegisterBenchmark("NameSearch",
                                 [players](benchmark::State& s) { report(s, players); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
    return budget::runAll(argc, argv);
}
