#pragma once
// The OpenGL ES 3.0 API the renderer draws with: libepoxy's loader on desktop, the browser's
// WebGL 2 (which is OpenGL ES 3.0) on the web.
#include <string>

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

#ifndef GL_BGRA_EXT  // EXT_texture_format_BGRA8888 (never offered by WebGL)
#define GL_BGRA_EXT 0x80E1
#endif

namespace engine::gl {

// Whether a GL context is current on this thread.
bool ContextCurrent();
// Whether the current context is OpenGL ES 3.0 or newer; `why` (if given) says what it is instead.
bool IsGles3(std::string* why);
// Whether the current context offers the extension `name` (as "GL_EXT_...").
bool HasExtension(const char* name);
// Whether the current context rasterizes on the CPU (Mesa's llvmpipe or softpipe, SwiftShader):
// there every sample of a multisampled pixel costs as much as a pixel.
bool SoftwareRasterizer();

}  // namespace engine::gl
