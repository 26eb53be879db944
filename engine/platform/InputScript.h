#pragma once
// Scripted input for tests and demos (--input-script FILE): one command a line, '#' starts a
// comment, blank lines are fine, frames count from 0.
//
//   <frame> press [X Y]      primary pointer goes down (X, Y in 0..1 of the screen; default centre)
//   <frame> release          primary pointer goes up
//   <frame> key LEFT|RIGHT|UP|DOWN|ESCAPE   the key goes down in that frame (and up in the next)
//   <frame> gyro X Y Z       gyroscope rotation rate (rad/s) from that frame on
//   <frame> button NAME      tap on the centre of the active button NAME (down that frame, up the next)
//   <frame> toggle NAME      tap on the toggle NAME the same way
//   <frame> dump             print "[dump] NAME=TEXT" for every active text label
//   <frame> screenshot FILE  save the rendered frame as PNG
//   <frame> state            print "[state] KEY=VALUE" lines sorted by key (what the scene is doing)
//   <frame> layout           print "[layout] screen=..." and "[layout] safe_area=X,Y,W,H", then
//                            "[layout] NAME=KIND X,Y,W,H" for every UI graphic on screen, in pixels
//   <frame> quit
//
// NAME and FILE are the rest of the line, trimmed (they may contain spaces).
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ScriptCommand {
    enum class Kind { Press, Release, Key, Gyro, Button, Toggle, Dump, Screenshot, State, Layout, Quit };
    int frame = 0;
    Kind kind = Kind::Quit;
    float x = 0.5f;  // press: screen position in 0..1; gyro: rates in rad/s
    float y = 0.5f;
    float z = 0.0f;
    std::string arg;  // key (LEFT, RIGHT, UP, DOWN, ESCAPE), button / toggle name, screenshot file
    int line = 0;     // 1-based line in the script
};

struct ScriptParseResult {
    bool ok = false;
    std::vector<ScriptCommand> commands;  // by frame; commands of one frame in script order
    std::string error;                    // when !ok: "FILE:LINE: what is wrong"
};

ScriptParseResult ParseInputScript(std::string_view text, const std::string& fileName);
// Reads and parses the file; a file that cannot be read gives an error naming it.
ScriptParseResult LoadInputScript(const std::string& path);

// A script with any gyro command makes a gyroscope present from frame 0.
bool ScriptHasGyro(const std::vector<ScriptCommand>& commands);

const char* ScriptCommandName(ScriptCommand::Kind kind);

}  // namespace engine
