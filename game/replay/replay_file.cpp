// The replay file's bytes: sections of varints, most frames folded into runs, a checksum last.
#include "game/replay/replay_file.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace game::replay {

namespace {

// Turns a Replay into bytes and back. encode() writes the magic, the format version, four
// length-prefixed sections (start, outcome, frames, hashes) and a checksum; decode() checks that
// outer shape and the checksum before it reads what is inside a section. Fields carry no names or
// tags, so each reading function must take them in the order its writing counterpart put them. A
// fault is kept in the Reader that met it, and decode() gathers these at the end and refuses the
// whole file, leaving an empty Replay.
constexpr char kMagic[4] = {'Y', 'M', 'R', 'P'};
// Small enough that a checked count fits in a 32-bit int, so the casts after count() keep the
// value.
constexpr uint64_t kMaxCount = 1'000'000'000;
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

// Appends to one growing string. A section is built in a Writer of its own, because its length has
// to be written before its bytes.
class Writer {
  public:
    void byte(uint8_t b) { out_.push_back(char(b)); }
    // Seven bits a byte, lowest first, with the high bit set on all but the last: 300 becomes 0xAC
    // 0x02. A value below 128 takes one byte.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            byte(uint8_t(v | 0x80));
            v >>= 7;
        }
        byte(uint8_t(v));
    }
    // Lowest byte first by shifting, so the file does not depend on the machine's byte order.
    void fixed(uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) byte(uint8_t(v >> (8 * i)));
    }
    // The bit pattern is stored, not a rounded number, so the value comes back exactly.
    void f64(double v) { fixed(std::bit_cast<uint64_t>(v), 8); }
    void f32(float v) { fixed(std::bit_cast<uint32_t>(v), 4); }
    void text(const std::string& s) {
        varint(s.size());
        out_ += s;
    }
    // A section: its length, then its bytes.
    void section(const Writer& inner) {
        varint(inner.out_.size());
        out_ += inner.out_;
    }
    std::string& bytes() { return out_; }

  private:
    std::string out_;
};

// Reads within its bytes only; the first fault sticks and every later read gives zeros.
class Reader {
  public:
    // Both arguments are kept as views, not copies: the bytes and the name must outlive the
    // reader.
    Reader(std::string_view bytes, const char* what) : in_(bytes), what_(what) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    bool atEnd() const { return pos_ == in_.size(); }
    void fail(const std::string& why) {
        // Only the first fault is recorded, since later ones are often just its consequences.
        if (ok()) error_ = std::string(what_) + ": " + why;
    }

