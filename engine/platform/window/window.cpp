// The window on SDL: events translated, changed rows uploaded, captures, full screen, pacing.
#include "engine/platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/render/bitmap.h"

namespace eng {

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
}

struct Window::Impl {
    std::vector<SDL_GameController*> pads;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureW = 0, textureH = 0;
    SDL_Rect viewport{0, 0, 1, 1};  // where the picture sits, in output pixels
    Uint64 lastFrame = 0;
    bool fullscreen = false;
    // The picture on screen, so that an unchanged frame (a menu at rest, the pause screen) is
    // not sent again: uploading and presenting it is most of an idle frame's cost.
    std::vector<std::uint32_t> shown;
    bool repaint = true;  // the window lost what it showed (exposed, resized, full screen)
    int outputW = 0, outputH = 0;

    ~Impl() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
        SDL_QuitSubSystem(kSubsystems);
    }

    void fitViewport() {
        repaint = true;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer, &w, &h);
        outputW = w;
        outputH = h;
        const double scale = std::min(double(w) / kReferenceWidth, double(h) / kReferenceHeight);
        viewport.w = std::max(1, int(kReferenceWidth * scale));
        viewport.h = std::max(1, int(kReferenceHeight * scale));
        viewport.x = (w - viewport.w) / 2;
        viewport.y = (h - viewport.h) / 2;
    }

    // Window coordinates (points) to reference canvas pixels, through the letterbox.
    Vec2 toReference(int x, int y) const {
        int ww = 1, wh = 1, ow = 1, oh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetRendererOutputSize(renderer, &ow, &oh);
        const double px = double(x) * ow / ww, py = double(y) * oh / wh;
        return {float((px - viewport.x) * kReferenceWidth / viewport.w),
                float((py - viewport.y) * kReferenceHeight / viewport.h)};
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::~Window() = default;

std::unique_ptr<Window> Window::open(const std::string& title, int width, int height,
                                     std::string& error) {
    // Without a display SDL falls back to drivers that draw nowhere; a game nobody can see is
    // no window, unless a video driver was asked for by name.
    const bool driverNamed = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
    if (!driverNamed && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
        error = "no display";
        return nullptr;
    }
    if (SDL_InitSubSystem(kSubsystems) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !driverNamed) {
        SDL_QuitSubSystem(kSubsystems);
        error = "no display";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (impl->window) impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    if (!impl->renderer) {
        error = SDL_GetError();
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    impl->fitViewport();
    impl->lastFrame = SDL_GetPerformanceCounter();
    return std::unique_ptr<Window>(new Window(std::move(impl)));
}

static std::string keyName(SDL_Keycode code) {
    std::string name = SDL_GetKeyName(code);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

void Window::pollEvents(const std::function<void(const WindowEvent&)>& handle) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        WindowEvent out;
        switch (e.type) {
            case SDL_QUIT: out.kind = WindowEvent::Kind::Quit; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat) continue;
                out.kind = e.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
                out.key = keyName(e.key.keysym.sym);
                if (out.key == "f11" && e.type == SDL_KEYDOWN) toggleFullscreen();
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // touches also arrive as touch events; take them once
                if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) continue;
                out.kind = e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::PointerDown
                                                         : WindowEvent::Kind::PointerUp;
                out.pointer = impl_->toReference(e.button.x, e.button.y);
                break;
            case SDL_TEXTINPUT:
                out.kind = WindowEvent::Kind::Text;
                out.key = e.text.text;
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                int ww = 1, wh = 1;
                SDL_GetWindowSize(impl_->window, &ww, &wh);
                out.kind = e.type == SDL_FINGERDOWN ? WindowEvent::Kind::PointerDown
                           : e.type == SDL_FINGERUP ? WindowEvent::Kind::PointerUp
                                                    : WindowEvent::Kind::PointerMove;
                out.pointer = impl_->toReference(int(e.tfinger.x * float(ww)), int(e.tfinger.y * float(wh)));
                out.finger = int(e.tfinger.fingerId & 0x7fffffff);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                    impl_->pads.push_back(pad);
                    Log::info(std::string("controller connected: ") + SDL_GameControllerName(pad));
                }
                continue;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (auto it = impl_->pads.begin(); it != impl_->pads.end(); ++it)
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
                        SDL_GameControllerClose(*it);
                        impl_->pads.erase(it);
                        Log::info("controller disconnected");
                        break;
                    }
                continue;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                out.kind = WindowEvent::Kind::PadButton;
                out.key = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
                out.down = e.type == SDL_CONTROLLERBUTTONDOWN;
                break;
            case SDL_CONTROLLERAXISMOTION:
                out.kind = WindowEvent::Kind::PadAxis;
                out.key = SDL_GameControllerGetStringForAxis(SDL_GameControllerAxis(e.caxis.axis));
                out.value = std::clamp(float(e.caxis.value) / 32767.f, -1.f, 1.f);
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which == SDL_TOUCH_MOUSEID) continue;
                out.kind = WindowEvent::Kind::PointerMove;
                out.pointer = impl_->toReference(e.motion.x, e.motion.y);
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) impl_->fitViewport();
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) impl_->repaint = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                    out.kind = WindowEvent::Kind::FocusLost;
                else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
                    out.kind = WindowEvent::Kind::FocusGained;
                else
                    continue;
                break;
            default: continue;
        }
        handle(out);
    }
}

