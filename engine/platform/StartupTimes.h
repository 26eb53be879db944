#pragma once
// Where start-up time goes: each step of starting the app marks its end, and the first
// presented frame logs one line, "Start-up: first frame after N ms (step A ms, ...)", counted
// from the start of StartApp.
namespace engine::startup {

void Begin();
// The step that just ended (a string literal).
void Mark(const char* step);
// The first frame is on screen: logs the line once.
void FirstFrame();

}  // namespace engine::startup
