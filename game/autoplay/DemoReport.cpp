/*
 * Turns the screens of the demo's games, frame by frame, into counts, scores and picture requests.
 * Observe compares the current screen with the last one, and each change it knows marks a start, a
 * continue, a fall or a finish. It then refreshes the scores, lets Watch count power-ups and
 * weather, and asks for at most one picture. The fall witness is fed during play and read when the
 * continue panel comes up, so a fall's cause has to be settled before that change of screen.
 * Summary and WriteSummary only put the gathered figures into words.
 */
#include "game/autoplay/DemoReport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/SceneComponents.h"
#include "game/core/GameConstants.h"
#include "game/core/ScoringSystem.h"
#include "game/powerups/AbstractGameHelper.h"
#include "game/screens/ContinueGameController.h"
#include "game/weather/Phenomenon.h"

namespace game {
using namespace engine;
using Stage = Autopilot::Stage;

namespace {

constexpr float kMenuPictureAfter = 0.8f;      // the ball has dropped onto the board
// Measured on playTime_, which stands still during a pause and carries on after a continue.
constexpr float kPlayPictureAfter = 4.0f;      // seconds into the first game
// Just above the default Autopilot::Player::collectDepth of 14, which leaves a short stretch for
// the picture before the press that collects.
constexpr float kPowerUpPictureDepth = 15.0f;  // near enough to be seen well, before it is collected
constexpr float kWeatherPictureAfter = 2.5f;   // the rain or snow is falling everywhere by then
constexpr float kContinuePictureAfter = 0.6f;
constexpr float kGameOverPictureAfter = 1.0f;  // the curtain has gone

// "RainPhenomenon" -> "Rain".
std::string KindOf(const std::string& name) { return FallWitness::KindOf(name); }

// A template because DemoReport::Seen is private and cannot be named out here. It compares
// objects, not names, so two power-ups of one kind count separately.
template <typename List>
bool Counted(const List& list, const GameObject* o) {
    return std::any_of(list.begin(), list.end(), [o](const auto& s) { return s.object.get() == o; });
}

// How long after a kind of weather begins it shows best: the fog at its thickest, the others
// once their rain, flashes, trembling or streaks are under way.
float WeatherPictureAfter(const std::string& kind) {
    if (kind == "Fog") return 0.5f;
    if (kind == "Lightning") return 1.4f;
    if (kind == "EarthQuake") return 1.6f;
    if (kind == "Hurricane") return 2.0f;
    return kWeatherPictureAfter;
}
constexpr float kActivePowerUpPictureAfter = 0.5f;

// Kinds come out in the map's name order: Fog seen twice and Rain once give "Fog 2, Rain 1".
std::string Tally(const std::map<std::string, int>& counts) {
    std::string s;
    for (const auto& [kind, n] : counts) s += (s.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    return s.empty() ? "none" : s;
}

}  // namespace

DemoReport::DemoReport(std::string dir) : dir_(std::move(dir)) {}

int DemoReport::level() const {
    // Summed as long long so that two large int scores cannot overflow. The division drops the
    // remainder: 2700 in total plus 450 running is 3150, level 3.
    const long long sum = static_cast<long long>(totalScore) + (gameRunning ? runningScore : 0);
    return static_cast<int>(sum / 1000);
}

int DemoReport::powerUpsCollected() const {
    int n = 0;
    for (const auto& [kind, count] : powerUps) n += count;
    return n;
}

int DemoReport::phenomenaSeen() const {
    int n = 0;
    for (const auto& [kind, count] : phenomena) n += count;
    return n;
}

std::string DemoReport::Picture(const std::string& moment) {
    // An empty directory stops here before taken_ is touched. A moment already taken also gives an
    // empty string, which tells Observe to go on to its next candidate.
    if (dir_.empty() || taken_[moment]) return {};
    taken_[moment] = true;
    std::string file = (std::filesystem::path(dir_) / ("demo-" + moment + ".png")).string();
    pictures.push_back(file);
    return file;
}

void DemoReport::Watch(Scene& scene) {
    // Entries whose object is gone are dropped first; the rest stay, so an object is counted once
    // however many frames it lasts.
    std::erase_if(countedHelpers_, [](const Seen& s) { return !s.object; });
    std::erase_if(countedPhenomena_, [](const Seen& s) { return !s.object; });
    for (const auto& o : scene.objects()) {
        if (o->IsDestroyed()) continue;
        if (auto* helper = o->GetComponent<AbstractGameHelper>()) {
            // A power-up counts from the first frame it is active, not while it is still flying
            // in.
            if (helper->IsHelperActive() && !Counted(countedHelpers_, o.get())) {
                countedHelpers_.push_back({o->ref(), 0.0f});
                ++powerUps[o->name];
            }
        } else if (o->GetComponent<Phenomenon>()) {
            auto it = std::find_if(countedPhenomena_.begin(), countedPhenomena_.end(),
                                   [&o](const Seen& s) { return s.object.get() == o.get(); });
            if (it == countedPhenomena_.end()) {
                countedPhenomena_.push_back({o->ref(), 0.0f});
                ++phenomena[KindOf(o->name)];
            }
        }
    }
}

void DemoReport::FinishGame() {
    // Reached both from the finish button and from the game-over screen; the second call stops
    // here, so a game is listed once.
    if (!gameRunning) return;
    // The score comes from the stored value, not from runningScore. Zeroing runningScore below
    // keeps level() from adding it on top of a total that already holds it.
    finishedGames.push_back({PlayerPrefs::GetInt(GameConstants::CURRENT_SCORE, 0), continuedThisGame_});
    gameRunning = false;
    runningScore = 0;
}

std::string DemoReport::Observe(Scene* scene, float realFrameTime) {
    // A NaN, infinite or negative frame time counts as 0; a single NaN added to a timer would
    // never leave it.
    const float dt = std::isfinite(realFrameTime) && realFrameTime > 0.0f ? realFrameTime : 0.0f;
    const Stage now = Autopilot::StageOf(scene);
    if (now != stage_) {
        // Coming back from a pause is the same life, so the witness keeps what it saw before the
        // pause.
        if (now == Stage::Play && stage_ != Stage::Paused) witness_.Reset();  // a new life
        if (now == Stage::Play && stage_ == Stage::Menu) {
            ++gamesStarted;
            gameRunning = true;
            continuedThisGame_ = false;
            playTime_ = 0.0f;
        } else if (now == Stage::Play && stage_ == Stage::Continue) {
            ++continues;
            continuedThisGame_ = true;
        } else if (now == Stage::Continue) {
            ++falls;
            // The cause is empty if the witness never saw the ball drop below the board; such a
            // fall joins those it calls "nothing" itself.
            ++fallCauses[witness_.Cause().empty() ? "nothing" : witness_.Cause()];
        } else if (now == Stage::GameOver) {
            FinishGame();
        }
        stage_ = now;
        stageTime_ = 0.0f;
    } else {
        stageTime_ += dt;
    }
    // Finished once the finish button is pressed (its score is in the total from then on), even
    // when the run ends before the game-over scene comes up.
    if (gameRunning && now == Stage::Continue && scene) {
        if (auto* c = scene->FindObjectOfType<ContinueGameController>(); c && c->isFinishing()) FinishGame();
    }
    // The change of screen is already recorded by now; on these screens the scores keep their last
    // values.
    if (!scene || now == Stage::Other || now == Stage::None) return {};

    bestScore = PlayerPrefs::GetInt(GameConstants::BEST_SCORE, 0);
    totalScore = PlayerPrefs::GetInt(GameConstants::TOTAL_SCORE, 0);
    // Skipped once the game has finished, or the score that FinishGame cleared would come back.
    if (gameRunning && now != Stage::GameOver)
        if (auto* scoring = scene->FindObjectOfType<ScoringSystem>()) runningScore = scoring->score;
    Watch(*scene);
    // Ages grow only during play, so weather or a power-up does not get older behind a pause or
    // the continue panel.
    for (Seen& s : countedPhenomena_)
        if (now == Stage::Play) s.age += dt;
    for (Seen& s : countedHelpers_)
        if (now == Stage::Play) s.age += dt;

    switch (now) {
        case Stage::Menu:
            if (stageTime_ >= kMenuPictureAfter) return Picture("menu");
            break;
        case Stage::Play: {
            playTime_ += dt;
            // Has to come before the returns below, or a frame that asks for a picture would be
            // lost to the witness.
            witness_.Watch(*scene, dt);
            // Each picture returns at once, one per frame. The ones that wait on a time stay due,
            // so they get their turn in a later frame.
            if (playTime_ >= kPlayPictureAfter)
                if (std::string p = Picture("play"); !p.empty()) return p;
            for (const auto& o : scene->objects()) {
                if (!o->activeInHierarchy() || o->IsDestroyed()) continue;
                auto* helper = o->GetComponent<AbstractGameHelper>();
                auto* look = o->GetComponent<SpriteRenderer>();
                // Still uncollected, drawn and not fully transparent: a hidden power-up would use
                // up the single "powerup" picture.
                if (helper && !helper->IsHelperActive() && look && look->enabled && look->color.a > 0.0f &&
                    o->transform().position().z <= kPowerUpPictureDepth)
                    if (std::string p = Picture("powerup"); !p.empty()) return p;
            }
            // Rain reaches 2.5 s and gives "weather" first; on the next frame that one is taken,
            // so the loop below gives "weather-Rain". Fog is due there at 0.5 s, well before this
            // one.
            for (const Seen& s : countedPhenomena_)
                if (s.age >= kWeatherPictureAfter)
                    if (std::string p = Picture("weather"); !p.empty()) return p;
            for (const Seen& s : countedPhenomena_) {
                const std::string kind = s.object ? KindOf(s.object->name) : std::string();
                if (!kind.empty() && s.age >= WeatherPictureAfter(kind))
                    if (std::string p = Picture("weather-" + kind); !p.empty()) return p;
            }
            for (const Seen& s : countedHelpers_)
                if (s.object && s.age >= kActivePowerUpPictureAfter)
                    if (std::string p = Picture("powerup-" + s.object->name); !p.empty()) return p;
            break;
        }
        case Stage::Continue:
            if (stageTime_ >= kContinuePictureAfter) return Picture("continue");
            break;
        case Stage::GameOver:
            if (stageTime_ >= kGameOverPictureAfter) return Picture("gameover");
            break;
        default:
            break;
    }
    return {};
}

std::string DemoReport::Summary(const std::string& header) const {
    std::ostringstream out;
    if (!header.empty()) out << header << "\n";
    out << "games finished: " << finishedGames.size() << " (of " << gamesStarted << " started)\n";
    for (std::size_t i = 0; i < finishedGames.size(); ++i)
        out << "  game " << (i + 1) << ": score " << finishedGames[i].score
            << (finishedGames[i].continued ? ", continued once" : ", not continued") << "\n";
    // A game cut off by the end of the run gets this line and is left out of the finished ones
    // above.
    if (gameRunning) out << "game still running at the end: score " << runningScore << "\n";
    out << "falls: " << falls << ", continues: " << continues << "\n";
    out << "falls by cause: " << Tally(fallCauses) << "\n";
    out << "best score: " << bestScore << "\n";
    out << "total score: " << totalScore << "\n";
    out << "level: " << level() << "\n";
    out << "power-ups collected: " << powerUpsCollected() << " (" << Tally(powerUps) << ")\n";
    out << "phenomena seen: " << phenomenaSeen() << " (" << Tally(phenomena) << ")\n";
    out << "pictures:";
    for (const auto& p : pictures) out << " " << std::filesystem::path(p).filename().string();
    if (pictures.empty()) out << " none";
    out << "\n";
    return out.str();
}

bool DemoReport::WriteSummary(const std::string& header) const {
    if (dir_.empty()) return false;
    std::error_code ec;
    // With the error code a failure does not throw; if the directory is missing, the file fails to
    // open and the result is false.
    std::filesystem::create_directories(dir_, ec);
    std::ofstream file(std::filesystem::path(dir_) / "demo-summary.txt");
    file << Summary(header);
    return static_cast<bool>(file);
}

}  // namespace game
