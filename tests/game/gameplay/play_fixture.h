// A game screen in play: the character, the spawner and its pools.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/input/input.h"
#include "engine/platform/audio/clip.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/world/audio.h"
#include "engine/world/physics.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/core/save_system.h"
#include "game/gameplay/collecable_controller.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/start_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/game_instances.h"

namespace game::testing {

// One frame lasts a thirtieth of a second; seconds() counts 30 frames to the second, so the two
// must change together.
inline constexpr double kFrame = 1.0 / 30.0;
// The lanes and the spawn points share these x values, so an object dropped straight down from a
// spawn point comes to the lane below it.
inline constexpr float kLaneX = 3.0f;     // left lane at -3, right lane at +3
inline constexpr float kSpawnY = 9.0f;    // spawn points at the top of the field
inline constexpr float kPlayerY = -7.0f;  // the character stands near the bottom
// This lies below kPlayerY, so a falling object passes the height of the character before it gets
// to the ground.
inline constexpr float kGroundY = -9.4f;  // the ground line below the field

// How many objects of each kind the pools hold.
struct Pools {
    // The defaults give seven objects in the item pool and five in the obstacle pool. The two
    // amulets are not counted here, since the spawner gets one of each whatever these numbers say.
    int item1 = 3, item2 = 2, item3 = 2, obstacle1 = 3, obstacle2 = 2;
};

// A game screen built the way content builds one: the central state, a level controller with
// its prompts, a spawner with its pools, spawn points and effect visuals, the character on its
// three lanes, the ground line and a pool of sound sources. Nothing runs until `build`.
struct PlayScreen : ::testing::Test {
    // The folder is declared before the storage because the storage takes its root on
    // construction. Members are destroyed in reverse order, so the folder also outlives the
    // storage that uses it.
    eng::testing::TempFolder folder;
    eng::DiskStorage storage{folder.root(), ""};
    eng::FakeSystemInfo system;
    // The engine stands after the storage and system it is given pointers to, and before the
    // physics, input and audio that take a reference to it. Moving it would break one of these
    // lifetimes.
    eng::Engine engine{11};
    eng::PhysicsSystem physics{engine};
    eng::Input input{engine,
                     {{.name = "PS4 L1", .positiveButtons = {eng::PadButton::LeftShoulder}},
                      {.name = "PS4 R1", .positiveButtons = {eng::PadButton::RightShoulder}}}};
    eng::AudioSystem audio{engine, false};
    // A tenth of a second of samples, about three frames at kFrame, so a sound spans several
    // frames and then ends by itself. The two clips are separate objects because playing() tells
    // sounds apart by the address of their clip.
    const eng::Clip beep{"beep", std::vector<float>(eng::kSampleRate / 10, 0.1f)};
    const eng::Clip tick{"tick", std::vector<float>(eng::kSampleRate / 10, 0.2f)};

    // These stay null until build() has loaded the scene, so a test must call build() before it
    // uses them or a helper that relies on them.
    GameManager* gm = nullptr;
    LevelController* level = nullptr;
    DropsController* drops = nullptr;
    PlayerController* player = nullptr;
    eng::GameObject* ground = nullptr;
    eng::GameObject* stranger = nullptr;  // an untagged collider

    // Static fields outlive a test, so the developer switch and the drop times are set again here
    // before each one. The platform pointers are in place before build() loads the scene, so
    // components that start there find them.
    void SetUp() override {
        game::testing::forgetInstances();
        PlayerController::devKeys = false;
        DropsController::minTime = 1.0f;
        DropsController::maxTime = 2.0f;
        engine.platform().storage = &storage;
        engine.platform().system = &system;
    }
    void TearDown() override { PlayerController::devKeys = false; }

    // Registers the scene under index 0, loads it and runs one frame. The builder captures its
    // arguments by value because the registry keeps it beyond this statement; the fixture itself
    // is captured by pointer and must outlive the engine's use of it.
    void build(LevelMode mode = LevelMode::VivureVorira,
               PlayerControls controls = PlayerControls::KEYBOARD,
               ControllerType controllerType = ControllerType::PC, Pools pools = {}) {
        engine.registry().add(0, "game", [=, this](eng::Scene& s) {
            gm = s.create("GameManager")->addComponent<GameManager>();
            buildSounds(s);
            // The spawner is made before the level controller because the controller is handed the
            // pointer a few lines below; in the other order it would receive null.
            drops = buildSpawner(s, mode, pools);
            level = s.create("LevelController")->addComponent<LevelController>();
            level->sceneType = SceneType::GAMESCENE;
            level->drops = drops;
            level->damage = s.create("damage")->addComponent<eng::Slider>();
            level->damage->setRange(0, 10);
            // The loop runs over the addresses of the two prompt fields, so comparing the address
            // tells which language is being made and picks the object's name.
            for (auto* prompt : {&level->arStartText, &level->enStartText}) {
                *prompt = s.create(prompt == &level->arStartText ? "arStartText" : "enStartText");
                (*prompt)->addComponent<StartText>();
            }
            player = buildPlayer(s, controls, controllerType);
            ground = s.create("ground");
            ground->setTag("Terminator");
            ground->transform().localPosition = {0, kGroundY};
            auto* line = ground->addComponent<eng::Collider>();
            line->shape = eng::ColliderShape::Box;
            // At 10.8 the line is wider than the 6 units between the outer lanes, so it reaches
            // under all three.
            line->size = {10.8f, 0.2f};
            stranger = s.create("stranger");
            stranger->addComponent<eng::Collider>();
        });
        engine.loadSceneNow(0);
        frames(1);  // every component starts
    }

