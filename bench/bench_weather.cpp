// How hard the game is for the built-in player, measured on the real "Game" scene, headless and
// seeded (the same numbers on every run of the same build):
//
//   shakes  for every board and each shaking phenomenon (earthquake, lightning), 20 shakes
//           ridden by the built-in player (the level's wind blowing, no other weather, no
//           power-ups): the share it rides out, and the largest ball speed seen. Then 5 shakes
//           of each with the board held level and no wind: the largest speed the shake alone
//           gives the ball, and how many of those left the ball on the board.
//   curve   whole games, weather and power-ups on as in play, 10 seeds x levels 0, 6, 12, 18,
//           24, 30 x both game modes x skills 1, 0.6 and 0.3: how long the first life lasts
//           (median, and the share alive at 60 s and at 180 s), and what was going on at each
//           fall.
//
// Usage: bench_weather [--only shakes|curve] [--seeds N] [--jobs N] [--list] [--level L] [--skill S]
//                      [--placed-speed-limit X]
// --list also prints every run's own line (board or level, mode, skill, seed, seconds, cause);
// --level and --skill keep the curve to one level or one skill; --placed-speed-limit X plays
// with another Physics::placedSpeedLimit (0: none, the shakes as they were before it).
// The games run in N worker processes (default 4). Flags of the other benchmarks
// (--benchmark_*) are ignored, so ./run bench can pass its arguments to every program.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/resources/Resources.h"
#include "game/autoplay/Autopilot.h"
#include "game/autoplay/FallWitness.h"
#include "game/core/GameConstants.h"
#include "game/core/MenuGameController.h"
#include "game/environment/WindController.h"
#include "game/powerups/GameHelperCreator.h"
#include "game/scenes/Scenes.h"
#include "game/weather/EarthQuake.h"
#include "game/weather/Lightning.h"
#include "game/weather/PhenomenonCreator.h"

using namespace engine;
using game::Autopilot;

