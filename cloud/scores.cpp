// Verified scores: the refusals that cost nothing, the queue, the ranking and the kept replays.
#include "cloud/scores.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cloud/failure.h"
#include "cloud/limits.h"

namespace cloud {

namespace {

// Player ids are letters and digits; anything else names no kept file.
bool plainId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (const char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::string KeptReplays::path(const std::string& playerId) const {
    return folder_ + "/" + playerId + ".yrp";
}

void KeptReplays::keep(const std::string& playerId, std::string_view replay) const {
    if (folder_.empty()) return;
    std::filesystem::create_directories(folder_);
    const std::string file = path(playerId), temporary = file + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    for (size_t done = 0; ok && done < replay.size();) {
        const ssize_t n = ::write(fd, replay.data() + done, replay.size() - done);
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("cannot keep the replay of " + playerId);
    }
}

std::optional<std::string> KeptReplays::read(const std::string& playerId) const {
    if (folder_.empty() || !plainId(playerId)) return std::nullopt;
    std::ifstream in(path(playerId), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

bool KeptReplays::has(const std::string& playerId) const {
    return !folder_.empty() && plainId(playerId) && std::filesystem::exists(path(playerId));
}

Scores::Scores(Accounts& accounts, VerifierOptions options, std::string keptFolder,
               Verifier::Log log)
    : accounts_(accounts), kept_(std::move(keptFolder)) {
    verifier_ = std::make_unique<Verifier>(
        std::move(options),
        [this](const Submission& sent, long long score) { ranked(sent, score); }, std::move(log));
}

json Scores::submit(std::string_view body, const std::string& authorization,
                    std::string_view client) {
    if (body.size() > kMaxReplayBytes)
        throw Failure(413, "the replay is over " + std::to_string(kMaxReplayBytes >> 10) + " KiB");
    std::string why;
    const std::optional<ReplayHeader> header = readReplayHeader(body, why);
    if (!header) throw Failure(422, why);
    const json user = accounts_.currentUser(authorization);
    const std::string userId = user["userId"].get<std::string>();
    if (header->start.playerId != userId) throw Failure(422, "the replay is another player's game");
    if (header->start.mode != wire::replay::kRankedMode) throw Failure(422, "this mode has no leaderboard");
    if (!verifier_->enabled()) throw Failure(503, "this server verifies no scores");
    std::string id;
    switch (verifier_->submit({.playerId = userId,
                               .client = std::string(client),
                               .name = user["displayName"].get<std::string>(),
                               .replay = std::string(body)},
                              *header, id)) {
        case Verifier::Queued::Accepted:
            break;
        case Verifier::Queued::PlayerBusy:
            throw RateLimited{5};
        case Verifier::Queued::Full:
            throw Failure(503, "too many scores are being verified; try again later");
    }
    return {{"status", "pending"}, {"id", id}, {"claimed", header->outcome.score}};
}

json Scores::verdict(const std::string& id, const std::string& authorization) {
    const std::string userId = accounts_.currentUser(authorization)["userId"].get<std::string>();
    const std::optional<ScoreVerdict> v = verifier_->verdict(id);
    if (!v || v->playerId != userId) throw Failure(404, "no such score");
    json answer = {{"status", name(v->state)}, {"id", id}, {"claimed", v->claimed}};
    if (v->state == ScoreVerdict::State::Ranked) answer["score"] = v->score;
    if (v->state == ScoreVerdict::State::Refused) answer["reason"] = v->reason;
    return answer;
}

std::string Scores::replay(const std::string& playerId) const {
    std::optional<std::string> bytes =
        accounts_.listedScore(playerId) ? kept_.read(playerId) : std::nullopt;
    if (!bytes) throw Failure(404, "no replay is kept for this player");
    return std::move(*bytes);
}

void Scores::ranked(const Submission& sent, long long score) {
    std::lock_guard lock(ranking_mutex_);
    const std::optional<std::int64_t> best = accounts_.listedScore(sent.playerId);
    if (!best || score > *best || (score == *best && !kept_.has(sent.playerId)))
        kept_.keep(sent.playerId, sent.replay);
    accounts_.rankPlayedScore(sent.playerId, sent.name, score);
}

}  // namespace cloud