    void buildSounds(eng::Scene& s) {
        eng::GameObject* root = s.create("SoundManager");
        auto* manager = root->addComponent<SoundManager>();
        // playing() walks this list, so eight is also the highest count it can report.
        for (int i = 0; i < 8; ++i)
            manager->sources.emplace_back(
                s.create("source", root)->addComponent<eng::AudioSource>());
    }

    // Declares the parameters on a new animator by kind: bools hold a state, triggers mark a
    // single event. Tests read both through getBool, so a name missing here cannot be checked
    // there.
    static eng::Animator* animatorOn(eng::GameObject* o, std::vector<const char*> bools,
                                     std::vector<const char*> triggers) {
        auto* a = o->addComponent<eng::Animator>();
        for (const char* b : bools) a->addBool(b);
        for (const char* t : triggers) a->addTrigger(t);
        return a;
    }

    // An inactive collectable, as the pools hold them.
    eng::GameObject* collectable(eng::Scene& s, CollectableType kind, int points = 5) {
        eng::GameObject* o = s.create(name(kind));
        // Objects start switched off because released() takes an active object as one that the
        // spawner has let go.
        o->setActive(false);
        o->addComponent<eng::Rigidbody>()->gravityScale = 1;
        o->addComponent<eng::Collider>()->radius = 0.4f;
        o->addComponent<eng::SpriteRenderer>();
        auto* c = o->addComponent<CollecableController>();
        c->type = kind;
        c->points = points;
        c->fruit = "fruit";
        c->goldenFruit = "golden fruit";
        return o;
    }
    static const char* name(CollectableType kind) {
        // The table is indexed by the enum value, so its order must match CollectableType, and a
        // new kind needs an entry here or the lookup runs past the end.
        static const char* names[] = {"item1",     "item2",     "item3",       "obstacle1",
                                      "obstacle2", "obstacle3", "luckyAmulet", "evilAmulet"};
        return names[int(kind)];
    }

    DropsController* buildSpawner(eng::Scene& s, LevelMode mode, Pools pools) {
        auto* d = s.create("drops")->addComponent<DropsController>();
        d->mode = mode;
        // x goes -3, 0, 3 over the loop, which puts left, center and right on the lanes of the
        // same name.
        float x = -kLaneX;
        for (auto* point : {&d->left, &d->center, &d->right}) {
            *point = s.create("spawn");
            (*point)->transform().localPosition = {x, kSpawnY};
            x += kLaneX;
        }
        // The pool is a generic parameter, so one helper serves both lists. A count of 0 adds
        // nothing and leaves the pool empty.
        auto fill = [&](auto& pool, CollectableType kind, int count) {
            for (int i = 0; i < count; ++i) pool.emplace_back(collectable(s, kind));
        };
        fill(d->collecatble, CollectableType::item1, pools.item1);
        fill(d->collecatble, CollectableType::item2, pools.item2);
        fill(d->collecatble, CollectableType::item3, pools.item3);
        fill(d->obstacle, CollectableType::obstacle1, pools.obstacle1);
        fill(d->obstacle, CollectableType::obstacle2, pools.obstacle2);
        d->luckyAmulet = collectable(s, CollectableType::luckyAmulet);
        d->evilAmulet = collectable(s, CollectableType::evilAmulet);
        d->luckyAmuletBG = animatorOn(s.create("luckyAmuletBG"), {"fade_in"}, {});
        d->amuletLight = animatorOn(s.create("amuletLight"), {"fade_in"}, {});
        d->evilAmuletBG = animatorOn(s.create("evilAmuletBG"), {"fade_in"}, {});
        d->evilFace = s.create("evilFace");
        d->evilFace->setActive(false);
        d->x2Text = animatorOn(s.create("x2Text"), {}, {"trigger"});
        d->plus10Text = animatorOn(s.create("plus10Text"), {}, {"trigger"});
        for (Sound* sound :
             {&d->DropSound, &d->amuFadeinSound, &d->amuFadeoutSound, &d->evilLaughsSound})
            sound->clip = &beep;
        return d;
    }

