// Game time, real time and the time scale, the fixed physics step and the frame count.
#pragma once

#include <cstdint>

namespace eng {

// Game time runs at real time times the scale (0 while paused); real time always runs.
// Physics steps are a fixed 0.02 s of game time.
class Time {
public:
    static constexpr double kFixedStep = 0.02;

    double time() const { return gameTime_; }
    double deltaTime() const { return gameDelta_; }
    double realTime() const { return realTime_; }
    double realDeltaTime() const { return realDelta_; }
    double fixedTime() const { return fixedTime_; }
    double timeScale() const { return scale_; }
    void setTimeScale(double scale) { scale_ = scale < 0 ? 0 : scale; }
    int64_t frameCount() const { return frame_; }
    int targetFrameRate() const { return targetFps_; }
    void setTargetFrameRate(int fps) { targetFps_ = fps > 0 ? fps : 30; }

    // Everything the clock holds, so that a recorded game can be played from the very instant
    // it started: waits end and physics steps fall on the same frames as they did then.
    struct State {
        double gameTime = 0, realTime = 0, fixedTime = 0, accumulator = 0, scale = 1;
        int64_t frame = 0;
    };
    State state() const { return {gameTime_, realTime_, fixedTime_, accumulator_, scale_, frame_}; }
    void restore(const State& s) {
        gameTime_ = s.gameTime;
        realTime_ = s.realTime;
        fixedTime_ = s.fixedTime;
        accumulator_ = s.accumulator;
        scale_ = s.scale;
        frame_ = s.frame;
        gameDelta_ = realDelta_ = 0;
    }

private:
    friend class Engine;
    double gameTime_ = 0, gameDelta_ = 0, realTime_ = 0, realDelta_ = 0, fixedTime_ = 0;
    double scale_ = 1, accumulator_ = 0;
    int64_t frame_ = 0;
    int targetFps_ = 30;
};

}  // namespace eng
