// Any bytes as a replay file: the reader never crashes, hangs or allocates without bound, and
// whatever it accepts is within the limits and reads back the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/replay/replay_file.h"
#include "wire/replay_header.h"

namespace {

using namespace game::replay;

void check(std::string_view bytes) {
    Replay replay;
    std::string error;
    if (!decode(bytes, replay, error)) {
        if (error.empty() || !replay.frames.empty()) std::abort();  // refused, with a reason
        return;
    }
    double seconds = 0;
    for (const Frame& f : replay.frames) {
        if (!(f.realDelta >= 0 && f.realDelta <= kMaxFrameSeconds)) std::abort();
        if (f.eventsEnd > replay.events.size()) std::abort();
        seconds += f.realDelta;
    }
    if (seconds > kMaxGameSeconds || replay.frames.size() > kMaxFrames) std::abort();
    const std::string again = encode(replay);
    Replay back;
    if (!decode(again, back, error) || encode(back) != again) std::abort();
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