    PlayerController* buildPlayer(eng::Scene& s, PlayerControls controls, ControllerType type) {
        eng::GameObject* o = s.create("player");
        o->setTag("Player");
        o->transform().localPosition = {0, kPlayerY};
        o->addComponent<eng::Rigidbody>()->type = eng::BodyType::Kinematic;
        auto* box = o->addComponent<eng::Collider>();
        box->shape = eng::ColliderShape::Box;
        box->size = {1.6f, 1.0f};
        // The face has to be the first child of the character and the eyes its children in this
        // order: the start-up test looks them up by index, and no eye is assigned here.
        eng::GameObject* face = s.create("face", o);
        s.create("eye1", face);
        s.create("eye2", face);
        auto* p = o->addComponent<PlayerController>();
        p->controls = controls;
        p->controllerType = type;
        // A fifth of the remaining distance is covered per physics step, so a glide of 3 units has
        // 3 * 0.8 = 2.4 left after one step and 1.92 after two.
        p->speed = 0.2f;
        p->playerAnim =
            animatorOn(o, {"lost", "is_cruncher"}, {"eating", "cruncher_eating", "hit"});
        // x goes 3, 0, -3 and is negated on use, so left lands at -3 and right at 3.
        float x = kLaneX;
        for (auto* lane : {&p->left, &p->center, &p->right}) {
            *lane = s.create("lane");
            (*lane)->transform().localPosition = {-x, kPlayerY};
            x -= kLaneX;
        }
        for (auto* button : {&p->leftButton, &p->rightButton})
            *button = s.create("touch")->addComponent<eng::Button>();
        p->leftButton->onPress.add([p] { p->MoveLeft(); });
        p->leftButton->onRelease.add([p] { p->StopMovingLeft(); });
        p->rightButton->onPress.add([p] { p->MoveRight(); });
        p->rightButton->onRelease.add([p] { p->StopMovingRight(); });
        p->cruncherSprite = "doredero";
        p->playerSprite = s.create("picture", o)->addComponent<eng::SpriteRenderer>();
        // Switched off here so that the start-up test can see the controller switch it on.
        p->playerSprite->setEnabled(false);
        for (Sound* sound : {&p->eatingSound, &p->damageSound, &p->cruncherTransformationIn,
                             &p->cruncherTransformationOut})
            sound->clip = &beep;
        // The countdown has a clip of its own, so its beeps can be counted while the other sounds
        // of the character use the shared one.
        p->cruncherCountdown.clip = &tick;
        return p;
    }

    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
    // Adding 0.5 before the cut rounds to the nearest frame: 15.9 s gives 477 frames even if the
    // product comes out slightly below 477.
    void seconds(double s) { frames(int(s * 30 + 0.5)); }
    void startGame() { level->prompt(false)->StartGame(); }

    // Lists both pools and then the two amulets; released() depends on this order when more than
    // one object is active.
    std::vector<eng::GameObject*> pooled() const {
        std::vector<eng::GameObject*> all;
        for (const auto* pool : {&drops->collecatble, &drops->obstacle})
            for (const auto& o : *pool) all.push_back(o.get());
        all.push_back(drops->luckyAmulet.get());
        all.push_back(drops->evilAmulet.get());
        return all;
    }
    static CollecableController& of(eng::GameObject* o) {
        return *o->getComponent<CollecableController>();
    }
    // Puts every pooled object back, inactive.
    void returnAll() {
        for (eng::GameObject* o : pooled()) o->setActive(false);
    }
    // Runs `release` and reports the kind of what it released, then returns it to its pool.
    template <class F>
    std::optional<CollectableType> released(F&& release) {
        // Everything is switched off first, so whatever is active afterwards was activated by the
        // call. If several are, the last in the order of pooled() is reported, for example the
        // lucky amulet rather than an item; if none is, the result is empty.
        returnAll();
        release();
        std::optional<CollectableType> kind;
        for (eng::GameObject* o : pooled())
            if (o->activeSelf()) kind = of(o).type;
        returnAll();
        return kind;
    }
    std::optional<CollectableType> dropOnce() {
        return released([this] { drops->dropOnce(); });
    }
    // How many sources play the clip now.
    int playing(const eng::Clip& clip) const {
        int n = 0;
        for (const auto& source : SoundManager::instance->sources)
            if (source->isPlaying() && source->clip == &clip) ++n;
        return n;
    }
};

}  // namespace game::testing
