#pragma once
// Recording a game with --record and playing it back with both players (tiltball --replay and
// tiltball-verify), for the replay tests.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "RunGame.h"


inline std::string VerifyBinary() { return std::string(TILT_BINARY_DIR) + "/app/tiltball-verify"; }

inline GameRun RunVerify(const std::string& args) {
    GameRun r;
    FILE* p = popen((VerifyBinary() + " " + args + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::map<std::string, std::string> Prefs(const std::string& out) {
    std::map<std::string, std::string> v;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("[pref] ", 0) == 0) {
            const auto eq = line.find('=');
            v[line.substr(7, eq - 7)] = line.substr(eq + 1);
        }
    return v;
}

inline std::vector<std::uint8_t> Bytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline void Write(const std::filesystem::path& p, const std::vector<std::uint8_t>& b) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The score the run's last finished game ended with. "Score" holds the score last shown, which a
// game still running when the run quit (the built-in player's next one) may have written at its
// first fall; a demo run's summary names each finished game's score.
inline std::string LastFinishedScore(const std::string& args, std::map<std::string, std::string>& prefs) {
    std::smatch demo;
    if (!std::regex_search(args, demo, std::regex(R"(--demo (\S+))"))) return prefs["Score"];
    std::ifstream summary(demo[1].str() + "/demo-summary.txt");
    std::string line, last = prefs["Score"];
    const std::regex game(R"(^  game \d+: score (-?\d+))");
    for (std::smatch m; std::getline(summary, line);)
        if (std::regex_search(line, m, game)) last = m[1];
    return last;
}

// Records a game, then checks both players give back its end. Returns the replay's path.
inline std::filesystem::path RecordAndPlayBack(const std::filesystem::path& dir, const std::string& args, int falls) {
    const auto file = dir / "game.tbrp";
    GameRun rec = RunGame(args + " --record " + file.string() + " --dump-prefs --data-dir " + (dir / "data").string());
    EXPECT_EQ(rec.status, 0) << rec.output.substr(0, 2000);
    EXPECT_TRUE(rec.Has("Replay of the last finished game written to")) << rec.output.substr(0, 2000);
    auto prefs = Prefs(rec.output);
    const std::string score = LastFinishedScore(args, prefs);

    GameRun play = RunGame("--headless --no-render --replay " + file.string());
    GameRun verify = RunVerify(file.string());
    for (const GameRun* r : {&play, &verify}) {
        EXPECT_EQ(r->status, 0) << r->output.substr(r->output.size() > 2000 ? r->output.size() - 2000 : 0);
        std::smatch m;
        const std::regex line(R"(\[replay\] frames=(\d+) score=(-?\d+) best=(-?\d+) checkpoints=(\d+)/(\d+))");
        if (!std::regex_search(r->output, m, line)) {
            ADD_FAILURE() << "no [replay] line: " << r->output.substr(0, 2000);
            continue;
        }
        EXPECT_GT(std::stoi(m[1]), 100);
        EXPECT_EQ(m[2], score);
        EXPECT_EQ(m[3], prefs["BestScore"]);
        EXPECT_EQ(m[4], m[5]);
        EXPECT_GE(std::stoi(m[5]), 2);
    }
    EXPECT_TRUE(verify.Has("[verify] total=" + prefs["TotalScore"] + " falls=" + std::to_string(falls)))
        << verify.output;
    return file;
}

