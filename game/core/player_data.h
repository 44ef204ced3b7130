// The saved part of the central state as one record.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace game {

class GameManager;

// The saved part of the central state: the player's progress and settings, as one record.
class PlayerData {
  public:
    explicit PlayerData(const GameManager& data);

    // Writes this record to the save file; false (with an error line) when that failed.
    bool SaveData() const;

    // Puts every field back into the central state (`itemLoaded` into `itemsLoaded`); a field
    // that the file did not hold leaves the central state's value as it is.
    void applyTo(GameManager& target) const;

    // The save file's text: a JSON object with one member per field, in field order.
    std::string toJson() const;
    // The record from that text, or none when it is not a JSON object (`why` says so). Every
    // field the object holds with the right type is read, brought into its range (inRange);
    // a field missing (an older file) or of the wrong type is left out. `why` then lists the
    // fields left out or brought into range, or is empty.
    static std::optional<PlayerData> fromJson(std::string_view text, std::string* why = nullptr);

    // A saved count in the range the game expects: coins, scores and items are never below 0,
    // items never above the shop's caps, and a language code other than English's or
    // Arabic's is English's. Values in range, and fields without a range, come back unchanged.
    static int inRange(std::string_view field, int value);

    const std::string& UserId() const { return userId; }
    int Language() const { return language; }
    int YumblerFruits() const { return yumblerFruits; }
    int CruncherFruits() const { return cruncherFruits; }
    int ItemAmulet() const { return itemAmulet; }
    int RewardedCoins() const { return rewardedCoins; }
    int FFHighscore() const { return ff_highscore; }
    bool Sound() const { return sound; }
    bool Tutorial() const { return tutorial; }
    bool AllowToConnect() const { return allowToConnect; }
    bool Connected1stTime() const { return connected1stTime; }
    bool ShowInLeaderBoard() const { return showInLeaderBoard; }
    bool AskedToConnect() const { return askedToConnect; }
    bool AgreementAccpted() const { return agreementAccepted; }
    bool ItemLoaded() const { return itemLoaded; }
    bool FFScoresLoaded() const { return ffScoresLoaded; }
    bool ParentalGate() const { return parentalGate; }
    bool ErrorItemPosting() const { return errorItemPosting; }
    bool ErrorItemLoading() const { return errorItemLoading; }
    bool ErrorFFPosting() const { return errorFFPosting; }

  private:
    PlayerData() = default;

    // Calls `visit(name, central-state field, record field)` for every field, in order: the
    // one list that copying, writing and reading all follow.
    template <class Visit>
    static void forEachField(Visit&& visit);

    unsigned long present_ = ~0ul;  // bit i: field i was read (a record made from the state: all)

    std::string userId;
    int language = 0;
    int yumblerFruits = 0;
    int cruncherFruits = 0;
    int itemAmulet = 0;
    int rewardedCoins = 0;
    int ff_highscore = 0;
    bool sound = false;
    bool tutorial = false;
    bool allowToConnect = false;
    bool connected1stTime = false;
    bool showInLeaderBoard = false;
    bool askedToConnect = false;
    bool agreementAccepted = false;
    bool itemLoaded = false;
    bool ffScoresLoaded = false;
    bool parentalGate = false;
    bool errorItemPosting = false;
    bool errorItemLoading = false;
    bool errorFFPosting = false;
};

}  // namespace game
