// The UI tests' fixture: one screen with a canvas, an event system, its input module, buttons.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_module.h"

inline constexpr double kFrame = 1.0 / 30.0;

// The axes a screen's input module reads, keyboard and a Switch-style dpad.
inline eng::AxisTable uiAxes() {
    using eng::Key;
    using eng::PadButton;
    return {
        {.name = "Horizontal", .negativeKeys = {Key::Left}, .positiveKeys = {Key::Right}},
        {.name = "Vertical", .negativeKeys = {Key::Down}, .positiveKeys = {Key::Up}},
        {.name = "Switch Vertical",
         .negativeButtons = {PadButton::DpadDown},
         .positiveButtons = {PadButton::DpadUp}},
        {.name = "Submit", .positiveKeys = {Key::Return}},
        {.name = "Cancel", .positiveKeys = {Key::Escape}},
    };
}

// One loaded screen with a canvas, an event system and its input module.
struct UiTest : ::testing::Test {
    eng::Engine engine;
    eng::Input input{engine, uiAxes()};
    eng::Scene* scene = nullptr;
    eng::GameObject* canvas = nullptr;
    eng::EventSystem* events = nullptr;
    eng::InputModule* module = nullptr;

    void SetUp() override {
        engine.registry().add(0, "ui", nullptr);
        scene = engine.loadSceneNow(0);
        canvas = scene->create("Canvas");
        canvas->addComponent<eng::Canvas>();
        eng::GameObject* es = scene->create("EventSystem");
        events = es->addComponent<eng::EventSystem>();
        module = es->addComponent<eng::InputModule>();
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }

    // A 200 x 100 button whose centre sits `at` from the canvas centre (y up); counts clicks.
    eng::Button* button(const char* name, eng::Vec2 at, int* clicks = nullptr,
                        eng::GameObject* parent = nullptr) {
        eng::GameObject* o = scene->create(name, parent ? parent : canvas);
        o->layout() = {.anchoredPosition = at, .size = {200, 100}};
        auto* b = o->addComponent<eng::Button>();
        if (clicks) b->onClick.add([clicks] { ++*clicks; });
        return b;
    }

    // Screen point of a canvas position given from its centre, y up.
    static eng::Vec2 screen(eng::Vec2 fromCentre) {
        return {540 + fromCentre.x, 960 - fromCentre.y};
    }

    void tapKey(eng::Key key) {
        input.keyDown(key);
        frame();
        input.keyUp(key);
        frame();
    }
    void tapPointer(eng::Vec2 down, eng::Vec2 up) {
        input.pointerDown(down);
        frame();
        input.pointerUp(up);
        frame();
    }
};
