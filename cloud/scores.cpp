// Verified scores: the refusals that cost nothing, the queue, the ranking and the kept replays.
#include "cloud/scores.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cloud/failure.h"
#include "cloud/limits.h"
#include "wire/start_rules.h"

namespace cloud {

namespace {

// Takes a replay from its sender to a place on the board. submit() checks it, uses up its ticket,
// queues it with the verifier and stores a pending verdict; the verifier later calls back into
// ranked(), which keeps the replay and ranks the score, and settled(), which stores the outcome
// that verdict() reads. Verdicts and kept replays live in the store, not in this object.
// fileBytes() serves the one-time import of replays from a folder when the object is built.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace

Scores::Scores(Accounts& accounts, Store& store, Clock clock, const ScoreService& service)
    : accounts_(accounts),
      store_(store),
      clock_(clock),
      tickets_(store, std::move(clock), service.ticketSlackSeconds) {
    if (!service.keptFolder.empty()) importKept(service.keptFolder);
    // Created last, once the members its callbacks use exist, and declared last, so it is
    // destroyed first. The callbacks hold `this`, so the object must not move while the verifier
    // lives.
    verifier_ = std::make_unique<Verifier>(
        service.verifier, [this](const Submission& sent, long long score) { ranked(sent, score); },
        service.log, [this](const std::string& id, const ScoreVerdict& v) { settled(id, v); });
}

// Each file is the best game of the player it is named after; once all are in the store, the
// folder is set aside so that no later start reads it again.
void Scores::importKept(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing folder is the normal case after the first import; with `ec` it returns quietly
    // instead of throwing.
    if (!fs::is_directory(folder, ec)) return;
    for (const fs::directory_entry& file : fs::directory_iterator(folder, ec)) {
        if (file.path().extension() != ".yrp") continue;
        const std::string bytes = fileBytes(file.path());
        std::string why;
        // A file whose header cannot be read is skipped, yet it is set aside with the others. The
        // file name without its extension is the player's id: "p1.yrp" is kept for "p1".
        if (const std::optional<ReplayHeader> header = readReplayHeader(bytes, why))
            store_.keepReplay(file.path().stem().string(), header->outcome.score, bytes);
    }
    // A failed rename is ignored: the folder stays where it is and the next start reads it again.
    fs::rename(folder, folder + ".imported", ec);
}

json Scores::ticket(const std::string& authorization) {
    const std::string userId = accounts_.currentUser(authorization)["userId"].get<std::string>();
    // Counted before the ticket is issued, so if counting throws, no ticket has been given out.
    accounts_.countTicket(userId);
    return wire::toJson(tickets_.issue(userId));
}

json Scores::submit(std::string_view body, const std::string& authorization,
                    std::string_view client) {
    // The size comes first, before any of the bytes are parsed; the shift by 10 turns bytes into
    // KiB for the message.
    if (body.size() > kMaxReplayBytes)
        throw Failure(413, "the replay is over " + std::to_string(kMaxReplayBytes >> 10) + " KiB");
    std::string why;
    // The header is read before the token is checked, so a body that is no replay gets 422 even
    // from a sender who is not signed in.
    const std::optional<ReplayHeader> header = readReplayHeader(body, why);
    if (!header) throw Failure(422, why);
    const json user = accounts_.currentUser(authorization);
    const std::string userId = user["userId"].get<std::string>();
    if (header->start.playerId != userId) throw Failure(422, "the replay is another player's game");
    if (header->start.mode != wire::replay::kRankedMode)
        throw Failure(422, "this mode has no leaderboard");
    if (const std::string refused = wire::refusedStart(header->start); !refused.empty())
        throw Failure(422, refused);
    // Must stay before tickets_.use(): a server that cannot verify would otherwise use up the
    // player's ticket for nothing.
    if (!verifier_->enabled()) throw Failure(503, "this server verifies no scores");
    const std::int64_t playedAt = tickets_.use(*header, userId);
    std::string id;
    const Verifier::Queued queued =
        verifier_->submit({.playerId = userId,
                           .client = std::string(client),
                           .name = user["displayName"].get<std::string>(),
                           .replay = std::string(body),
                           .playedAt = playedAt},
                          *header, id);
    // A game that was not queued gets its ticket back, so the player can send the same replay
    // again later.
    if (queued != Verifier::Queued::Accepted) tickets_.giveBack(*header);
    switch (queued) {
        case Verifier::Queued::Accepted:
            break;
        case Verifier::Queued::PlayerBusy:
            // The router turns this into 429 with Retry-After: 5.
            throw RateLimited{5};
        case Verifier::Queued::Full:
            throw Failure(503, "too many scores are being verified; try again later");
    }
    const wire::ScoreVerdict pending{.id = id, .claimed = header->outcome.score};
    const std::int64_t now = clock_();
    store_.putVerdict({.id = id, .userId = userId, .status = "pending", .claimed = pending.claimed},
                      now, now - kVerdictSeconds);
    return wire::toJson(pending);
}

json Scores::verdict(const std::string& id, const std::string& authorization) {
    const std::string userId = accounts_.currentUser(authorization)["userId"].get<std::string>();
    const std::optional<Store::Verdict> v = store_.verdict(id);
    // Another user's id gets the same answer as an unknown one, so asking does not reveal that the
    // id exists.
    if (!v || v->userId != userId) throw Failure(404, "no such score");
    wire::ScoreVerdict answer{
        .id = id, .claimed = v->claimed, .score = v->score, .reason = v->reason};
    // These words must match what name() gives settled(); any other text is reported as pending.
    answer.status = v->status == "ranked"    ? wire::ScoreVerdict::Status::Ranked
                    : v->status == "refused" ? wire::ScoreVerdict::Status::Refused
                                             : wire::ScoreVerdict::Status::Pending;
    return wire::toJson(answer);
}

std::string Scores::replay(const std::string& playerId) const {
    // The listing is asked first: a replay kept for a player without a listed score is not served
    // and gets the same 404 as a missing one.
    std::optional<std::string> bytes =
        accounts_.listedScore(playerId) ? store_.keptReplay(playerId) : std::nullopt;
    if (!bytes) throw Failure(404, "no replay is kept for this player");
    // The explicit move is needed: `*bytes` is not a local variable's name, so a plain return
    // would copy the whole replay.
    return std::move(*bytes);
}

// The replay is kept before the score is ranked: a board entry is never served without the
// game it was ranked for.
void Scores::ranked(const Submission& sent, long long score) {
    // If this throws, the ranking below is not reached.
    store_.keepReplay(sent.playerId, score, sent.replay);
    accounts_.rankPlayedScore(sent.playerId, sent.name, score, sent.playedAt);
}

void Scores::settled(const std::string& id, const ScoreVerdict& v) {
    const std::int64_t now = clock_();
    // Stored under the id that submit() gave the pending verdict. The time is read anew, so the
    // week of kVerdictSeconds (604800 s) counts from the outcome, not from the sending.
    store_.putVerdict({.id = id,
                       .userId = v.playerId,
                       .status = name(v.state),
                       .claimed = v.claimed,
                       .score = v.score,
                       .reason = v.reason},
                      now, now - kVerdictSeconds);
}

}  // namespace cloud
