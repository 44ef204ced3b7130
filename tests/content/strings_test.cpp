// The two string files stay in step with each other and with the keys the screens use.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "content/scenes/scenes.h"
#include "engine/core/engine.h"
#include "engine/platform/storage/disk_storage.h"
#include "tests/support/fake_system_info.h"
#include "engine/platform/storage/file_io.h"
#include "game/core/game_manager.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/localization_file.h"
#include "game/localization/localization_manager.h"
#include "game/localization/localized_text.h"
#include "game/online/main_menu.h"
#include "tests/support/temp_folder.h"
#include "tests/support/game_instances.h"

namespace {

using Keys = std::set<std::string>;

// The folder comes from a macro set by the build, so the directory the tests run in does not
// matter. The checks cannot be fatal because ASSERT macros need a function returning void; an
// unreadable file therefore fails here and is then read as empty text.
Keys keysOf(const std::string& file) {
    const auto text =
        eng::readFile(std::string(YUMBLER_SOURCE_DIR "/assets/StreamingAssets") + "/" + file);
    EXPECT_TRUE(text) << file;
    const game::LocalizationRead read = game::readLocalization(text.value_or(""));
    EXPECT_EQ(read.problem, "") << file;
    Keys keys;
    for (const auto& item : read.data.items) {
        EXPECT_FALSE(item.value.empty()) << file << ": " << item.key;
        // A set keeps a repeated key once, so the result tells which keys exist and not how often.
        keys.insert(item.key);
    }
    return keys;
}

// Walks the object and everything below it, adding the key of each LocalizedText it meets to the
// caller's set.
void collect(const eng::GameObject& o, Keys& keys) {
    if (auto* t = o.getComponent<game::LocalizedText>()) keys.insert(t->key);
    for (const auto& child : o.children()) collect(*child, keys);
}

// Every key that a label of any screen (or the managers) carries.
Keys screenKeys() {
    // The set starts with the keys in kMessageKeys, which the walk over the screens' labels is not
    // relied on to find.
    Keys keys(std::begin(game::MainMenu::kMessageKeys), std::end(game::MainMenu::kMessageKeys));
    // This engine loads nothing; it is there to list the screens.
    eng::Engine registryOnly;
    content::registerScenes(registryOnly.registry());
    for (const auto& entry : registryOnly.registry().entries()) {
        // Instances left by the previous screen must be forgotten before a new engine builds its
        // own managers.
        game::testing::forgetInstances();
        eng::testing::TempFolder folder;
        // Folder, storage and system are declared before the engine, so they are destroyed after
        // it. The engine only holds pointers to them.
        eng::DiskStorage storage{folder.root(), ""};
        eng::FakeSystemInfo system;
        eng::Engine engine;
        engine.platform().storage = &storage;
        engine.platform().system = &system;
        content::registerScenes(engine.registry());
        eng::Scene* scene = engine.loadSceneNow(entry.buildIndex);
        for (const auto& root : scene->roots()) collect(*root, keys);
        // Objects that outlive a scene change sit in the persistent scene and not under the roots
        // of the loaded one, so both have to be walked.
        for (const auto& root : engine.persistentScene().roots()) collect(*root, keys);
    }
    return keys;
}

std::string list(const Keys& keys) {
    // Each key gets a space in front, so the list can directly follow the colon in a message.
    std::string out;
    for (const auto& k : keys) out += " " + k;
    return out;
}

// The difference goes one way only: {x, y} minus {y, z} is {x}, and z is not reported. Comparing
// two files therefore takes two calls.
Keys minus(const Keys& a, const Keys& b) {
    Keys out;
    for (const auto& k : a)
        if (!b.contains(k)) out.insert(k);
    return out;
}

TEST(Strings, EveryKeyIsInBothFilesAndEveryScreenKeyIsInThem) {
    const Keys en = keysOf("en.json"), ar = keysOf("ar.json"), used = screenKeys();
    EXPECT_TRUE(minus(en, ar).empty()) << "only in en.json:" << list(minus(en, ar));
    EXPECT_TRUE(minus(ar, en).empty()) << "only in ar.json:" << list(minus(ar, en));
    EXPECT_TRUE(minus(used, en).empty()) << "used but not in en.json:" << list(minus(used, en));
    EXPECT_TRUE(minus(used, ar).empty()) << "used but not in ar.json:" << list(minus(used, ar));
    EXPECT_GT(used.size(), 40u);  // the screens really were searched
}

TEST(Strings, EveryArabicTextIsWrittenInArabic) {
    const auto text =
        eng::readFile(std::string(YUMBLER_SOURCE_DIR "/assets/StreamingAssets") + "/ar.json");
    ASSERT_TRUE(text);
    // The loop binds to a member of the temporary result, which keeps that whole result alive
    // until the loop ends.
    for (const auto& item : game::readLocalization(*text).data.items) {
        // an Arabic letter is two bytes starting 0xD8 to 0xDB in UTF-8
        const bool arabic = item.value.find_first_of("\xD8\xD9\xDA\xDB") != std::string::npos;
        // One Arabic letter is enough, so a text may also hold digits or Latin words. The four
        // bytes searched for cannot match in the middle of a character, since trailing bytes in
        // UTF-8 lie between 0x80 and 0xBF.
        EXPECT_TRUE(arabic) << item.key << " is not translated: " << item.value;
    }
}

}  // namespace
