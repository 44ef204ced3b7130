// The window on SDL: events translated, changed rows uploaded, captures, full screen, pacing.
#include "engine/platform/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/render/bitmap.h"
#include "engine/platform/render/stretch.h"

namespace eng {

namespace {
constexpr Uint32 kSubsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER;
}

struct Window::Impl {
    std::vector<SDL_GameController*> pads;
    SDL_Window* window = nullptr;
    // The window's own pixels, sent to the screen a rectangle at a time: a frame where little
    // changed costs little, and one where nothing changed costs nothing.
    SDL_Surface* surface = nullptr;
    SDL_Rect viewport{0, 0, 1, 1};  // where the picture sits, in window pixels
    Stretch stretch;                // the frame to the viewport's size
    std::vector<std::uint32_t> row;
    std::vector<SDL_Rect> sent;
    std::chrono::steady_clock::time_point lastFrame, nextFrame;
    bool fullscreen = false;
    bool repaint = true;  // the window lost what it showed (exposed, resized, full screen)

    ~Impl() {
        if (window) SDL_DestroyWindow(window);
        for (SDL_GameController* pad : pads) SDL_GameControllerClose(pad);
        SDL_QuitSubSystem(kSubsystems);
    }

    // After a change of size the window has a new surface. One that cannot be had (a window
    // shrunk to nothing) is asked for again at the next frame, and said once.
    void fitViewport() {
        repaint = true;
        const bool had = surface != nullptr;
        surface = SDL_GetWindowSurface(window);
        if (!surface) {
            if (had) Log::error(std::string("window: no surface to draw on: ") + SDL_GetError());
            return;
        }
        const double scale =
            std::min(double(surface->w) / kReferenceWidth, double(surface->h) / kReferenceHeight);
        viewport.w = std::max(1, int(kReferenceWidth * scale));
        viewport.h = std::max(1, int(kReferenceHeight * scale));
        viewport.x = (surface->w - viewport.w) / 2;
        viewport.y = (surface->h - viewport.h) / 2;
    }

    // Window coordinates (points) to reference canvas pixels, through the letterbox.
    Vec2 toReference(int x, int y) const {
        int ww = 1, wh = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        SDL_GetWindowSizeInPixels(window, &pw, &ph);
        const double px = double(x) * pw / ww, py = double(y) * ph / wh;
        return {float((px - viewport.x) * kReferenceWidth / viewport.w),
                float((py - viewport.y) * kReferenceHeight / viewport.h)};
    }

    // Puts the frame's pixels for a rectangle of the viewport (in viewport pixels) on the
    // surface, in whatever format the surface has.
    void show(const Bitmap& frame, const PixelBox& box) {
        if (box.empty()) return;
        const int width = box.x1 - box.x0;
        row.resize(std::size_t(width));
        auto* base = static_cast<std::uint8_t*>(surface->pixels);
        for (int y = box.y0; y < box.y1; ++y) {
            stretch.row(frame, y, box.x0, box.x1, row.data());
            std::uint8_t* to = base + std::ptrdiff_t(viewport.y + y) * surface->pitch +
                               std::ptrdiff_t(viewport.x + box.x0) * surface->format->BytesPerPixel;
            SDL_ConvertPixels(width, 1, SDL_PIXELFORMAT_ARGB8888, row.data(), width * 4,
                              surface->format->format, to, surface->pitch);
        }
        sent.push_back({viewport.x + box.x0, viewport.y + box.y0, width, box.y1 - box.y0});
    }

