// The desktop window: a letterboxed portrait picture, full screen, paced frames and input.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/core/math.h"
#include "engine/platform/render/pixel_box.h"

namespace eng {

class Bitmap;

struct WindowEvent {
    enum class Kind {
        Quit,
        KeyDown,
        KeyUp,
        Text,
        PointerDown,
        PointerUp,
        PointerMove,
        PadButton,
        PadAxis,
        FocusLost,
        FocusGained
    };
    Kind kind = Kind::Quit;
    // A key's lower-case name ("left", "return", "a", "f11"), typed text, or a controller
    // button's or axis' game-controller name ("a", "leftshoulder", "dpup", "leftx").
    std::string key;
    Vec2 pointer;       // in reference canvas pixels (1080x1920, y down from the top-left)
    int finger = -1;    // -1 for the mouse, else the touch's finger
    bool down = false;  // a controller button
    float value = 0;    // a controller axis, -1..1
};

// The desktop window: a portrait 9:16 picture, letterboxed into whatever size the window has,
// F11 for full screen, the frame paced to the target rate. Game controllers are opened as they
// are plugged in; a touch is reported as a pointer with its finger.
class Window {
  public:
    static constexpr int kReferenceWidth = 1080, kReferenceHeight = 1920;

    // Null with a reason when there is no display.
    static std::unique_ptr<Window> open(const std::string& title, int width, int height,
                                        std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Hands every pending event to `handle`.
    void pollEvents(const std::function<void(const WindowEvent&)>& handle);
    // Shows a frame that differs from the one before only inside `damage` (frame pixels); the
    // picture keeps its proportions, with bars where the window differs. Nothing is sent when
    // nothing changed, unless the window lost its picture (exposed, resized, full screen).
    void present(const Bitmap& frame, std::span<const PixelBox> damage);
    void toggleFullscreen();
    // What the window shows now, as the picture inside the letterbox, read back from the screen.
    bool capture(Bitmap& out, std::string& error);
    // Sleeps until 1/fps after the previous call and returns the real seconds since it.
    double pace(int fps);

    struct Impl;

  private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