    // Tests the bounds alone, not an earlier fault, so fixed() can still take real bytes after
    // one. The result counts only while ok() holds.
    uint8_t byte() {
        if (pos_ >= in_.size()) {
            fail("ends too early");
            return 0;
        }
        return uint8_t(in_[pos_++]);
    }
    // A number cut short returns the part read so far with the fault set, so a caller must test
    // ok() before using it, as count() and section() do. Ten bytes at most are read, which covers
    // 64 bits.
    uint64_t varint() {
        uint64_t v = 0;
        for (int shift = 0; shift < 64 && ok(); shift += 7) {
            const uint8_t b = byte();
            v |= uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        fail("a number runs on past 64 bits");
        return 0;
    }
    // A count no larger than `limit`.
    uint64_t count(uint64_t limit, const char* field) {
        const uint64_t v = varint();
        if (v > limit)
            fail(std::string(field) + " " + std::to_string(v) + " is more than " +
                 std::to_string(limit));
        return ok() ? v : 0;
    }
    uint64_t fixed(int bytes) {
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(byte()) << (8 * i);
        return v;
    }
    // NaN and the infinities are refused as well as negatives, so the sums and comparisons made
    // with times stay meaningful.
    double f64(const char* field, bool mayBeNegative = false) {
        const double v = std::bit_cast<double>(fixed(8));
        if (!std::isfinite(v) || (v < 0 && !mayBeNegative))
            fail(std::string(field) + " is not a time");
        return ok() ? v : 0;
    }
    float f32(const char* field) {
        const float v = std::bit_cast<float>(uint32_t(fixed(4)));
        if (!std::isfinite(v) || v < 0) fail(std::string(field) + " is not a time");
        return ok() ? v : 0;
    }
    std::string text(const char* field) {
        const uint64_t n = count(kMaxTextBytes, field);
        if (n > in_.size() - pos_) fail("ends too early");
        if (!ok()) return {};
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    // A section: its length (within what is left), then a reader of its bytes.
    Reader section(const char* what) {
        const uint64_t n = varint();
        // Compared with what is left rather than as pos_ + n, which could wrap round for a huge
        // claimed length.
        if (ok() && n > in_.size() - pos_)
            fail(std::string("the ") + what + " section claims " + std::to_string(n) +
                 " bytes, more than the file holds");
        // The empty reader returned here has no fault of its own; the fault stays in this one, so
        // the caller has to test the outer reader too.
        if (!ok()) return Reader({}, what);
        Reader inner(in_.substr(pos_, n), what);
        pos_ += n;
        return inner;
    }

  private:
    std::string_view in_;
    size_t pos_ = 0;
    const char* what_;
    std::string error_;
};

// The order here is the format: readStart() must change with it, and so must the version number.
// Negative counts are written as 0, because the cast to unsigned would turn them into huge numbers
// that the reader refuses.
void writeStart(Writer& w, const std::string& version, const StartConditions& s) {
    w.text(version);
    w.fixed(s.seed, 8);
    w.byte(uint8_t(s.mode));
    w.byte(uint8_t(s.difficulty));
    for (int v :
         {s.yumblerFruits, s.cruncherFruits, s.luckyAmulets, s.bestScore, s.scoreLevel, s.language})
        w.varint(uint64_t(std::max(v, 0)));
    w.byte(s.bands);
    w.f32(s.minTime);
    w.f32(s.maxTime);
    w.byte(s.flags);
    w.text(s.playerId);
    for (double t : {s.clock.gameTime, s.clock.realTime, s.clock.fixedTime, s.clock.accumulator,
                     s.clock.scale})
        w.f64(t);
    w.varint(uint64_t(std::max<int64_t>(s.clock.frame, 0)));
}

void readStart(Reader& r, std::string& version, StartConditions& s) {
    version = r.text("the game version");
    s.seed = r.fixed(8);
    const uint8_t mode = r.byte(), difficulty = r.byte();
    // Both checks take the named enumerator as the highest value, so one added after it needs its
    // check moved. An unknown value is still cast below, but the fault makes decode() drop the
    // result.
    if (mode > uint8_t(LevelMode::VivarIzozi)) r.fail("unknown mode " + std::to_string(mode));
    if (difficulty > uint8_t(DiffcultyLevel::GRADUAL))
        r.fail("unknown difficulty " + std::to_string(difficulty));
    s.mode = LevelMode(mode);
    s.difficulty = DiffcultyLevel(difficulty);
    for (int* v : {&s.yumblerFruits, &s.cruncherFruits, &s.luckyAmulets, &s.bestScore,
                   &s.scoreLevel, &s.language})
        *v = int(r.count(kMaxCount, "a count"));
    s.bands = r.byte();
    s.minTime = r.f32("the shortest drop interval");
    s.maxTime = r.f32("the longest drop interval");
    s.flags = r.byte();
    s.playerId = r.text("the player id");
    // Of the clock's times only the accumulator may be negative.
    for (double* t : {&s.clock.gameTime, &s.clock.realTime, &s.clock.fixedTime,
                      &s.clock.accumulator, &s.clock.scale})
        *t = r.f64("the clock", t == &s.clock.accumulator);
    s.clock.frame = int64_t(r.count(uint64_t(INT64_MAX), "the frame number"));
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
    uint32_t h = 2166136261u;  // FNV-1a
    // The bytes are taken as unsigned, since a signed char would extend 0x80 and above into the
    // upper bits and change the sum. The product wraps at 32 bits, as this hash expects.
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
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
    Writer w, start, outcome, frames, hashes;
    w.bytes().append(kMagic, sizeof kMagic);
    w.varint(Replay::kVersion);
    writeStart(start, replay.gameVersion, replay.start);
    outcome.varint(uint64_t(std::max(replay.outcome.score, 0)));
    outcome.varint(uint64_t(std::max(replay.outcome.coins, 0)));
    outcome.byte(uint8_t(replay.outcome.end));
    outcome.f64(replay.outcome.gameTime);
    outcome.fixed(replay.finalHash, 4);
    writeFrames(frames, replay);
    hashes.varint(replay.hashes.size());
    for (uint32_t h : replay.hashes) hashes.fixed(h, 4);
    for (const Writer* s : {&start, &outcome, &frames, &hashes}) w.section(*s);
    // Covers all that comes before it, magic and version included, so it has to be appended last.
    w.fixed(checksum(w.bytes()), 4);
    return std::move(w.bytes());
}

// On refusal out is reset and error says why; on success error is left as it was.
bool decode(std::string_view bytes, Replay& out, std::string& error) {
    out = Replay{};
    auto refuse = [&](std::string why) {
        error = "not a replay: " + std::move(why);
        out = Replay{};
        return false;
    };
    if (bytes.size() > kMaxFileBytes)
        return refuse("the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return refuse("it does not begin as a replay file does");
    // The least that can follow the magic is one byte of version and four of checksum. This also
    // keeps the size subtraction below from wrapping.
    if (bytes.size() < sizeof kMagic + 5) return refuse("the file ends too early");
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader top(bytes.substr(sizeof kMagic, body.size() - sizeof kMagic), "the file");
    const uint64_t version = top.varint();
    // Tested before the sections and the checksum, because another version may lay them out
    // differently and deserves its own message.
    if (top.ok() && version != Replay::kVersion)
        return refuse("it is of format version " + std::to_string(version) + ", this game reads " +
                      std::to_string(Replay::kVersion));
    Reader start = top.section("start");
    Reader outcome = top.section("outcome");
    Reader frames = top.section("frames");
    Reader hashes = top.section("hashes");
    if (!top.ok()) return refuse(top.error());
    if (!top.atEnd()) return refuse("there is more after its last section");
    Reader trailer(bytes.substr(body.size()), "the checksum");
    // Compared before the contents are read, so a damaged file is reported as damaged rather than
    // by whichever field went wrong.
    if (uint32_t(trailer.fixed(4)) != checksum(body)) return refuse("it is damaged (checksum)");

    readStart(start, out.gameVersion, out.start);
    out.outcome.score = int(outcome.count(kMaxCount, "the score"));
    out.outcome.coins = int(outcome.count(kMaxCount, "the coins"));
    const uint8_t end = outcome.byte();
    if (end > uint8_t(EndReason::Left)) outcome.fail("unknown end " + std::to_string(end));
    out.outcome.end = EndReason(end);
    out.outcome.gameTime = outcome.f64("the game time");
    out.finalHash = uint32_t(outcome.fixed(4));
    readFrames(frames, out);
    const uint64_t n = hashes.count(uint64_t(kMaxGameSeconds) + 1, "the hash count");
    // Stops at the first fault, so a count larger than the bytes present does not go on adding
    // zeros.
    for (uint64_t i = 0; i < n && hashes.ok(); ++i) out.hashes.push_back(uint32_t(hashes.fixed(4)));
    // The readings above ran on without testing for faults; here the sections are judged in file
    // order, and bytes left over in one are a fault too.
    for (Reader* r : {&start, &outcome, &frames, &hashes}) {
        if (!r->ok()) return refuse(r->error());
        if (!r->atEnd()) r->fail("has bytes after its end");
        if (!r->ok()) return refuse(r->error());
    }
    return true;
}

}  // namespace game::replay
