// The replay file's bytes: sections of varints, most frames folded into runs, a checksum last.
#include "game/replay/replay_file.h"

#include <cmath>

namespace game::replay {

namespace {

using wire::replay::Reader;
using wire::replay::Writer;

constexpr uint64_t kMaxEventsInRecord = 64;

// Maps signed numbers to unsigned ones so that small values of either sign stay short as varints:
// 0, -1, 1, -2 become 0, 1, 2, 3, and -3 becomes 5.
uint64_t zigzag(int64_t v) {
    return (uint64_t(v) << 1) ^ uint64_t(v >> 63);
}
// The low bit is the sign and the rest the size: 5 gives 2 ^ -1, which is -3.
int64_t unzigzag(uint64_t v) {
    return int64_t(v >> 1) ^ -int64_t(v & 1);
}

wire::replay::Start toWire(const std::string& version, const StartConditions& s) {
    return {.gameVersion = version,
            .seed = s.seed,
            .mode = uint8_t(s.mode),
            .difficulty = uint8_t(s.difficulty),
            .yumblerFruits = s.yumblerFruits,
            .cruncherFruits = s.cruncherFruits,
            .luckyAmulets = s.luckyAmulets,
            .bestScore = s.bestScore,
            .scoreLevel = s.scoreLevel,
            .bands = s.bands,
            .minTime = s.minTime,
            .maxTime = s.maxTime,
            .language = s.language,
            .flags = s.flags,
            .playerId = s.playerId,
            .gameTime = s.clock.gameTime,
            .realTime = s.clock.realTime,
            .fixedTime = s.clock.fixedTime,
            .accumulator = s.clock.accumulator,
            .timeScale = s.clock.scale,
            .frame = s.clock.frame,
            .ticket = s.ticket};
}

void fromWire(const wire::replay::Start& w, std::string& version, StartConditions& s) {
    version = w.gameVersion;
    s.seed = w.seed;
    s.mode = LevelMode(w.mode);
    s.difficulty = DiffcultyLevel(w.difficulty);
    s.yumblerFruits = w.yumblerFruits;
    s.cruncherFruits = w.cruncherFruits;
    s.luckyAmulets = w.luckyAmulets;
    s.bestScore = w.bestScore;
    s.scoreLevel = w.scoreLevel;
    s.bands = w.bands;
    s.minTime = w.minTime;
    s.maxTime = w.maxTime;
    s.language = w.language;
    s.flags = w.flags;
    s.playerId = w.playerId;
    s.clock.gameTime = w.gameTime;
    s.clock.realTime = w.realTime;
    s.clock.fixedTime = w.fixedTime;
    s.clock.accumulator = w.accumulator;
    s.clock.scale = w.timeScale;
    s.clock.frame = w.frame;
    s.ticket = w.ticket;
}

// One frame record's operation, in the low two bits of its tag.
enum Op : uint8_t { kRun = 0, kMicros = 1, kRawDelta = 2, kEvents = 3 };

bool inMicros(double dt, int64_t& micros) {
    if (!(dt >= 0 && dt <= kMaxFrameSeconds)) return false;
    micros = std::llround(dt * 1e6);
    return double(micros) / 1e6 == dt;
}

// Each varint tag holds an operation in its low two bits and a number above them. Three quiet
// frames of 0.016 s give two tags: a change of 16000 microseconds, zigzag 32000, as 32000 << 2 | 1
// = 128001, then a run of two more as (2 - 1) << 2 = 4. Both sides start from a time of 0, so
// leading zero-length frames are already a run.
void writeFrames(Writer& w, const Replay& r) {
    w.varint(r.frames.size());
    w.varint(r.events.size());
    double current = 0;
    int64_t currentMicros = 0;
    uint64_t run = 0;
    auto flush = [&] {
        if (run) w.varint((run - 1) << 2 | kRun);
        run = 0;
    };
    uint32_t eventsBegin = 0;
    for (const Frame& f : r.frames) {
        const bool quiet = f.eventsEnd == eventsBegin;
        int64_t micros = 0;
        if (f.realDelta == current && std::signbit(f.realDelta) == std::signbit(current)) {
            ++run;
            // The reader gives events to the last frame it has added, so the run has to be written
            // out, this frame included, before the event record.
            if (!quiet) flush();
        } else {
            flush();
            if (inMicros(f.realDelta, micros)) {
                w.varint(zigzag(micros - currentMicros) << 2 | kMicros);
                // Only this branch moves currentMicros. A raw time leaves it alone, here and in
                // readFrames(), so the next change counts from the last time held in microseconds;
                // the two sides must agree on this.
                currentMicros = micros;
            } else {
                w.varint(kRawDelta);
                w.f64(f.realDelta);
            }
            current = f.realDelta;
        }
        if (quiet) continue;
        w.varint(uint64_t(f.eventsEnd - eventsBegin) << 2 | kEvents);
        for (uint32_t i = eventsBegin; i < f.eventsEnd; ++i)
            w.byte(uint8_t(uint8_t(r.events[i].action) << 1 | uint8_t(r.events[i].phase)));
        eventsBegin = f.eventsEnd;
    }
    // Writes the run still open when the frames end; without it the last equal frames would be
    // lost.
    flush();
}

void readFrames(Reader& r, Replay& out) {
    const uint64_t frames = r.count(kMaxFrames, "the frame count");
    const uint64_t events = r.count(kMaxFrames, "the event count");
    double current = 0, realSeconds = 0;
    int64_t currentMicros = 0;
    // A new frame ends its events at the current total, so it has none until an event record moves
    // that end. Both the claimed frame count and the total playing time are enforced here, for
    // runs as for single frames.
    auto addFrame = [&](double dt) {
        if (out.frames.size() >= frames) return r.fail("holds more frames than it says");
        realSeconds += dt;
        if (realSeconds > kMaxGameSeconds) return r.fail("plays longer than the 4-hour limit");
        out.frames.push_back({dt, uint32_t(out.events.size())});
    };
    while (r.ok() && !r.atEnd()) {
        const uint64_t tag = r.varint();
        const uint64_t n = tag >> 2;
        switch (Op(tag & 3)) {
            case kRun:
                // n is one less than the run's length. With 10 frames claimed and 8 read, n may be
                // 0 or 1, and 2 is refused. The subtraction cannot wrap, since addFrame() stops at
                // the claimed count.
                if (n >= frames - out.frames.size()) r.fail("holds more frames than it says");
                for (uint64_t i = 0; i <= n && r.ok(); ++i) addFrame(current);
                break;
            case kMicros: {
                const int64_t delta = unzigzag(n);
                // The change is bounded before it is added, so currentMicros cannot overflow; the
                // resulting time is then checked on its own.
                if (delta > int64_t(kMaxFrameSeconds * 1e6) ||
                    delta < -int64_t(kMaxFrameSeconds * 1e6)) {
                    r.fail("a frame time is out of range");
                    break;
                }
                currentMicros += delta;
                current = double(currentMicros) / 1e6;
                if (currentMicros < 0 || current > kMaxFrameSeconds)
                    r.fail("a frame time is out of range");
                else
                    addFrame(current);
                break;
            }
            case kRawDelta: {
                const double dt = r.f64("a frame time");
                if (n != 0 || dt > kMaxFrameSeconds)
                    r.fail("a frame time is out of range");
                else
                    addFrame(current = dt);
                // current takes the raw time as well, so a run that follows repeats it.
                break;
            }
            case kEvents:
                // Events need a frame to belong to, and an empty record is refused. The last test
                // keeps the total within the claimed count, so its subtraction cannot wrap either.
                if (out.frames.empty() || n == 0 || n > kMaxEventsInRecord ||
                    n > events - out.events.size()) {
                    r.fail("an event record does not fit");
                    break;
                }
                for (uint64_t i = 0; i < n && r.ok(); ++i) {
                    const uint8_t b = r.byte();
                    if ((b >> 1) >= kActionCount)
                        r.fail("unknown action " + std::to_string(b >> 1));
                    out.events.push_back({Action(b >> 1), Phase(b & 1)});
                }
                // Extends the last frame over the events just read.
                out.frames.back().eventsEnd = uint32_t(out.events.size());
                break;
        }
    }
    // The loop has already refused too many; this catches a section that stops short of its
    // claimed totals.
    if (r.ok() && (out.frames.size() != frames || out.events.size() != events))
        r.fail("holds fewer frames or events than it says");
}

}  // namespace

uint32_t checksum(std::string_view bytes) {
    return wire::replay::checksum(bytes);
}

const char* name(EndReason reason) {
    switch (reason) {
        case EndReason::Lost:
            return "lost";
        case EndReason::Finished:
            return "finished";
        case EndReason::Left:
            return "left";
    }
    // Reached by a value outside the enumeration, which is named like a game that was left.
    return "left";
}

std::string encode(const Replay& replay) {
    Writer start, outcome, frames, hashes;
    wire::replay::writeStart(start, toWire(replay.gameVersion, replay.start));
    wire::replay::writeOutcome(outcome, {.score = replay.outcome.score,
                                         .coins = replay.outcome.coins,
                                         .end = uint8_t(replay.outcome.end),
                                         .gameTime = replay.outcome.gameTime,
                                         .finalHash = replay.finalHash});
    writeFrames(frames, replay);
    hashes.varint(replay.hashes.size());
    for (uint32_t h : replay.hashes) hashes.fixed(h, 4);
    return wire::replay::closeFile(start, outcome, frames, hashes);
}

bool decode(std::string_view bytes, Replay& out, std::string& error) {
    out = Replay{};
    auto refuse = [&](std::string why) {
        error = "not a replay: " + std::move(why);
        out = Replay{};
        return false;
    };
    wire::replay::Sections file;
    if (!wire::replay::openFile(bytes, file, error)) return refuse(error);
    wire::replay::Start start;
    wire::replay::readStart(file.start, file.version, start);
    fromWire(start, out.gameVersion, out.start);
    wire::replay::Outcome outcome;
    wire::replay::readOutcome(file.outcome, outcome);
    out.outcome = {.score = outcome.score,
                   .coins = outcome.coins,
                   .end = EndReason(outcome.end),
                   .gameTime = outcome.gameTime};
    out.finalHash = outcome.finalHash;
    readFrames(file.frames, out);
    Reader& hashes = file.hashes;
    const uint64_t n = hashes.count(uint64_t(kMaxGameSeconds) + 1, "the hash count");
    for (uint64_t i = 0; i < n && hashes.ok(); ++i) out.hashes.push_back(uint32_t(hashes.fixed(4)));
    for (Reader* r : {&file.start, &file.outcome, &file.frames, &hashes}) {
        if (!r->ok()) return refuse(r->error());
        if (!r->atEnd()) r->fail("has bytes after its end");
        if (!r->ok()) return refuse(r->error());
    }
    return true;
}

}  // namespace game::replay
