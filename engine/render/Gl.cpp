/*
 * Answers questions about the GL context current on the calling thread: whether there is one,
 * whether it is new enough, what it offers and whether it draws on the CPU. Nothing is cached, so
 * each call asks again. The extension and renderer queries need a current context, while
 * ContextCurrent can be called without one.
 */
#include "engine/render/Gl.h"

#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#else
#include <epoxy/egl.h>
#include <SDL.h>
#endif

namespace engine::gl {

bool HasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    return false;
}

bool SoftwareRasterizer() {
#ifdef __EMSCRIPTEN__
    // A browser names its GL only through this extension (where it offers it); its own name
    // is only "WebKit WebGL".
    constexpr GLenum kUnmaskedRenderer = 0x9246;
    if (!emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(), "WEBGL_debug_renderer_info"))
        return false;
    const auto* renderer = reinterpret_cast<const char*>(glGetString(kUnmaskedRenderer));
#else
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
#endif
    if (!renderer) return false;
    // A substring test, because the driver's string carries more than the name, as in "llvmpipe
    // (LLVM ...)".
    for (const char* name : {"llvmpipe", "softpipe", "SwiftShader", "swrast", "Software Rasterizer"})
        if (std::strstr(renderer, name)) return true;
    return false;
}

#ifdef __EMSCRIPTEN__

bool ContextCurrent() { return emscripten_webgl_get_current_context() != 0; }

// The web window only ever makes WebGL 2 contexts.
bool IsGles3(std::string*) { return ContextCurrent(); }

#else

// SDL knows only the contexts it manages, so one made directly through EGL is found by the second
// test.
bool ContextCurrent() { return SDL_GL_GetCurrentContext() != nullptr || eglGetCurrentContext() != EGL_NO_CONTEXT; }

bool IsGles3(std::string* why) {
    if (epoxy_is_desktop_gl()) {
        if (why) *why = "got a desktop GL context instead of OpenGL ES";
        return false;
    }
    // Ten times the major version plus the minor: 20 is 2.0 and fails, 30 is 3.0 and passes.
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
