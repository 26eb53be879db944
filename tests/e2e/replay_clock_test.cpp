// A game at the clock's own frame times (no fixed --dt), as a person's game runs: the built-in
// player plays one whole game (two lives, about a minute of real time, mostly asleep between
// frames), recorded with --record, and both players give back its end.
#include <gtest/gtest.h>

#include "ReplayRun.h"

TEST(ReplayClock, TheAutopilotAtTheClocksFrameTimes) {
    auto dir = TempDir("replay-clock");
    RecordAndPlayBack(dir, "--headless --no-render --dt clock --seed 8 --demo " + (dir / "demo").string() +
                               " --frames 4800", 2);
}
