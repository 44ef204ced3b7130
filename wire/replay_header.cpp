// The replay file's frame and its start and outcome sections, in varints, fixed-width numbers
// and texts.
#include "wire/replay_header.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace wire::replay {

namespace {

// Turns the start and outcome of a game into bytes and back, and wraps four sections into one
// checksummed file. Writing goes from a Writer per section through closeFile to sealed; reading
// goes from openFile, which splits the file into a Reader per section, to readStart and
// readOutcome, with readHeader joining these steps. Readers hold views into the caller's bytes, so
// those bytes must outlive them. A fault is kept in its Reader while reading goes on, so callers
// check ok() before they use what was read.
constexpr char kMagic[4] = {'Y', 'M', 'R', 'P'};

}  // namespace

// The product wraps modulo 2^32, as the hash needs. Taking each char as unsigned keeps bytes from
// 0x80 up from being sign-extended, which would change the hash on platforms where char is signed.
std::uint32_t checksum(std::string_view bytes) {
    std::uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

std::string sealed(std::string_view body) {
    Writer w;
    w.bytes() = body;
    w.fixed(checksum(body), 4);
    // bytes() gives a reference, so without the move the whole file would be copied here.
    return std::move(w.bytes());
}

// Seven bits a byte, lowest first, with the high bit set on each byte but the last: 300 becomes
// 0xAC 0x02, and 0 is a single zero byte.
void Writer::varint(std::uint64_t v) {
    while (v >= 0x80) {
        byte(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    byte(std::uint8_t(v));
}

// Lowest byte first whatever the machine's own byte order; bits above the given width are dropped.
void Writer::fixed(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) byte(std::uint8_t(v >> (8 * i)));
}

void Writer::f64(double v) {
    fixed(std::bit_cast<std::uint64_t>(v), 8);
}

void Writer::f32(float v) {
    fixed(std::bit_cast<std::uint32_t>(v), 4);
}

void Writer::text(const std::string& s) {
    varint(s.size());
    out_ += s;
}

void Writer::section(const Writer& inner) {
    varint(inner.out_.size());
    out_ += inner.out_;
}

// The reader's name and colon go in front, so error_ is not empty even for an empty reason and
// ok() turns false.
void Reader::fail(const std::string& why) {
    if (ok()) error_ = std::string(what_) + ": " + why;
}

std::uint8_t Reader::byte() {
    if (pos_ >= in_.size()) {
        fail("ends too early");
        return 0;
    }
    return std::uint8_t(in_[pos_++]);
}

std::uint64_t Reader::varint() {
    std::uint64_t v = 0;
    // Shifts run from 0 to 63, so at most ten bytes are taken. At the end of the input byte()
    // gives 0, which has no continuation bit, and the loop returns with the fault already set.
    for (int shift = 0; shift < 64 && ok(); shift += 7) {
        const std::uint8_t b = byte();
        v |= std::uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
    // A reader that had failed before the call also lands here, but fail keeps its first message.
    fail("a number runs on past 64 bits");
    return 0;
}

std::uint64_t Reader::count(std::uint64_t limit, const char* field) {
    const std::uint64_t v = varint();
    if (v > limit)
        fail(std::string(field) + " " + std::to_string(v) + " is more than " +
             std::to_string(limit));
    // A refused value comes back as 0, so callers can narrow the result to int without checking
    // first.
    return ok() ? v : 0;
}

std::uint64_t Reader::fixed(int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(byte()) << (8 * i);
    return v;
}

double Reader::f64(const char* field, bool mayBeNegative) {
    const double v = std::bit_cast<double>(fixed(8));
    // NaN compares false with 0, so only the isfinite test catches it.
    if (!std::isfinite(v) || (v < 0 && !mayBeNegative)) fail(std::string(field) + " is not a time");
    return ok() ? v : 0;
}

float Reader::f32(const char* field) {
    const float v = std::bit_cast<float>(std::uint32_t(fixed(4)));
    if (!std::isfinite(v) || v < 0) fail(std::string(field) + " is not a time");
    return ok() ? v : 0;
}

std::string Reader::text(const char* field) {
    const std::uint64_t n = count(kMaxTextBytes, field);
    // Compared with what is left rather than as pos_ + n, which cannot wrap because pos_ never
    // passes the size.
    if (n > in_.size() - pos_) fail("ends too early");
    if (!ok()) return {};
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    return s;
}

Reader Reader::section(const char* what) {
    const std::uint64_t n = varint();
    if (ok() && n > in_.size() - pos_)
        fail(std::string("the ") + what + " section claims " + std::to_string(n) +
             " bytes, more than the file holds");
    // The fault stays with this outer reader; the empty one returned has no error of its own, so
    // the outer one must be checked too.
    if (!ok()) return Reader({}, what);
    Reader inner(in_.substr(pos_, n), what);
    pos_ += n;
    return inner;
}

void writeStart(Writer& w, const Start& s) {
    w.text(s.gameVersion);
    w.fixed(s.seed, 8);
    w.byte(s.mode);
    w.byte(s.difficulty);
    // Negative values are stored as 0: cast straight to unsigned, -1 would become a ten-byte
    // number that readStart refuses as above its limit.
    for (int v :
         {s.yumblerFruits, s.cruncherFruits, s.luckyAmulets, s.bestScore, s.scoreLevel, s.language})
        w.varint(std::uint64_t(std::max(v, 0)));
    w.byte(s.bands);
    w.f32(s.minTime);
    w.f32(s.maxTime);
    w.byte(s.flags);
    w.text(s.playerId);
    for (double t : {s.gameTime, s.realTime, s.fixedTime, s.accumulator, s.timeScale}) w.f64(t);
    w.varint(std::uint64_t(std::max<std::int64_t>(s.frame, 0)));
    w.text(s.ticket);
}

// Reads in exactly the order writeStart writes, since the bytes carry no field names. An unknown
// mode or difficulty does not stop the reading; it only marks the reader as failed.
void readStart(Reader& r, std::uint32_t version, Start& s) {
    s.gameVersion = r.text("the game version");
    s.seed = r.fixed(8);
    s.mode = r.byte();
    s.difficulty = r.byte();
    if (s.mode > kLastMode) r.fail("unknown mode " + std::to_string(s.mode));
    if (s.difficulty > kGradual) r.fail("unknown difficulty " + std::to_string(s.difficulty));
    for (int* v : {&s.yumblerFruits, &s.cruncherFruits, &s.luckyAmulets, &s.bestScore,
                   &s.scoreLevel, &s.language})
        *v = int(r.count(kMaxCount, "a count"));
    s.bands = r.byte();
    s.minTime = r.f32("the shortest drop interval");
    s.maxTime = r.f32("the longest drop interval");
    s.flags = r.byte();
    s.playerId = r.text("the player id");
    // Only the accumulator may be below zero; the other clock values are refused when negative.
    for (double* t : {&s.gameTime, &s.realTime, &s.fixedTime, &s.accumulator, &s.timeScale})
        *t = r.f64("the clock", t == &s.accumulator);
    s.frame = std::int64_t(r.count(std::uint64_t(INT64_MAX), "the frame number"));
    // Version 1 has no ticket bytes, so the field keeps what it held, empty in a fresh Start.
    if (version >= 2) s.ticket = r.text("the ticket");
}

void writeOutcome(Writer& w, const Outcome& o) {
    w.varint(std::uint64_t(std::max(o.score, 0)));
    w.varint(std::uint64_t(std::max(o.coins, 0)));
    w.byte(o.end);
    w.f64(o.gameTime);
    w.fixed(o.finalHash, 4);
}

void readOutcome(Reader& r, Outcome& o) {
    o.score = int(r.count(kMaxCount, "the score"));
    o.coins = int(r.count(kMaxCount, "the coins"));
    o.end = r.byte();
    if (o.end > kLastEnd) r.fail("unknown end " + std::to_string(o.end));
    o.gameTime = r.f64("the game time");
    o.finalHash = std::uint32_t(r.fixed(4));
}

bool openFile(std::string_view bytes, Sections& out, std::string& error) {
    if (bytes.size() > kMaxFileBytes) {
        error = "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
        return false;
    }
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "it does not begin as a replay file does";
        return false;
    }
    // The least that can follow the magic is one version byte and four of checksum. Without this
    // test a 6-byte file would leave a 2-byte body, and body.size() - sizeof kMagic below would
    // wrap.
    if (bytes.size() < sizeof kMagic + 5) {
        error = "the file ends too early";
        return false;
    }
    // a damaged file says so, whatever its broken bytes would make of its sections
    const std::string_view body = bytes.substr(0, bytes.size() - 4);
    Reader trailer(bytes.substr(body.size()), "the checksum");
    if (std::uint32_t(trailer.fixed(4)) != checksum(body)) {
        error = "it is damaged (checksum)";
        return false;
    }
    // The view leaves out the checksum, so no section can claim its bytes.
    Reader top(bytes.substr(sizeof kMagic, body.size() - sizeof kMagic), "the file");
    const std::uint64_t version = top.varint();
    // When the version itself could not be read, this is skipped and the reader's own error is
    // reported further down.
    if (top.ok() && (version < kOldestFormatVersion || version > kFormatVersion)) {
        error = "it is of format version " + std::to_string(version) + ", this program reads " +
                std::to_string(kOldestFormatVersion) + " to " + std::to_string(kFormatVersion);
        return false;
    }
    out.version = std::uint32_t(version);
    // The sections follow one another in closeFile's order. `out` is filled before the last
    // checks, so it counts only when true is returned.
    out.start = top.section("start");
    out.outcome = top.section("outcome");
    out.frames = top.section("frames");
    out.hashes = top.section("hashes");
    if (!top.ok()) {
        error = top.error();
        return false;
    }
    if (!top.atEnd()) {
        error = "there is more after its last section";
        return false;
    }
    return true;
}

std::string closeFile(const Writer& start, const Writer& outcome, const Writer& frames,
                      const Writer& hashes) {
    Writer w;
    w.bytes().append(kMagic, sizeof kMagic);
    w.varint(kFormatVersion);
    for (const Writer* s : {&start, &outcome, &frames, &hashes}) w.section(*s);
    // The magic and version are under the checksum too, matching the span openFile hashes.
    return sealed(w.bytes());
}

std::optional<Header> readHeader(std::string_view bytes, std::string& error) {
    Sections sections;
    if (!openFile(bytes, sections, error)) return std::nullopt;
    Header header;
    header.version = sections.version;
    readStart(sections.start, sections.version, header.start);
    readOutcome(sections.outcome, header.outcome);
    // Leftover bytes in a section are a fault as well. The frames and hashes are not looked into
    // here, only their lengths were checked by openFile.
    for (Reader* r : {&sections.start, &sections.outcome}) {
        if (r->ok() && !r->atEnd()) r->fail("has bytes after its end");
        if (!r->ok()) {
            error = r->error();
            return std::nullopt;
        }
    }
    return header;
}

}  // namespace wire::replay
