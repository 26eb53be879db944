/*
 * Gives callers the build's id as text fixed when compiling.
 */
#include "engine/replay/BuildId.h"

#include "BuildId.inc"

namespace engine::replay {

const char* BuildId() { return TILT_BUILD_ID; }

}  // namespace engine::replay
