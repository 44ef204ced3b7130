// A component that journals every step it receives, for the tests of the frame's order.
#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

// A component that writes each step it receives into a shared journal, as "name.step".
struct Recorder : eng::Component {
    std::vector<std::string>* journal = nullptr;
    std::string label;
    bool destroyInAwake = false;

    Recorder(std::vector<std::string>* j, std::string l) : journal(j), label(std::move(l)) {}
    void note(const char* step) { journal->push_back(label + "." + step); }
    void awake() override {
        note("awake");
        if (destroyInAwake) gameObject().destroy();
    }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void fixedUpdate() override { note("fixed"); }
    void onDestroy() override { note("destroy"); }
};

inline constexpr double kFrame = 1.0 / 30.0;

// Keeps only the journal entries that end with the given step.
inline std::vector<std::string> only(const std::vector<std::string>& j, const std::string& step) {
    std::vector<std::string> out;
    for (const auto& e : j)
        if (e.size() > step.size() && e.compare(e.size() - step.size(), step.size(), step) == 0)
            out.push_back(e);
    return out;
}
