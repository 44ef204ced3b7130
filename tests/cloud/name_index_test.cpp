// Finding players by name: how names fold in both scripts, what a search finds and in which
// order, and that the index follows renames and unlistings made after it loaded.
#include "cloud/name_index.h"

#include <gtest/gtest.h>

#include "cloud_fixture.h"

namespace cloudtest {
namespace {

TEST(FoldedName, DropsCaseAccentsAndSpacingByUnicodesRules) {
    struct Case {
        const char* name;
        const char* folded;
    };
    const Case cases[] = {
        {"  Bob  ", "bob"},
        {"Renée Çelik", "renee celik"},
        {"RENÉE   ÇELIK", "renee celik"},
        {"Straße", "strasse"},
        {"İpek", "ipek"},
        {"Ｚｅｄ", "zed"},                     // full-width letters
        {"O'Brien-Smith", "o brien smith"},    // punctuation parts words
        {"\u202eevil\u202c Bob", "evil bob"},  // bidi controls are no part of a name
        {"لَيْلَى", "ليلى"},                      // harakat are marks
        {"أحمد", "احمد"},                      // hamza above is a mark once decomposed
        {"ﻟﻴﻠﻰ", "ليلى"},                      // presentation forms
        {" \t", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cloud::foldedName(c.name), c.folded) << c.name;
}

class NameIndexTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        store = cloud::openSqliteStore({.file = dir.file("cloud.db"), .durable = false}, error);
        ASSERT_TRUE(store) << error;
    }
    void rank(const std::string& id, const std::string& name, bool listed = true) {
        store->rankScore({id, name, 100, listed}, 0);
    }
    // The user ids found, each with the first letter of its kind (w)hole, (s)tart or wo(r)d.
    std::vector<std::string> found(std::string_view sought, size_t limit = 20) {
        std::vector<std::string> out;
        for (const cloud::NameIndex::Match& m : index->find(sought, limit)) {
            out.push_back(m.userId + ":" + "wsr"[int(m.kind)]);
        }
        return out;
    }

    TempDir dir;
    std::unique_ptr<cloud::Store> store;
    std::unique_ptr<cloud::NameIndex> index;
};

TEST_F(NameIndexTest, FindsWholeNamesThenStartsThenWordsOfListedPlayersOnly) {
    rank("zed1", "Zed Finder");
    rank("ann", "Ann Zed");
    rank("zed2", "zed");
    rank("zed3", "ZÉD");
    rank("hidden", "Zed", false);
    rank("zelda", "Zelda");
    index = std::make_unique<cloud::NameIndex>(*store);
    EXPECT_EQ(found("  zed "), (std::vector<std::string>{"zed2:w", "zed3:w", "zed1:s", "ann:r"}));
    EXPECT_EQ(found("ze"),
              (std::vector<std::string>{"zed2:s", "zed3:s", "zed1:s", "zelda:s", "ann:r"}));
    EXPECT_EQ(found("renée"), std::vector<std::string>{});
    EXPECT_EQ(found("  "), std::vector<std::string>{});
    EXPECT_EQ(found("ze", 2).size(), 2u);
}

TEST_F(NameIndexTest, EveryNamesakeComesBeforeAWordThatOnlyEndsTheSame) {
    // word matches that equal the name sought sort among the whole ones: the whole ones win
    for (int i = 0; i < 5; ++i) rank("word" + std::to_string(i), "Bob Layla");
    rank("layla1", "Layla");
    rank("layla2", "layla");
    index = std::make_unique<cloud::NameIndex>(*store);
    const std::vector<std::string> top = found("Layla", 2);
    EXPECT_EQ(top, (std::vector<std::string>{"layla1:w", "layla2:w"}));
}

TEST_F(NameIndexTest, FollowsRenamesUnlistingsAndNewPlayersAfterItLoaded) {
    for (int i = 0; i < 2000; ++i) rank("p" + std::to_string(i), "Player " + std::to_string(i));
    index = std::make_unique<cloud::NameIndex>(*store);
    EXPECT_EQ(found("player 1999"), std::vector<std::string>{"p1999:w"});
    store->relistRanked("p1999", "Renée Çelik", true);
    rank("new", "renee");
    store->relistRanked("p5", std::nullopt, false);
    EXPECT_EQ(found("player 1999"), std::vector<std::string>{});
    EXPECT_EQ(found("RENEE"), (std::vector<std::string>{"new:w", "p1999:s"}));
    EXPECT_NE(found("player 5", 1), std::vector<std::string>{"p5:w"});
    EXPECT_EQ(found("çelik"), std::vector<std::string>{"p1999:r"});
    store->relistRanked("p5", std::nullopt, true);
    EXPECT_EQ(found("player 5", 1), std::vector<std::string>{"p5:w"});
    EXPECT_EQ(found("player", 2000).size(), 1999u);
}

}  // namespace
}  // namespace cloudtest
