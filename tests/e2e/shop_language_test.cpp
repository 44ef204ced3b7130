// Through the real program: shop items bought and used in a game, Arabic texts, Apple sign-in.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_program.h"

using nlohmann::json;

namespace {

// Turns a run's output into one parsed object per answer, in order, so a[n] belongs to the nth
// command of the script, counting from 0. That holds as long as a command prints exactly one line
// starting with '{'. runProgram merges standard error into the output, and other lines there must
// not shift the count.
std::vector<json> answers(const Result& r) {
    std::vector<json> out;
    // The empty check has to come first, since front() on an empty string is undefined. A line
    // that starts with '{' but is not valid JSON makes parse throw, which fails the test instead
    // of dropping an answer and moving the later indices.
    for (const auto& l : r.lines)
        if (!l.empty() && l.front() == '{') out.push_back(json::parse(l));
    return out;
}

// Follows one item from purchase to use: the state at 13, taken after the purchase is confirmed,
// shows it in stock, and the state at 31, taken in the game, shows it spent and working.
TEST(ShopEndToEnd, AnItemBoughtInTheShopIsUsedInTheNextGame) {
    // The numbers beside the commands are the indices used on the answers below. Inserting or
    // removing a command means renumbering them and changing the expected size. The frames between
    // clicks give the screens time to change before the next command looks for its button.
    const Result r = runProgram("--script - --seed 1",
                                "set parentalGate false\n"  // 0
                                "set tutorial false\n"      // 1
                                "set rewardedCoins 4\n"     // 2
                                "frames 60\n"               // 3: the title
                                "click shopBtn\n"           // 4
                                "frames 20\n"               // 5
                                "click slot1\n"             // 6: the Doredero fruit
                                "frames 10\n"               // 7
                                "find itemName\n"           // 8
                                "click buyBtn\n"            // 9
                                "frames 5\n"                // 10
                                "click yesBtn\n"            // 11: the purchase asks first
                                "frames 5\n"                // 12
                                "state\n"                   // 13
                                "click closeBtn\n"          // 14
                                "frames 10\n"               // 15
                                "click backBtn\n"           // 16: leaving uploads, then the title
                                "frames 20\n"               // 17
                                "click start\n"             // 18
                                "frames 20\n"               // 19
                                "click vivureVorira\n"      // 20: the first trip asks first
                                "frames 10\n"               // 21
                                "click declineBtn\n"        // 22
                                "frames 20\n"               // 23
                                "click vivureVorira\n"      // 24
                                "frames 60\n"               // 25
                                "wait 2\n"                  // 26
                                "click enStartText\n"       // 27
                                "frames 10\n"               // 28
                                "click cruncherFruitBtn\n"  // 29
                                "frames 10\n"               // 30
                                "state\n"                   // 31
                                "log\n"                     // 32
                                "quit\n");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    // Commands 0 to 32 make 33 answers and quit gives one more. The assertion stops the test here
    // on a mismatch, because the indexing below does no range check.
    ASSERT_EQ(a.size(), 34u);
    // Checked for the whole script, so a click that failed midway is reported with its own index
    // and answer, not just as a wrong count at the end.
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i]["ok"], true) << i << ": " << a[i].dump();
    EXPECT_EQ(a[8]["text"], "Doredero fruit");
    // Four coins were set at command 2 and one is left here, with one fruit gained.
    EXPECT_EQ(a[13]["gm"]["cruncherFruits"], 1);
    EXPECT_EQ(a[13]["gm"]["rewardedCoins"], 1);  // three coins, once
    EXPECT_EQ(a[31]["scenes"][0]["name"], "Zureza Zozezi");
    // The stock falling from 1 to 0 and the player's changed state are checked together: either
    // one alone would miss a fruit taken without effect or an effect given for free.
    EXPECT_EQ(a[31]["gm"]["cruncherFruits"], 0);
    EXPECT_EQ(a[31]["player"]["isCruncher"], true);
    std::vector<std::string> lines;
    for (const auto& l : a[32]["lines"]) lines.push_back(l["message"]);
    // The whole message must match, but it may stand anywhere in the log, so other entries before
    // or after it do no harm.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Item has been bought : 1"), lines.end());
}