    // Around a picture narrower (or shorter) than the window, its edges carry on to the
    // window's, a little dimmed: the scene's sky, hills and ground frame the game, never a
    // black band. Rows y0 to y1 of the viewport; the bands above and below follow with them.
    void showSides(int y0, int y1) {
        if (viewport.x <= 0 && viewport.y <= 0) return;
        auto* base = static_cast<std::uint8_t*>(surface->pixels);
        const int bpp = surface->format->BytesPerPixel;
        auto dimmed = [&](int x, int y) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, base + std::ptrdiff_t(y) * surface->pitch + std::ptrdiff_t(x) * bpp,
                        std::size_t(bpp));
            std::uint8_t r = 0, g = 0, b = 0;
            SDL_GetRGB(pixel, surface->format, &r, &g, &b);
            constexpr int kDim = 218;  // of 256
            return SDL_MapRGB(surface->format, std::uint8_t(r * kDim >> 8),
                              std::uint8_t(g * kDim >> 8), std::uint8_t(b * kDim >> 8));
        };
        const int right = viewport.x + viewport.w;
        for (int y = viewport.y + y0; y < viewport.y + y1 && viewport.x > 0; ++y) {
            SDL_Rect left{0, y, viewport.x, 1}, rest{right, y, surface->w - right, 1};
            SDL_FillRect(surface, &left, dimmed(viewport.x, y));
            SDL_FillRect(surface, &rest, dimmed(right - 1, y));
        }
        if (viewport.x > 0) {
            sent.push_back({0, viewport.y + y0, viewport.x, y1 - y0});
            sent.push_back({right, viewport.y + y0, surface->w - right, y1 - y0});
        }
        const int bottom = viewport.y + viewport.h;
        if (viewport.y > 0 && y0 == 0) {  // the band above carries the top row on
            for (int y = 0; y < viewport.y; ++y)
                std::memcpy(base + std::ptrdiff_t(y) * surface->pitch,
                            base + std::ptrdiff_t(viewport.y) * surface->pitch,
                            std::size_t(surface->w) * std::size_t(bpp));
            sent.push_back({0, 0, surface->w, viewport.y});
        }
        if (viewport.y > 0 && y1 == viewport.h) {  // and the band below the bottom row
            for (int y = bottom; y < surface->h; ++y)
                std::memcpy(base + std::ptrdiff_t(y) * surface->pitch,
                            base + std::ptrdiff_t(bottom - 1) * surface->pitch,
                            std::size_t(surface->w) * std::size_t(bpp));
            sent.push_back({0, bottom, surface->w, surface->h - bottom});
        }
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
    const bool invisible =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (invisible && !driverNamed) {
        SDL_QuitSubSystem(kSubsystems);
        error = "no display";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    // The frame is drawn in software; on X11 the window's pixels then go straight to the
    // server, changed rectangles only, where SDL's default would push every frame whole
    // through OpenGL (software GL, without a graphics card).
    if (driver && std::strcmp(driver, "x11") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    width, height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!impl->window) {
        error = SDL_GetError();
        return nullptr;
    }
    impl->fitViewport();
    if (!impl->surface) {
        error = SDL_GetError();
        return nullptr;
    }
    impl->lastFrame = impl->nextFrame = std::chrono::steady_clock::now();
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
            case SDL_QUIT:
                out.kind = WindowEvent::Kind::Quit;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (e.key.repeat) continue;
                out.kind =
                    e.type == SDL_KEYDOWN ? WindowEvent::Kind::KeyDown : WindowEvent::Kind::KeyUp;
                out.key = keyName(e.key.keysym.sym);
                if (out.key == "f11" && e.type == SDL_KEYDOWN) toggleFullscreen();
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // touches also arrive as touch events; take them once
                if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID)
                    continue;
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
                out.pointer =
                    impl_->toReference(int(e.tfinger.x * float(ww)), int(e.tfinger.y * float(wh)));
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
                    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) ==
                        e.cdevice.which) {
                        SDL_GameControllerClose(*it);
                        impl_->pads.erase(it);
                        Log::info("controller disconnected");
                        break;
                    }
                continue;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                out.kind = WindowEvent::Kind::PadButton;
                out.key = SDL_GameControllerGetStringForButton(
                    SDL_GameControllerButton(e.cbutton.button));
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
            default:
                continue;
        }
        handle(out);
    }
}

