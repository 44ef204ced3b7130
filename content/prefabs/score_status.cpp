// The score's status card: one label for each note, shown one at a time.
#include "content/prefabs/score_status.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "game/online/score_status.h"

namespace content {

namespace {

// Builds the score's status card as a holder, a box inside it and one coloured panel for each row
// of the note table, with a localized label on each panel. The status component sits on the holder
// and is handed the box, which is its way to the panels. Everything starts hidden in two layers,
// so a note is seen only once both the box and its own panel are switched on.
constexpr eng::Vec2 kAt{0, -500}, kSize{1000, 200};

}  // namespace

void scoreStatus(eng::Scene& scene, eng::GameObject* canvas) {
    const struct Note {
        const char* name;
        const char* text;
        eng::Color colour;
    } notes[] = {
        {"checking", "Checking your new best score for the leaderboard...", {1, 0.97f, 0.86f, 1}},
        {"waiting",
         "The leaderboard is busy: your new best score will be sent again soon",
         {1, 0.97f, 0.86f, 1}},
        {"ranked", "Your new best score is on the leaderboard!", {0.86f, 0.96f, 0.84f, 1}},
        {"refusedTwice",
         "Not on the leaderboard: this game was sent before, or was played by someone else",
         {1, 0.86f, 0.82f, 1}},
        {"refusedLate",
         "Not on the leaderboard: this game was sent too long after it began",
         {1, 0.86f, 0.82f, 1}},
        {"refusedFast",
         "Not on the leaderboard: this game ran faster than a real game can",
         {1, 0.86f, 0.82f, 1}},
        {"refusedSignedOut",
         "Not on the leaderboard: only games begun while signed in count",
         {1, 0.86f, 0.82f, 1}},
        {"refusedCheck",
         "Not on the leaderboard: this game did not play back as it was recorded",
         {1, 0.86f, 0.82f, 1}},
        {"refusedVersion",
         "Not on the leaderboard: this game was played on another version of Yumbler",
         {1, 0.86f, 0.82f, 1}},
        {"refusedOther",
         "Not on the leaderboard: the leaderboard could not take this game",
         {1, 0.86f, 0.82f, 1}},
        {"keptHere",
         "Played offline or signed out: kept on this computer to watch again. Only games played "
         "signed in go on the leaderboard",
         {1, 0.97f, 0.86f, 1}},
        {"notReady",
         "This game is not on the leaderboard: it began before the leaderboard was ready",
         {1, 0.97f, 0.86f, 1}},
    };
    eng::GameObject* holder = widget(scene, "scoreStatus", canvas, kAt, kSize);
    auto* status = holder->addComponent<game::ScoreStatus>();
    eng::GameObject* box = widget(scene, "notes", holder, {0, 0}, kSize);
    status->notes = box;
    for (const Note& n : notes) {
        eng::GameObject* card = image(scene, n.name, box, {0, 0}, kSize, "panel", n.colour);
        // The row's name serves twice, as the panel's object name and as the end of its string
        // key: "ranked" gives "score.ranked". Renaming a row therefore needs the string tables
        // changed too. The text box is 840 by 150 inside the 1000 by 200 panel.
        localized(label(scene, "text", card, {0, 0}, {kSize.x - 160, kSize.y - 50}, n.text, 34),
                  std::string("score.") + n.name);
        card->setActive(false);
    }
    // The box is hidden, not the holder, so the component on the holder stays active while nothing
    // shows.
    box->setActive(false);
}

}  // namespace content