// The language is set before the first frames run, so the title is already built in Arabic;
// switching while a screen is up is the next test's subject.
TEST(LanguageEndToEnd, InArabicTheTitleAndTheGameShowTheArabicTable) {
    const Result r = runProgram("--script - --seed 1",
                                "set language 2\n"               // 0
                                "frames 60\n"                    // 1: the first screen hands over
                                "find heading\n"                 // 2
                                "find start/caption\n"           // 3
                                "find shopBtn/caption\n"         // 4
                                "find leaderboardBtn/caption\n"  // 5
                                "find saving/text\n"             // 6: the managers' own labels
                                "quit\n");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    // Seven numbered commands and quit.
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[2]["text"], "يمبلر");
    EXPECT_EQ(a[3]["text"], "العب");
    EXPECT_EQ(a[4]["text"], "المتجر");
    EXPECT_EQ(a[5]["text"], "لوحة المتصدرين");
    EXPECT_EQ(a[6]["text"], "جارٍ الحفظ...");
}

// Reads the same heading before and after the click without leaving the settings, then goes to the
// title to see that the choice holds there. The run starts in a fresh data folder and sets no
// language, so the first heading also checks that English is the default.
TEST(LanguageEndToEnd, SwitchingInTheSettingsChangesTheScreenAtOnceAndEveryScreenAfter) {
    const Result r = runProgram("--script - --seed 1",
                                "set parentalGate false\n"  // 0
                                "frames 60\n"               // 1
                                "click settingsBtn\n"       // 2
                                "frames 10\n"               // 3
                                "find heading\n"            // 4
                                "click arButton\n"          // 5
                                "frames 2\n"                // 6
                                "find heading\n"            // 7
                                "find languageCaption\n"    // 8
                                "find NetworkMessage\n"     // 9
                                "find appleSignInBtn\n"     // 10: greyed, network features are off
                                "find soundButton\n"        // 11: the switches went left
                                "find soundButtonRow/caption\n"  // 12: their captions right
                                "click enButton\n"               // 13
                                "frames 2\n"                     // 14
                                "find soundButton\n"             // 15: and back again
                                "click arButton\n"               // 16
                                "frames 2\n"                     // 17
                                "click backBtn\n"                // 18
                                "frames 20\n"                    // 19
                                "find heading\n"                 // 20: the title
                                "state\n"                        // 21
                                "quit\n");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    // Commands 0 to 21 and quit. The checks below are grouped by subject, so their indices do not
    // run in order.
    ASSERT_EQ(a.size(), 23u);
    // The switch's x changes sign with the language: -250 in Arabic, then 250 at answer 15, once
    // English is chosen again.
    EXPECT_EQ(a[11]["anchoredPosition"][0], -250.0);
    EXPECT_EQ(a[12]["anchoredPosition"][0], 210.0);
    EXPECT_EQ(a[12]["text"], "الصوت");
    EXPECT_EQ(a[15]["anchoredPosition"][0], 250.0);
    EXPECT_EQ(a[4]["text"], "Settings");
    EXPECT_EQ(a[7]["text"], "الإعدادات");
    EXPECT_EQ(a[8]["anchoredPosition"][0], 250.0);  // the caption moved to the right
    EXPECT_EQ(a[9]["text"], "تعمل الميزات عبر الإنترنت بعد تفعيل ميزات الشبكة.");
    // Being found and being greyed are separate checks: the button must exist on this screen and
    // still refuse clicks.
    EXPECT_EQ(a[10]["ok"], true);
    EXPECT_EQ(a[10]["interactable"], false);
    EXPECT_EQ(a[20]["text"], "يمبلر");
    // Arabic was chosen again at command 16, after the turn back to English, so 2 here is the last
    // choice, the same number the test above sets directly.
    EXPECT_EQ(a[21]["gm"]["language"], 2);
}

// Opens the sign-in scene directly by its number, without going through the settings, and reads
// what it shows after five frames.
TEST(AppleSignInEndToEnd, TheDesktopSaysAppleSignInIsNotSupported) {
    const Result r = runProgram("--scene 12 --script - --seed 1",
                                "frames 5\n"
                                "find DisplayText\n"
                                "find loadingMessage/text\n"
                                "find signInBtn\n"
                                "quit\n");
    ASSERT_EQ(r.exitCode, 0);
    const auto a = answers(r);
    // One answer for each of the five commands, quit included; answer 0 belongs to the frames, so
    // the finds start at 1.
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[1]["text"], "Started");
    EXPECT_EQ(a[2]["text"], "Unsupported platform");
    // Here the button is switched off altogether, unlike the one in the settings, which stays in
    // view but is not interactable.
    EXPECT_EQ(a[3]["active"], false);
}

}  // namespace
