#include "engine/render/Gl.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#else
#include <epoxy/egl.h>
#include <SDL.h>
#endif

namespace engine::gl {

#ifdef __EMSCRIPTEN__

bool ContextCurrent() { return emscripten_webgl_get_current_context() != 0; }

// The web window only ever makes WebGL 2 contexts.
bool IsGles3(std::string*) { return ContextCurrent(); }

#else

bool ContextCurrent() { return SDL_GL_GetCurrentContext() != nullptr || eglGetCurrentContext() != EGL_NO_CONTEXT; }

bool IsGles3(std::string* why) {
    if (epoxy_is_desktop_gl()) {
        if (why) *why = "got a desktop GL context instead of OpenGL ES";
        return false;
    }
    int version = epoxy_gl_version();
    if (version < 30) {
        if (why) *why = "OpenGL ES " + std::to_string(version / 10) + "." + std::to_string(version % 10) +
                        " is too old (3.0 needed)";
        return false;
    }
    return true;
}

#endif

}  // namespace engine::gl
