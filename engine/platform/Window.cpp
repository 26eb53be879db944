/*
 * Opens a window or an offscreen buffer with an OpenGL ES 3.0 context, through SDL where possible
 * and through bare EGL when a headless SDL attempt fails. A finished Window holds either the SDL
 * handles or the EGL ones, and the other methods choose their branch by testing window_ first,
 * then the EGL fields. The creation steps store each handle in its member as soon as it is usable,
 * so a step that fails just returns false and leaves the release to the destructor. Both paths end
 * with the context current and checked to be ES 3.
 */
#include "engine/platform/Window.h"

#include <cstdlib>
#include <cstring>

#include <epoxy/egl.h>
#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

}  // namespace

// Tries SDL first in both modes. A real window has no second way, so its SDL error is final; a
// headless one goes on to EGL, and if that fails too the message carries both reasons.
std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
    std::unique_ptr<Window> w(new Window());
    w->headless_ = options.headless;
    std::string sdlError;
    if (w->CreateSdl(options, options.headless, &sdlError)) return w;
    if (!options.headless) {
        SetError(error, sdlError);
        return nullptr;
    }
    // Headless without SDL's offscreen driver: talk to EGL directly.
    std::string eglError;
    // Replacing the half-built Window runs its destructor, which frees whatever SDL objects the
    // failed attempt left and gives back its video start. The EGL attempt then begins with empty
    // fields, so no SDL handle can steer later calls into the wrong branch.
    w.reset(new Window());
    w->headless_ = true;
    if (w->CreateEglPbuffer(options, &eglError)) {
        Debug::Log("Window: SDL offscreen video failed (" + sdlError + "), using an EGL pbuffer");
        return w;
    }
    SetError(error, "no offscreen GL: " + sdlError + "; " + eglError);
    return nullptr;
}

namespace {

// Starts SDL's video (its offscreen driver when `offscreen`); false, with the reason, when it
// cannot start or, for a window, when there is no display to show it on.
bool StartSdlVideo(bool offscreen, std::string* error, bool& started) {
    if (offscreen) {
        // The offscreen driver must be chosen before video starts; if the app already runs
        // another video driver, leave it alone and let the EGL fallback handle it.
        if (SDL_WasInit(SDL_INIT_VIDEO)) {
            const char* current = SDL_GetCurrentVideoDriver();
            if (!current || std::strcmp(current, "offscreen") != 0) {
                *error = std::string("SDL video already runs the '") + (current ? current : "?") + "' driver";
                return false;
            }
        }
        // Override priority makes the hint win even over a driver named in the environment.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        // A headless window made earlier in this process must not make this one invisible.
        const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (hint && std::strcmp(hint, "offscreen") == 0) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    }
    // SDL counts these starts, so calling it while video already runs adds one that the destructor
    // takes away again. Other windows keep their video.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // Set before the display check below, because a failure there must still be matched by a quit
    // in the destructor.
    started = true;
    if (!offscreen) {
        // Without a display SDL falls back to drivers that show nothing.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            *error = "no display to open a window on";
            return false;
        }
    }
    return true;
}

// An OpenGL ES 3.0 context with 8-bit colour, a 24-bit depth buffer, double buffering and the
// multisampling asked for (offscreen too: screenshots then show the edges a player sees).
void SetGlAttributes(const WindowOptions& options) {
    // SDL keeps these attributes globally from one window to the next. Without the reset, a window
    // without multisampling could inherit the sample count of an earlier one. They must be set
    // before the window is created, as SDL picks its pixel format then.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (options.msaaSamples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, options.msaaSamples);
    }
}

}  // namespace

// Needs a fresh Window. On false the members may hold a window, a context or a video start, so the
// object is fit only for destruction.
bool Window::CreateSdl(const WindowOptions& options, bool offscreen, std::string* error) {
    if (!StartSdlVideo(offscreen, error, videoInit_)) return false;
    SetGlAttributes(options);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (offscreen) {
        flags |= SDL_WINDOW_HIDDEN;
    } else {
        // Lets the drawable have more pixels than the window has screen units: on a display with a
        // scale of 2, a 540x960 window can get a 1080x1920 drawable. Size and DrawableSize then
        // differ.
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    // Some drivers refuse a multisampled format already at this point, others only when the
    // context is created, so the fallback exists in both places.
    if (!window_ && options.msaaSamples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
    }
    if (!window_) {
        *error = std::string("cannot create a window: ") + SDL_GetError();
        return false;
    }
    glContext_ = SDL_GL_CreateContext(window_);
    if (!glContext_ && options.msaaSamples > 0) {
        // No multisampled configuration: the same window and context without it.
        SDL_DestroyWindow(window_);
        // The sample count belongs to the window's pixel format, so clearing the attributes is not
        // enough: the window has to be made again before the context is tried.
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
        window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options.width, options.height, flags);
        // If the second window fails too, the context stays null and the check below reports it;
        // the destructor skips the null window.
        glContext_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
    }
    if (!glContext_) {
        *error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_));
    std::string why;
    // A driver may hand out a context other than the one asked for, so what was really obtained is
    // checked. The query needs the context to be current, hence its place after
    // SDL_GL_MakeCurrent.
    if (!gl::IsGles3(&why)) {
        *error = why;
        return false;
    }
    if (!offscreen) {
        // Adaptive vsync first, plain vsync otherwise.
        if (options.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
        if (!options.vsync) SDL_GL_SetSwapInterval(0);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    backend_ = offscreen ? "sdl-offscreen" : "sdl";
    return true;
}

// Builds display, config, context and surface in that order, each needing the one before. Like
// CreateSdl it leaves partial state on failure.
bool Window::CreateEglPbuffer(const WindowOptions& options, std::string* error) {
    EGLDisplay display = EGL_NO_DISPLAY;
    // Prefer Mesa's surfaceless platform: it needs no display server at all.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The entry point comes from an extension, so it is looked up at run time and may be null.
    // Either way a missing display falls through to the default one on the next line.
    if (getPlatformDisplay) display = getPlatformDisplay(0x31DD /* EGL_PLATFORM_SURFACELESS_MESA */, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        *error = "EGL: no display";
        return false;
    }
    // Stored only once initialized, since a non-null eglDisplay_ is what tells the destructor to
    // release and terminate EGL.
    eglDisplay_ = display;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                    EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,    8,               EGL_DEPTH_SIZE,      24,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches and then reports a count of 0, so both
    // results are tested.
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        *error = "EGL: no pbuffer config with OpenGL ES 3";
        return false;
    }
    eglConfig_ = config;
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        *error = "EGL: cannot create an OpenGL ES 3.0 context";
        return false;
    }
    eglContext_ = context;
    // Also makes the context current, which the ES 3 check below depends on.
    if (!CreatePbufferSurface(options.width, options.height)) {
        *error = "EGL: cannot create a pbuffer";
        return false;
    }
    std::string why;
    if (!gl::IsGles3(&why)) {
        *error = why;
        return false;
    }
    backend_ = "egl-pbuffer";
    return true;
}