namespace {

constexpr float kFrame = 1.0f / 60;

struct Board {
    const char* name;
    int level;  // the first level that plays on it
};
constexpr Board kBoards[] = {{"2d_1", 0}, {"2d_2", 6}, {"2d_3", 12}, {"Cube", 18}, {"Cylinder", 24}, {"Cone", 30}};
constexpr int kLevels[] = {0, 6, 12, 18, 24, 30};
constexpr float kSkills[] = {1.0f, 0.6f, 0.3f};
const char* const kShakeKinds[] = {"EarthQuake", "Lightning"};

// A fresh "Game" scene at a level and a game mode, seeded.
Scene& Load(std::uint64_t seed, int level, int mode) {
    SceneManager::Unload();
    PlayerPrefs::Close();  // in memory, empty
    Input::Reset();
    Time::Reset();
    Engine::ResetClock();
    Rng::SetProcessSeed(seed);
    PlayerPrefs::SetInt(game::GameConstants::TOTAL_SCORE, level * 1000);
    PlayerPrefs::SetInt(game::GameConstants::CURRENT_ACTIVE_GAME_MODE, mode);
    return SceneManager::LoadNow("Game");
}

void Frame(Autopilot* pilot) {
    Input::BeginFrame();
    if (pilot) pilot->BeforeFrame();
    Engine::RunFrame(kFrame);
}

GameObject* FindPlaying(Scene& s, const std::string& name) {
    for (const auto& o : s.objects())
        if (o->name == name && o->activeInHierarchy() && !o->IsDestroyed()) return o.get();
    return nullptr;
}

// The ball's speed while it is on the board or just above it (0 once it has dropped past the
// board's edge: the speed of a fall is not the shake's).
float BallSpeed(Scene& s) {
    GameObject* ball = s.Find("Ball");
    GameObject* board = s.FindWithTag("Platform");
    auto* body = ball ? ball->GetComponent<Rigidbody>() : nullptr;
    if (!body || !board || ball->transform().position().y < board->transform().position().y - 1.0f) return 0.0f;
    return glm::length(body->velocity());
}

// Makes the shaking phenomenon `kind` as the weather spawner would, during play.
bool StartShake(Scene& s, const std::string& kind) {
    auto* weather = s.FindObjectOfType<game::PhenomenonCreator>();
    if (!weather) return false;
    for (const Template& t : weather->phenomenonTemplates) {
        Scene probe("probe");
        GameObject* p = t(probe);
        const bool match = p && ((kind == "EarthQuake" && p->GetComponent<game::EarthQuake>()) ||
                                 (kind == "Lightning" && p->GetComponent<game::Lightning>()));
        if (!match) continue;
        GameObject* o = s.Instantiate(t);
        auto* ph = o ? o->GetComponent<game::Phenomenon>() : nullptr;
        if (!ph) return false;
        ph->SetPlatform(weather->platform);
        ph->SetGamePanel(weather->gamePanel);
        ph->SetPhenomenonText(weather->phenomenonText);
        ph->SetActivated();
        weather->isAnyPhenomenonActive = true;
        weather->activePhenomenon = o->ref();
        return true;
    }
    return false;
}

// One shake on a board: steered by the built-in player (wind on), or with the board held level
// and no wind. The top speed is the largest ball speed on the board from the shake's start to a second after it.
std::string ShakeJob(const Board& board, const std::string& kind, int index, bool steered) {
    Scene* s = &Load(1000 + index, board.level, 0);
    Autopilot pilot;  // gyroscope present: the board reads rates, never the arrow keys
    Autopilot* hands = steered ? &pilot : nullptr;
    for (int i = 0; i < 3; ++i) Frame(hands);
    s = SceneManager::Active();
    if (auto* menu = s->FindObjectOfType<game::MenuGameController>()) menu->ShowGameStuff();
    if (auto* w = s->FindObjectOfType<game::PhenomenonCreator>()) w->isCreativeActive = false;
    if (auto* h = s->FindObjectOfType<game::GameHelperCreator>()) h->isCreatorActive = false;
    if (!steered) {
        if (auto* wind = s->FindObjectOfType<game::WindController>()) wind->isWindActive = false;
        if (GameObject* ball = s->Find("Ball"))
            if (auto* push = ball->GetComponent<ConstantForce>()) push->force = glm::vec3(0.0f);
    }
    auto fell = [&] { return FindPlaying(*SceneManager::Active(), "ContinueGamePanel") != nullptr; };
    for (int i = 0; i < 180 && !fell(); ++i) Frame(hands);  // settles on the board
    float top = 0.0f;
    bool started = !fell() && StartShake(*SceneManager::Active(), kind);
    int after = 0;
    for (int i = 0; started && i < 60 * 12 && !fell(); ++i) {
        Frame(hands);
        Scene& now = *SceneManager::Active();
        top = std::max(top, BallSpeed(now));
        const bool shaking = FindPlaying(now, kind + "Phenomenon") != nullptr;
        if (!shaking && ++after >= 60) break;
    }
    for (int i = 0; started && i < 120 && !fell(); ++i) Frame(hands);  // and stays after it
    char line[160];
    std::snprintf(line, sizeof line, "shake %s %s %d %d %.3f", board.name, kind.c_str(), steered ? 1 : 0,
                  started && !fell() ? 1 : 0, top);
    return line;
}

// One whole game's first life: seconds of play until the ball fell (at most `limit`) and what
// was going on at the fall.
std::string GameJob(int level, int mode, float skill, int seed, float limit) {
    Load(static_cast<std::uint64_t>(seed) * 7919 + static_cast<std::uint64_t>(level) * 31 + mode, level, mode);
    Autopilot pilot;
    pilot.SetSkill(skill, static_cast<std::uint64_t>(seed));
    pilot.player.minLifeSeconds = pilot.player.maxLifeSeconds = 0.0f;  // it never lets go
    pilot.player.continueShare = 0.0f;
    pilot.PlayWholeGames(static_cast<std::uint64_t>(seed));
    game::FallWitness witness;
    float played = 0.0f;
    bool playing = false, fell = false;
    const int maxFrames = static_cast<int>((limit + 30.0f) * 60);
    for (int i = 0; i < maxFrames && played < limit; ++i) {
        Frame(&pilot);
        Scene* s = SceneManager::Active();
        const Autopilot::Stage stage = Autopilot::StageOf(s);
        if (stage == Autopilot::Stage::Play) {
            playing = true;
            played += Time::deltaTime;
            witness.Watch(*s, Time::deltaTime);
        } else if (playing && stage == Autopilot::Stage::Continue) {
            fell = true;
            break;
        }
    }
    std::string cause = fell ? (witness.Cause().empty() ? "nothing" : witness.Cause()) : "-";
    for (char& c : cause)
        if (c == ' ') c = '_';
    char line[200];
    std::snprintf(line, sizeof line, "game %d %d %.2f %d %.2f %d %s", level, mode, skill, seed,
                  std::min(played, limit), fell ? 1 : 0, cause.c_str());
    return line;
}

// Runs the jobs in `workers` processes and returns their lines, in job order.
bool listRuns = false;
int onlyLevel = -1;
float onlySkill = -1.0f;

std::vector<std::string> RunAll(const std::vector<std::function<std::string()>>& jobs, int workers) {
    std::vector<std::string> out(jobs.size());
    std::vector<std::pair<pid_t, int>> kids;
    for (int w = 0; w < workers; ++w) {
        int fd[2];
        if (pipe(fd) != 0) return out;
        const pid_t pid = fork();
        if (pid == 0) {
            close(fd[0]);
            FILE* f = fdopen(fd[1], "w");
            for (std::size_t j = static_cast<std::size_t>(w); j < jobs.size(); j += static_cast<std::size_t>(workers))
                std::fprintf(f, "%zu %s\n", j, jobs[j]().c_str()), std::fflush(f);
            std::fclose(f);
            _exit(0);
        }
        close(fd[1]);
        kids.push_back({pid, fd[0]});
    }
    for (auto& [pid, fd] : kids) {
        FILE* f = fdopen(fd, "r");
        char buf[512];
        while (f && std::fgets(buf, sizeof buf, f)) {
            std::size_t j = 0;
            int used = 0;
            if (std::sscanf(buf, "%zu %n", &j, &used) >= 1 && j < out.size()) {
                std::string line(buf + used);
                if (!line.empty() && line.back() == '\n') line.pop_back();
                out[j] = line;
            }
        }
        if (f) std::fclose(f);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    if (listRuns)
        for (const std::string& line : out) std::printf("  %s\n", line.c_str());
    return out;
}

void Shakes(int workers) {
    std::vector<std::function<std::string()>> jobs;
    for (const Board& b : kBoards)
        for (const char* kind : kShakeKinds) {
            for (int i = 0; i < 20; ++i) jobs.push_back([&b, kind, i] { return ShakeJob(b, kind, i, true); });
            for (int i = 0; i < 5; ++i) jobs.push_back([&b, kind, i] { return ShakeJob(b, kind, i, false); });
        }
    struct Tally {
        int ridden = 0, runs = 0, heldKept = 0, held = 0;
        float steeredTop = 0, heldTop = 0;
    };
    std::map<std::string, Tally> t;
    for (const std::string& line : RunAll(jobs, workers)) {
        char board[32], kind[32];
        int steered = 0, kept = 0;
        float top = 0;
        if (std::sscanf(line.c_str(), "shake %31s %31s %d %d %f", board, kind, &steered, &kept, &top) != 5) continue;
        Tally& x = t[std::string(board) + " " + kind];
        if (steered) {
            x.runs++;
            x.ridden += kept;
            x.steeredTop = std::max(x.steeredTop, top);
        } else {
            x.held++;
            x.heldKept += kept;
            x.heldTop = std::max(x.heldTop, top);
        }
    }
    std::printf("\nShakes (mode 0; built-in player at full skill; speeds in units/s)\n");
    std::printf("%-9s %-11s %10s %14s %16s %12s\n", "board", "kind", "ridden", "top (steered)", "top (held level)",
                "held: kept");
    for (const Board& b : kBoards)
        for (const char* kind : kShakeKinds) {
            const Tally& x = t[std::string(b.name) + " " + kind];
            std::printf("%-9s %-11s %6d/%-3d %14.2f %16.2f %8d/%d\n", b.name, kind, x.ridden, x.runs, x.steeredTop,
                        x.heldTop, x.heldKept, x.held);
        }
}

void Curve(int workers, int seeds) {
    std::vector<std::function<std::string()>> jobs;
    for (float skill : kSkills)
        for (int mode : {0, 1})
            for (int level : kLevels)
                for (int seed = 1; seed <= seeds; ++seed)
                    if ((onlyLevel < 0 || level == onlyLevel) && (onlySkill < 0.0f || skill == onlySkill))
                    jobs.push_back([=] { return GameJob(level, mode, skill, seed, 180.0f); });
    struct Row {
        std::vector<float> seconds;
    };
    std::map<std::string, Row> rows;
    std::map<std::string, std::map<std::string, int>> causes;  // skill -> cause -> falls
    std::map<std::string, int> fallsAt;
    for (const std::string& line : RunAll(jobs, workers)) {
        int level = 0, mode = 0, seed = 0, fell = 0;
        float skill = 0, played = 0;
        char cause[160];
        if (std::sscanf(line.c_str(), "game %d %d %f %d %f %d %159s", &level, &mode, &skill, &seed, &played, &fell,
                        cause) != 7)
            continue;
        char key[64];
        std::snprintf(key, sizeof key, "%.1f %d %02d", skill, mode, level);
        rows[key].seconds.push_back(played);
        if (!fell) continue;
        char sk[16];
        std::snprintf(sk, sizeof sk, "%.1f", skill);
        ++fallsAt[sk];
        std::string c = cause;
        for (char& ch : c)
            if (ch == '_') ch = ' ';
        // One fall counts under each thing that was going on.
        std::string::size_type from = 0;
        for (;;) {
            const auto at = c.find(" + ", from);
            ++causes[sk][c.substr(from, at == std::string::npos ? std::string::npos : at - from)];
            if (at == std::string::npos) break;
            from = at + 3;
        }
    }
    std::printf("\nDifficulty (%d seeds a cell; weather and power-ups on; first life, at most 180 s)\n", seeds);
    std::printf("%-5s %-4s %-5s %9s %8s %8s\n", "skill", "mode", "level", "median s", "alive60", "alive180");
    for (auto& [key, row] : rows) {
        float skill = 0;
        int mode = 0, level = 0;
        std::sscanf(key.c_str(), "%f %d %d", &skill, &mode, &level);
        std::vector<float> s = row.seconds;
        std::sort(s.begin(), s.end());
        const float median = s.empty() ? 0 : (s.size() % 2 ? s[s.size() / 2] : 0.5f * (s[s.size() / 2 - 1] + s[s.size() / 2]));
        const auto alive = [&](float t) { return std::count_if(s.begin(), s.end(), [t](float v) { return v >= t; }); };
        std::printf("%-5.1f %-4d %-5d %9.1f %5ld/%-2zu %5ld/%-2zu\n", skill, mode, level, median, alive(60.0f), s.size(),
                    alive(180.0f), s.size());
    }
    std::printf("\nWhat was going on at the falls (a fall counts under each thing acting in the 2 s before the ball left the board)\n");
    for (auto& [skill, tally] : causes) {
        std::printf("skill %s, %d falls:", skill.c_str(), fallsAt[skill]);
        std::vector<std::pair<int, std::string>> sorted;
        for (auto& [c, n] : tally) sorted.push_back({-n, c});
        std::sort(sorted.begin(), sorted.end());
        for (auto& [n, c] : sorted) std::printf(" %s %d;", c.c_str(), -n);
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string only;
    int workers = 4, seeds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int& out) {
            if (i + 1 < argc) out = std::atoi(argv[++i]);
        };
        if (a == "--only" && i + 1 < argc) only = argv[++i];
        else if (a == "--jobs") value(workers);
        else if (a == "--seeds") value(seeds);
        else if (a == "--list") listRuns = true;
        else if (a == "--placed-speed-limit" && i + 1 < argc) Physics::placedSpeedLimit = std::strtof(argv[++i], nullptr);
        else if (a == "--level") value(onlyLevel);
        else if (a == "--skill" && i + 1 < argc) onlySkill = std::strtof(argv[++i], nullptr);
        else if (a.rfind("--benchmark", 0) == 0) continue;
        else {
            std::fprintf(stderr, "bench_weather: unknown argument '%s' (--only shakes|curve, --seeds N, --jobs N, --list, --level L, --skill S, --placed-speed-limit X)\n",
                         a.c_str());
            return 2;
        }
    }
    workers = std::clamp(workers, 1, 32);
    seeds = std::clamp(seeds, 1, 1000);
    Debug::SetStderrEnabled(std::getenv("TILT_BENCH_LOG") != nullptr);
    Resources::SetRoot(TILT_ASSET_DIR);
    game::RegisterScenes();
    if (only.empty() || only == "shakes") Shakes(workers);
    if (only.empty() || only == "curve") Curve(workers, seeds);
    return 0;
}
