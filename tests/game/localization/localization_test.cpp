// The string tables: reading the language files (bad ones included), lookups and labels.
#include <string>

#include "engine/core/log.h"
#include "game/localization/load_localization.h"
#include "game/localization/localization_file.h"
#include "tests/game/localization/localization_fixture.h"

namespace game::testing {
namespace {

// Checks how language files are read and how the tables then answer keys and labels. The first two
// tests pass text straight to readLocalization and compare the pairs kept and the problem
// reported. The others build a screen, write files to the assets folder and load them through the
// manager or a LoadLocalization component. A file has to be written before it is first loaded,
// because a table that has been read is kept for the run.
struct BadFile {
    const char* name;
    std::string text;
    size_t kept;          // pairs that survive
    const char* problem;  // a fragment of the reason
};

TEST(LocalizationFile, EveryBrokenFileIsReportedAndKeepsOnlyWhatIsSound) {
    // The text is well-formed JSON, with a last entry that has no trailing comma, so its size is
    // the only reason left to refuse it.
    std::string big = R"({"items":[)";  // 10 MB of entries
    for (int i = 0; big.size() < 10'000'000; ++i)
        big += R"({"key":"k)" + std::to_string(i) + R"(","value":"v"},)";
    big += R"({"key":"last","value":"v"}]})";
    // A fault in the file as a whole keeps 0 pairs, while a fault in one entry costs only that
    // entry. In the row with a null value, entries 1 and 2 are bad, so the problem names entry 1,
    // adds 1 more, and pair b survives.
    const BadFile cases[] = {
        {"empty", "", 0, "not JSON"},
        {"not JSON", "items: hello", 0, "not JSON"},
        {"not an object", R"([{"key":"a","value":"b"}])", 0, "not a JSON object"},
        {"items not an array", R"({"items":{"key":"a","value":"b"}})", 0, "no \"items\" array"},
        {"no items", R"({"entries":[]})", 0, "no \"items\" array"},
        {"invalid UTF-8", "{\"items\":[{\"key\":\"a\",\"value\":\"\xff\xfe\"}]}", 0, "not JSON"},
        {"nested too deep", R"({"items":[{"key":"a","value":[[[[[[[[[[1]]]]]]]]]]}]})", 0,
         "nested too deep"},
        {"larger than a language file", big, 0, "larger than"},
        {"an entry without a value", R"({"items":[{"key":"a"},{"key":"b","value":"B"}]})", 1,
         "entry 0"},
        {"an entry without a key", R"({"items":[{"value":"A"},{"key":"b","value":"B"}]})", 1,
         "entry 0"},
        {"a key of another type", R"({"items":[{"key":1,"value":"A"},{"key":"b","value":"B"}]})", 1,
         "entry 0"},
        {"a value of another type",
         R"({"items":[{"key":"b","value":"B"},{"key":"a","value":null}, 3]})", 1,
         "entry 1 is not a pair of a string key and a string value (and 1 more)"},
        {"a repeated key",
         R"({"items":[{"key":"a","value":"first"},{"key":"a","value":"second"}]})", 1,
         "key \"a\" is repeated"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const LocalizationRead read = readLocalization(c.text);
        EXPECT_EQ(read.data.items.size(), c.kept);
        EXPECT_NE(read.problem.find(c.problem), std::string::npos) << read.problem;
    }
    // Index 12 is the repeated key row, the last of the table; adding or moving rows above it
    // means changing this number.
    const auto repeated = localizationTable(readLocalization(cases[12].text).data);
    EXPECT_EQ(repeated.at("a"), "first");
}

TEST(LocalizationFile, ASoundFileKeepsEveryPairInOrderAndSaysNothing) {
    // The text begins with a UTF-8 byte order mark and carries an extra field in an entry and
    // another at the top level; none of these counts as a problem.
    const LocalizationRead read = readLocalization(
        "\xEF\xBB\xBF"
        R"({"items":[{"key":"title","value":"يمبلر"},{"key":"play","value":"العب","note":"x"}],"v":1})");
    EXPECT_EQ(read.problem, "");
    ASSERT_EQ(read.data.items.size(), 2u);
    EXPECT_EQ(read.data.items[0].key, "title");
    EXPECT_EQ(read.data.items[1].value, "العب");
}

using LocalizationManagerTest = LocalizationTest;

TEST_F(LocalizationManagerTest, AnUnknownKeyAnswersTheLastTextFoundOrTheAuthoredResultBeforeAny) {
    writeTable("en.json", {{"play", "Play"}, {"back", "Back"}});
    build();
    // result holds the answer for unknown keys, and each key that is found replaces it: a miss
    // gives authored, then Play once play has been found.
    tables->result = "authored";
    tables->LoadLocalizedText("en.json");
    EXPECT_EQ(tables->GetLocalizedValue("missing"), "authored");
    EXPECT_EQ(tables->GetLocalizedValue("play"), "Play");
    EXPECT_EQ(tables->GetLocalizedValue("missing"), "Play");
    EXPECT_EQ(tables->GetLocalizedValue("back"), "Back");
    EXPECT_EQ(tables->result, "Back");
}

TEST_F(LocalizationManagerTest, SwitchingLanguageSwapsTheWholeTableAndReadsEachFileOnce) {
    writeTable("en.json", {{"play", "Play"}, {"onlyEnglish", "E"}});
    writeTable("ar.json", {{"play", "العب"}});
    build();
    LocalizedText* play = keyed(*scene, "play", "authored");
    LocalizedText* only = keyed(*scene, "onlyEnglish", "fallback");
    // Lets both labels start before any table is loaded, so the texts below change through the
    // load itself.
    frames();
    // The second round goes back to languages already read, so it checks the kept tables as well
    // as the switch.
    for (int round = 0; round < 2; ++round) {
        tables->LoadLocalizedText("en.json");
        EXPECT_EQ(textOf(play), "Play");  // at once, within the call
        EXPECT_EQ(textOf(only), "E");
        tables->LoadLocalizedText("ar.json");
        EXPECT_EQ(textOf(play), "العب");
        // find answers null for a key the table lacks, where GetLocalizedValue would give the last
        // text found and hide the difference.
        EXPECT_EQ(tables->find("onlyEnglish"), nullptr);
        EXPECT_EQ(textOf(only), "fallback");  // a key the table lacks keeps its authored text
        EXPECT_NE(tables->filePath.find("ar.json"), std::string::npos);
    }
    writeTable("en.json", {{"play", "Changed on disk"}});
    tables->LoadLocalizedText("en.json");
    EXPECT_EQ(textOf(play), "Play");  // the table read first is kept for the run
}

TEST_F(LocalizationManagerTest, ALabelThatStartsBeforeTheFirstLoadShowsItsTextOnceTheTableIsThere) {
    writeTable("en.json", {{"play", "Play"}});
    build();
    LocalizedText* early = keyed(*scene, "play", "authored");
    // Several frames pass with no table, to show that the label goes on waiting and does not give
    // up after its first try.
    frames(3);
    EXPECT_FALSE(tables->GetIsReady());
    EXPECT_EQ(textOf(early), "authored");
    tables->LoadLocalizedText("en.json");
    frames();
    EXPECT_EQ(textOf(early), "Play");
}

TEST_F(LocalizationManagerTest, AMissingOrBrokenFileLeavesAnEmptyReadyTableAndOneErrorLine) {
    write("ar.json", "not a language file");
    // The spaces alone fill the size limit, so the brackets around them push the file over it; the
    // JSON itself is valid. en.json is never written and stands for the missing file.
    write("big.json", R"({"items":[)" + std::string(kMaxLocalizationFileBytes, ' ') + "]}");
    build();
    LocalizedText* play = keyed(*scene, "play", "Play");
    frames();
    for (const char* file : {"en.json", "ar.json", "big.json"}) {
        SCOPED_TRACE(file);
        // A new capture for each file, so the count of one error line applies to that file alone.
        eng::LogCapture log;
        tables->LoadLocalizedText(file);
        EXPECT_TRUE(tables->GetIsReady());
        EXPECT_TRUE(tables->localizedText.empty());
        EXPECT_EQ(log.count(eng::LogLevel::Error), 1);
        EXPECT_TRUE(log.contains(eng::LogLevel::Error, file));
        EXPECT_EQ(textOf(play), "Play");
    }
}

TEST_F(LocalizationManagerTest, TheSavedLanguageChoosesTheFirstTable) {
    writeTable("en.json", {{"play", "Play"}});
    writeTable("ar.json", {{"play", "العب"}});
    // Language 0 is expected to load the English table.
    for (int language : {kArabic, kEnglish, 0}) {
        SCOPED_TRACE(language);
        SetUp();
        build();
        // The language has to be set before the frame in which LoadLocalization picks the file.
        gm->language = language;
        scene->create("LoadLocalization")->addComponent<LoadLocalization>();
        frames();
        EXPECT_EQ(tables->GetLocalizedValue("play"), language == kArabic ? "العب" : "Play");
        engine.registry().remove(0);
    }
}

TEST_F(LocalizationManagerTest, ASecondManagerRemovesItselfAndTheFirstKeepsItsTable) {
    writeTable("en.json", {{"play", "Play"}});
    build();
    tables->LoadLocalizedText("en.json");
    auto* second = scene->create("again")->addComponent<LocalizationManager>();
    // Checked before any frame runs: the second manager must mark its object destroyed while it is
    // being added.
    EXPECT_TRUE(second->gameObject().destroyed());
    frames();
    EXPECT_EQ(LocalizationManager::instance.get(), tables);
    EXPECT_EQ(tables->GetLocalizedValue("play"), "Play");
}

}  // namespace
}  // namespace game::testing
