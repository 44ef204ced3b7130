// The sound card through SDL: stand-in drivers refused, SDL's buffers filled from the mixer.
#include "engine/platform/audio/sdl_audio_device.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <span>
#include <string_view>

#include "engine/core/log.h"
#include "engine/platform/audio/mixer.h"

namespace eng {

namespace {

constexpr int kBufferSamples = 1024;
// However far the card fell behind, sound never lags the game by more than this (0.1 s).
constexpr std::size_t kMaxBacklog = kSampleRate / 10;

void silentBecause(std::string_view why) {
    Log::info("audio: no device (" + std::string(why) + "), sound is silent");
}

// These drivers open without a sound card behind them.
bool isStandIn(std::string_view driver) {
    return driver == "dummy" || driver == "disk";
}

extern "C" void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA prints eight lines of its own on standard error while SDL tries
// it; they are held back while the device opens, and the reason SDL gives is the one line the
// log gets. SDL loads the same library by the same name, so its handler is the one set here.
class QuietAlsa {
  public:
    QuietAlsa() : library_(dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        if (library_)
            setHandler_ =
                reinterpret_cast<SetHandler>(dlsym(library_, "snd_lib_error_set_handler"));
        if (setHandler_) setHandler_(&ignoreAlsa);
    }
    ~QuietAlsa() {
        if (setHandler_) setHandler_(nullptr);  // ALSA's own again, for anything later
        if (library_) dlclose(library_);
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

  private:
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    void* library_;
    SetHandler setHandler_ = nullptr;
};

}  // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open() {
    const QuietAlsa quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        silentBecause(SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
    const char* driverName = SDL_GetCurrentAudioDriver();
    const std::string_view driver = driverName ? driverName : "";
    if (isStandIn(driver)) {
        silentBecause(std::string(driver) + " driver");
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &SdlAudioDevice::fill;
    want.userdata = device.get();
    SDL_AudioSpec got{};
    // No allowed changes: SDL converts to whatever the card wants, and fill() can rely on mono
    // float samples at our rate.
    device->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device->device_ == 0) {
        silentBecause(SDL_GetError());
        return nullptr;
    }
    device->name_ = "sdl (" + std::string(driver) + ")";
    SDL_PauseAudioDevice(device->device_, 0);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    // Closing waits for a running callback, so the mixer is not touched after this.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::attach(Mixer* mixer) {
    SDL_LockAudioDevice(device_);
    mixer_ = mixer;
    SDL_UnlockAudioDevice(device_);
}

void SdlAudioDevice::fill(void* self, std::uint8_t* stream, int bytes) {
    const std::span<float> out(reinterpret_cast<float*>(stream),
                               std::size_t(bytes) / sizeof(float));
    Mixer* mixer = static_cast<SdlAudioDevice*>(self)->mixer_;
    if (mixer) {
        mixer->pull(out, kMaxBacklog);
    } else {
        std::fill(out.begin(), out.end(), 0.0f);
    }
}

}  // namespace eng
