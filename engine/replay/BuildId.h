#pragma once
// The identity of this build, made at build time from the game's sources and the compiler
// (cmake/BuildId.cmake): "desktop-<16 hex digits>" or "web-<16 hex digits>". A replay carries
// the id of the build that recorded it, and only that build plays it back.
namespace engine::replay {

const char* BuildId();

}  // namespace engine::replay
