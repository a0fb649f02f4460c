// The state every screen shares: the process-wide variables (plain globals, main thread only)
// and the names and first-run values of the persisted keys. This is their one home.
#pragma once

#include <string>
#include <utility>
#include <vector>

// --- process-wide variables (live for the process; never reset as a group) ------------------

extern int deviceOrientation;      // 1 landscape (wider than high), 2 otherwise; 0 before launch
extern int RingIndex;              // 20: an overlay has just closed, the screen below unlocks
extern int AlertIndexEx;           // overlay mode: 51 exit alert, 199 loading screen, 0 none
extern int AlertIndex;             // 201 while the title-screen poster runs, 0 otherwise
extern int loadingScreenTag;       // loading screen target: 0 select, 1 spa, 2 makeup, 3 dress-up
extern int loadChartboost;         // 1: the next loading screen asks the host for a video ad
extern int indexScene;             // 0 while the title is the last screen built, 1 otherwise
extern int requestVideoItemIndex;  // the rewarded-video lock tapped last (1 to 7)
extern int isWebPosterLoaded;      // poster: 1 on screen, 2 closed, 3 noted by the title
extern std::string webPosterURL;   // poster image address of the current turn
extern std::string webPosterGameLink;  // store link of the current poster's game
extern int indexhair;
extern int indexlense;
extern int indexblusher;
extern int indexlips;
extern int indexlash;
extern int indexshadow;
extern int indexearing;
extern int indexnecklace;

namespace game {

// Back to the values at process start (a new process in tests and the scenario runner).
void resetProcessVariables();

// Every process-wide variable with its value as text (integers in decimal), in declaration
// order: for state dumps and scripted checks.
std::vector<std::pair<std::string, std::string>> processVariables();
// Sets a variable by name from text; false for an unknown name or a non-number for an int.
bool setProcessVariable(const std::string& name, const std::string& value);

// --- persisted keys ---------------------------------------------------------------------------

namespace keys {
inline constexpr const char* isFirstTime = "isFirstTime";
inline constexpr const char* isSound = "isSound";
inline constexpr const char* getPosterTurnIndex = "getPosterTurnIndex";
// Patterns with a number: the rewarded-video locks 1..7 and the poster turns 1..5.
std::string playVideo(int lock);               // "V4VC_PlayVideo%d"
std::string webPosterGameLink(int turn);       // "webPosterGameLink%d"
std::string webPosterLoadedInCache(int turn);  // "isWebPosterLoadedInCache%d"
}  // namespace keys

// The background tune and the frame's click.
inline constexpr const char* kMusic = "salon_game_bg3.mp3";
inline constexpr const char* kClick = "button.mp3";

}  // namespace game
