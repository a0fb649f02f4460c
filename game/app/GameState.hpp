// The state every screen shares: the process-wide variables (plain globals, main thread only)
// and the names and first-run values of the persisted keys. This is their one home.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/base/Math.hpp"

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

// The portrait design frame every screen is laid out on (scaleX = visible width / 768, ...),
// and the visible size the desktop runs and tests use unless told otherwise.
inline constexpr eng::Size kDesignSize{768, 1024};

// `requestVideoItemIndex` as the host's reward callback reads it: that callback may run on the
// host's own thread (while the frame loop is stopped behind the video), so the lock number is
// written and read atomically.
void setRequestedVideoLock(int lock);
[[nodiscard]] int requestedVideoLock();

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
// The screen a turn's cache file was drawn for (see posterDrawnFor); kept beside the file so
// that a file drawn for another screen is not shown at the wrong size.
std::string webPosterDrawnFor(int turn);  // "webPosterDrawnFor%d"
}  // namespace keys

// --- the overlay protocol -----------------------------------------------------------------
// The values the screens and overlays agree on through the process-wide variables above.
// Scripts and state dumps see these numbers, so they keep the design's values.
namespace overlay {
// AlertIndexEx, read by RingAlertExtra when it is created: which of its two modes to build.
inline constexpr int kNone = 0;
inline constexpr int kExitAlert = 51;
inline constexpr int kLoadingScreen = 199;
// Modes below this one get the dimmed backdrop.
inline constexpr int kBackdropBelow = 200;
// AlertIndex while the title screen's poster overlay runs.
inline constexpr int kPoster = 201;
// RingIndex: an overlay closed and left its opener in place; the opener's poll unlocks it.
inline constexpr int kClosed = 20;
// isWebPosterLoaded: the poster is on screen, has been closed, or its closing was noted by the
// title screen (also the value at process start, so a fresh title is not held locked).
inline constexpr int kPosterShown = 1;
inline constexpr int kPosterClosed = 2;
inline constexpr int kPosterNoted = 3;
// Where openers put the overlays in their layer.
inline constexpr int kAlertZ = 101;
inline constexpr int kLoadingZ = 110;
inline constexpr int kOverlayTag = 101;  // the loading screen and the poster
}  // namespace overlay

// The background tune and the frame's click.
inline constexpr const char* kMusic = "salon_game_bg3.mp3";
inline constexpr const char* kClick = "button.mp3";

}  // namespace game
