#pragma once
// The OpenGL ES 3.0 API the renderer draws with: libepoxy's loader on desktop, the browser's
// WebGL 2 (which is OpenGL ES 3.0) on the web.
#include <string>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace engine::gl {

// Whether a GL context is current on this thread.
bool ContextCurrent();
// Whether the current context is OpenGL ES 3.0 or newer; `why` (if given) says what it is instead.
bool IsGles3(std::string* why);

}  // namespace engine::gl
