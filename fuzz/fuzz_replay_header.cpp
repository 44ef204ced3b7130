// Any bytes as an uploaded replay, read as the cloud reads one before it queues it: the header's
// reader and the rules of the starts a game can have never crash, whatever the header takes is
// within its limits with a reason when it is refused, and it reads back the same, with the same
// verdict on its start, once written again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cloud/verifier.h"
#include "wire/start_rules.h"

namespace {

using namespace wire::replay;

bool withinLimits(const Header& h) {
    const Start& s = h.start;
    for (int v : {s.yumblerFruits, s.cruncherFruits, s.luckyAmulets, s.bestScore, s.scoreLevel,
                  s.language, h.outcome.score, h.outcome.coins})
        if (v < 0 || std::uint64_t(v) > kMaxCount) return false;
    for (const std::string* t : {&s.gameVersion, &s.playerId, &s.ticket})
        if (t->size() > kMaxTextBytes) return false;
    for (double t : {s.gameTime, s.realTime, s.fixedTime, s.timeScale, h.outcome.gameTime,
                     double(s.minTime), double(s.maxTime)})
        if (!std::isfinite(t) || t < 0) return false;
    return std::isfinite(s.accumulator) && s.frame >= 0 && s.mode <= kLastMode &&
           s.difficulty <= kGradual && h.outcome.end <= kLastEnd &&
           (h.version >= 2 || s.ticket.empty());
}

// The header alone in a file of the current version, with no frames.
std::string written(const Header& h) {
    Writer start, outcome, frames, hashes;
    writeStart(start, h.start);
    writeOutcome(outcome, h.outcome);
    frames.varint(0), frames.varint(0), hashes.varint(0);
    return closeFile(start, outcome, frames, hashes);
}

void check(std::string_view bytes) {
    std::string error;
    const std::optional<Header> header = cloud::readReplayHeader(bytes, error);
    if (!header) {
        if (error.empty()) std::abort();  // refused, with a reason
        return;
    }
    if (!withinLimits(*header)) std::abort();
    const std::string why = wire::refusedStart(header->start);
    const std::string again = written(*header);
    const std::optional<Header> back = cloud::readReplayHeader(again, error);
    if (!back || back->version != kFormatVersion || written(*back) != again ||
        wire::refusedStart(back->start) != why)
        std::abort();
}

}  // namespace

// The bytes as they are, and with their checksum made right, so that the fuzzer reaches the
// sections behind it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    if (size < 4) return 0;
    const std::string fixed = wire::replay::sealed(bytes.substr(0, size - 4));
    check(fixed);
    return 0;
}