void Window::present(const Bitmap& frame, std::span<const PixelBox> damage) {
    Impl& w = *impl_;
    if (!w.surface) w.fitViewport();
    if (!w.surface || frame.empty()) return;
    if (w.stretch.fromWidth() != frame.width() || w.stretch.fromHeight() != frame.height() ||
        w.stretch.toWidth() != w.viewport.w || w.stretch.toHeight() != w.viewport.h) {
        w.stretch.resize(frame.width(), frame.height(), w.viewport.w, w.viewport.h);
        w.repaint = true;
    }
    if (!w.repaint && damage.empty()) return;
    if (SDL_MUSTLOCK(w.surface) && SDL_LockSurface(w.surface) != 0) return;
    w.sent.clear();
    if (w.repaint) {
        w.show(frame, {0, 0, w.viewport.w, w.viewport.h});
        w.showSides(0, w.viewport.h);
    } else {
        for (const PixelBox& box : damage) {
            const PixelBox reach = w.stretch.reach(box);
            w.show(frame, reach);
            // a change at the picture's edge carries on into the bands beside it
            if (reach.x0 == 0 || reach.x1 == w.viewport.w || reach.y0 == 0 ||
                reach.y1 == w.viewport.h)
                w.showSides(reach.y0, reach.y1);
        }
    }
    if (SDL_MUSTLOCK(w.surface)) SDL_UnlockSurface(w.surface);
    if (w.repaint) {
        SDL_UpdateWindowSurface(w.window);
    } else {
        SDL_UpdateWindowSurfaceRects(w.window, w.sent.data(), int(w.sent.size()));
    }
    w.repaint = false;
}

bool Window::capture(Bitmap& out, std::string& error) {
    Impl& w = *impl_;
    if (!w.surface) {
        error = "the window has no surface";
        return false;
    }
    out = Bitmap(w.viewport.w, w.viewport.h);
    if (SDL_MUSTLOCK(w.surface) && SDL_LockSurface(w.surface) != 0) {
        error = SDL_GetError();
        return false;
    }
    const auto* from = static_cast<const std::uint8_t*>(w.surface->pixels) +
                       std::ptrdiff_t(w.viewport.y) * w.surface->pitch +
                       std::ptrdiff_t(w.viewport.x) * w.surface->format->BytesPerPixel;
    const int failed =
        SDL_ConvertPixels(w.viewport.w, w.viewport.h, w.surface->format->format, from,
                          w.surface->pitch, SDL_PIXELFORMAT_ARGB8888, out.pixels(), out.stride());
    if (SDL_MUSTLOCK(w.surface)) SDL_UnlockSurface(w.surface);
    if (failed != 0) {
        error = SDL_GetError();
        return false;
    }
    // the window's pixels carry no alpha of their own: the picture is opaque
    for (int i = 0; i < out.width() * out.height(); ++i) out.pixels()[i] |= 0xff000000u;
    return true;
}

void Window::toggleFullscreen() {
    impl_->fullscreen = !impl_->fullscreen;
    SDL_SetWindowFullscreen(impl_->window, impl_->fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    impl_->fitViewport();
}

double Window::pace(int fps) {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::nanoseconds(1'000'000'000 / std::max(1, fps));
    // Frames keep to a fixed schedule, sleeping until each is due; one that is late by more
    // than a frame starts the schedule afresh rather than hurrying to catch up.
    impl_->nextFrame += period;
    Clock::time_point now = Clock::now();
    if (now < impl_->nextFrame) {
        std::this_thread::sleep_until(impl_->nextFrame);
        now = Clock::now();
    } else if (now - impl_->nextFrame > period) {
        impl_->nextFrame = now;
    }
    const double elapsed = std::chrono::duration<double>(now - impl_->lastFrame).count();
    impl_->lastFrame = now;
    return std::min(elapsed, 0.1);  // a long stall counts as a short frame
}

}  // namespace eng