// Makes a surface of the given size and swaps it in for the present one, both at creation and on
// resize. The new surface is made and bound before the old one is destroyed, so a failed creation
// leaves the old surface and its recorded size in use.
bool Window::CreatePbufferSurface(int width, int height) {
    EGLDisplay display = static_cast<EGLDisplay>(eglDisplay_);
    const EGLint attribs[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, static_cast<EGLConfig>(eglConfig_), attribs);
    if (surface == EGL_NO_SURFACE) return false;
    if (!eglMakeCurrent(display, surface, surface, static_cast<EGLContext>(eglContext_))) {
        eglDestroySurface(display, surface);
        return false;
    }
    // Null on the first call, when there is nothing to replace.
    if (eglSurface_) eglDestroySurface(display, static_cast<EGLSurface>(eglSurface_));
    eglSurface_ = surface;
    // DrawableSize and Size answer from these for a pbuffer, so they change only after the surface
    // has.
    pbufferWidth_ = width;
    pbufferHeight_ = height;
    return true;
}

// Releases in reverse order of creation and copes with a Window that stopped at any step. The
// context is unbound before it is deleted, and video is quit only after the window is gone.
Window::~Window() {
    if (glContext_) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(glContext_));
    }
    if (window_) SDL_DestroyWindow(window_);
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (eglDisplay_) {
        EGLDisplay display = static_cast<EGLDisplay>(eglDisplay_);
        // A context or surface that is still current would only be marked for deletion, so both
        // are unbound first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (eglSurface_) eglDestroySurface(display, static_cast<EGLSurface>(eglSurface_));
        if (eglContext_) eglDestroyContext(display, static_cast<EGLContext>(eglContext_));
        eglTerminate(display);
    }
}

void Window::Swap() {
    if (window_) {
        SDL_GL_SwapWindow(window_);
    } else if (eglSurface_) {
        eglSwapBuffers(static_cast<EGLDisplay>(eglDisplay_), static_cast<EGLSurface>(eglSurface_));
    }
}

glm::ivec2 Window::DrawableSize() const {
    if (!window_) return {pbufferWidth_, pbufferHeight_};
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::Size() const {
    // A pbuffer has no screen scale, so its size in screen units equals its size in pixels.
    if (!window_) return {pbufferWidth_, pbufferHeight_};
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

void Window::SetSize(int width, int height) {
    if (window_) {
        // Takes screen units, so on a high-density display the drawable may grow by more than the
        // numbers given.
        SDL_SetWindowSize(window_, width, height);
    } else if (eglDisplay_ && (width != pbufferWidth_ || height != pbufferHeight_)) {
        if (!CreatePbufferSurface(width, height)) Debug::Log("Window: cannot resize the offscreen buffer");
    }
}

void Window::SetTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

bool Window::SetIcon(int width, int height, const std::uint8_t* rgba) {
    // Both tests are needed: an SDL offscreen window has a window_ but is headless, and a pbuffer
    // has no window_ at all.
    if (!window_ || headless_) return false;
    if (!rgba || width <= 0 || height <= 0) {
        Debug::Log("Window: app icon has no pixels, keeping the default icon");
        return false;
    }
    // The surface borrows the caller's pixels without copying or changing them, so they must live
    // until it is freed. Rows are tightly packed at 4 bytes a pixel: an icon 64 wide has a pitch
    // of 256 bytes.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return false;
    SDL_SetWindowIcon(window_, surface);
    SDL_FreeSurface(surface);
    return true;
}

// Decodes the image only for the time of the call and drops the pixels whether or not the icon was
// set.
bool Window::SetIcon(const Texture& image) {
    if (!image.Decode()) {
        Debug::Log("Window: app icon '" + image.name + "' has no pixels, keeping the default icon");
        return false;
    }
    const bool set = SetIcon(image.width, image.height, image.pixels.data());
    image.DropPixels();  // SDL keeps its own copy
    return set;
}

bool Window::MakeCurrent() {
    // SDL reports success as 0 while EGL reports it as true, hence the comparison here and none
    // below.
    if (window_) return SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(glContext_)) == 0;
    if (eglDisplay_) {
        return eglMakeCurrent(static_cast<EGLDisplay>(eglDisplay_), static_cast<EGLSurface>(eglSurface_),
                              static_cast<EGLSurface>(eglSurface_), static_cast<EGLContext>(eglContext_));
    }
    return false;
}

// SDL gives no window the id 0, so it can stand for having none.
std::uint32_t Window::id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

}  // namespace engine