// The band of rows in which `frame` differs from the picture on screen (empty when it does
// not), remembering the new picture.
static SDL_Rect changedRows(std::vector<std::uint32_t>& shown, const Bitmap& frame) {
    const std::uint32_t* pixels = frame.pixels();
    const int w = frame.width(), h = frame.height();
    const size_t count = size_t(w) * size_t(h);
    if (shown.size() != count) {
        shown.assign(pixels, pixels + count);
        return {0, 0, w, h};
    }
    auto rowDiffers = [&](int y) {
        const size_t at = size_t(y) * size_t(w);
        return !std::equal(pixels + at, pixels + at + w, shown.begin() + std::ptrdiff_t(at));
    };
    int top = 0, bottom = h;
    while (top < h && !rowDiffers(top)) ++top;
    if (top == h) return {0, 0, 0, 0};
    while (bottom > top && !rowDiffers(bottom - 1)) --bottom;
    const size_t from = size_t(top) * size_t(w), to = size_t(bottom) * size_t(w);
    std::copy(pixels + from, pixels + to, shown.begin() + std::ptrdiff_t(from));
    return {0, top, w, bottom - top};
}

void Window::present(const Bitmap& frame) {
    Impl& w = *impl_;
    const bool sameSize = w.texture && w.textureW == frame.width() && w.textureH == frame.height();
    SDL_Rect band = changedRows(w.shown, frame);
    if (!sameSize) band = {0, 0, frame.width(), frame.height()};
    if (band.h == 0 && !w.repaint) return;
    w.repaint = false;
    if (!w.texture || w.textureW != frame.width() || w.textureH != frame.height()) {
        if (w.texture) SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, frame.width(), frame.height());
        // the frame is the whole picture: copied, not blended over what was there
        SDL_SetTextureBlendMode(w.texture, SDL_BLENDMODE_NONE);
        w.textureW = frame.width();
        w.textureH = frame.height();
    }
    if (band.h > 0)  // only the rows that changed travel to the texture
        SDL_UpdateTexture(w.texture, &band, frame.pixels() + size_t(band.y) * size_t(frame.width()),
                          frame.stride());
    // Shown pixel for pixel, nearest sampling gives the same picture as linear at a fraction of
    // the cost on software GL; and a picture that fills the window leaves no bars to clear.
    const bool oneToOne = w.viewport.w == frame.width() && w.viewport.h == frame.height();
    SDL_SetTextureScaleMode(w.texture, oneToOne ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    if (w.viewport.w != w.outputW || w.viewport.h != w.outputH) {
        SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        SDL_RenderClear(w.renderer);
    }
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &w.viewport);
    SDL_RenderPresent(w.renderer);
}

bool Window::capture(Bitmap& out, std::string& error) {
    Impl& w = *impl_;
    out = Bitmap(w.viewport.w, w.viewport.h);
    if (SDL_RenderReadPixels(w.renderer, &w.viewport, SDL_PIXELFORMAT_ARGB8888, out.pixels(),
                             out.stride()) != 0) {
        error = SDL_GetError();
        return false;
    }
    out.touch();
    return true;
}

void Window::toggleFullscreen() {
    impl_->fullscreen = !impl_->fullscreen;
    SDL_SetWindowFullscreen(impl_->window, impl_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->fitViewport();
}

double Window::pace(int fps) {
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const Uint64 period = freq / Uint64(std::max(1, fps));
    Uint64 now = SDL_GetPerformanceCounter();
    if (now - impl_->lastFrame < period) {
        SDL_Delay(Uint32((period - (now - impl_->lastFrame)) * 1000 / freq));
        now = SDL_GetPerformanceCounter();
    }
    const double elapsed = double(now - impl_->lastFrame) / double(freq);
    impl_->lastFrame = now;
    return std::min(elapsed, 0.1);  // a long stall counts as a short frame
}

}  // namespace eng
