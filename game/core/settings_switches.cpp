// The central state's settings switches: sound, tutorial, the leaderboard entry, the parental
// gate and network features.
#include "engine/core/log.h"
#include "game/core/game_manager.h"
#include "game/core/game_screen.h"
#include "game/core/parental_gate_control.h"
#include "game/core/toggle_option.h"

namespace game {

namespace {

using Switch = eng::Ref<ToggleOption> GameScreen::*;

// Redraws the current screen's switch for a setting, when the screen has one.
void redraw(Switch which) {
    if (GameScreen* level = GameScreen::current.get())
        if (ToggleOption* option = (level->*which).get()) option->InitToggle();
}

void logSetting(bool value) {
    eng::Log::info(value ? "True" : "False");
}

// Asks the parental gate; a right answer runs `granted`, a wrong one leaves the gate up with
// a new sum.
void askGate(GameManager& gm, void (*granted)(GameManager&)) {
    ParentalGateControl* gate = gm.parentalGateControl.get();
    if (!gate) return;
    gate->Show([granted](bool right) {
        GameManager* state = GameManager::instance.get();
        if (state && right) granted(*state);
    });
}

void call(void (*hook)()) {
    if (hook) hook();
}

}  // namespace

void GameManager::enableSound() {
    sound = !sound;
    redraw(&GameScreen::soundButton);
    SaveData();
}

void GameManager::enableTutorial() {
    tutorial = !tutorial;
    redraw(&GameScreen::tutorialButton);
    logSetting(tutorial);
    SaveData();
}

void GameManager::enableLeaderBoard() {
    showInLeaderBoard = !showInLeaderBoard;
    redraw(&GameScreen::postButton);
    logSetting(showInLeaderBoard);
    SaveData();
}

// Turning the gate on never asks it; turning it off takes a right answer.
void GameManager::enableParentalGate() {
    if (parentalGate) {
        askGate(*this, [](GameManager& gm) {
            gm.parentalGate = false;
            redraw(&GameScreen::parentalButton);
        });
    } else {
        parentalGate = true;
        redraw(&GameScreen::parentalButton);
    }
    logSetting(parentalGate);
    SaveData();
}

// Network features need the sign-in agreement first. Turning them off signs out of both
// services at once; turning them on (through the gate while it is on) signs in.
void GameManager::enableNetworkFeatures() {
    if (!agreementAccepted) {
        const auto openAgreement = [](GameManager&) { call(GameManager::openSignInAgreement); };
        if (parentalGate)
            askGate(*this, openAgreement);
        else
            openAgreement(*this);
        return;
    }
    const auto turnOn = [](GameManager& gm) {
        gm.allowToConnect = true;
        call(GameManager::signIn);
        redraw(&GameScreen::networkButton);
    };
    if (allowToConnect) {
        allowToConnect = connected = connected1stTime = false;
        call(signOut);
        redraw(&GameScreen::networkButton);
    } else if (parentalGate) {
        askGate(*this, turnOn);
    } else {
        turnOn(*this);
    }
    logSetting(allowToConnect);
    SaveData();
}

}  // namespace game
