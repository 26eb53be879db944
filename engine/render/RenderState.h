#pragma once
// GL state the renderer's passes share.
#include "engine/render/Gl.h"

namespace engine::gl {

// Ordinary "over" blending; the destination's alpha accumulates coverage.
inline void BlendAlpha() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }
// Light added to what is there (flashes, glows); the destination's alpha is kept.
inline void BlendAdditive() { glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE); }

}  // namespace engine::gl
