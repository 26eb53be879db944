#pragma once
// The game's window and its OpenGL ES 3.0 context. A real window is resizable and portrait;
// a headless one renders offscreen (SDL's offscreen driver on EGL, else a bare EGL pbuffer)
// so tests and demos can take screenshots without a display. Events are not polled here:
// the application loop owns the SDL event queue.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec2.hpp>

struct SDL_Window;

namespace engine {

class Texture;

struct WindowOptions {
    std::string title = "Tiltball";
    int width = 540;
    int height = 960;
    bool headless = false;   // offscreen context, no window on screen
    bool resizable = true;
    bool vsync = true;       // real windows only; offscreen swaps never wait
    int msaaSamples = 0;     // 0 = off; taken when the driver offers it
};

class Window {
public:
    // Null when there is no display or no usable GL ES 3.0 driver; `error` (if given) says why.
    static std::unique_ptr<Window> Create(const WindowOptions& options, std::string* error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void Swap();
    // Size of the GL drawable in pixels (what the renderer's viewport should be).
    glm::ivec2 DrawableSize() const;
    // Size in screen coordinates (what pointer events are measured in).
    glm::ivec2 Size() const;
    // Offscreen contexts can be resized too (the pbuffer fallback is recreated).
    void SetSize(int width, int height);
    void SetTitle(const std::string& title);
    // The app icon from RGBA8 pixels, row 0 at the top. Ignored for headless windows.
    bool SetIcon(int width, int height, const std::uint8_t* rgba);
    bool SetIcon(const Texture& image);
    // Makes this window's context current on the calling thread.
    bool MakeCurrent();

    bool headless() const { return headless_; }
    // Which path created the context: "sdl", "sdl-offscreen" or "egl-pbuffer".
    const std::string& backend() const { return backend_; }
    // Null for the bare EGL fallback.
    SDL_Window* sdlWindow() const { return window_; }
    std::uint32_t id() const;

private:
    Window() = default;
    bool CreateSdl(const WindowOptions& options, bool offscreen, std::string* error);
    bool CreateEglPbuffer(const WindowOptions& options, std::string* error);
    bool CreatePbufferSurface(int width, int height);

    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;   // SDL_GLContext
    bool headless_ = false;
    bool videoInit_ = false;
    std::string backend_;
    // Bare EGL fallback state.
    void* eglDisplay_ = nullptr;
    void* eglConfig_ = nullptr;
    void* eglContext_ = nullptr;
    void* eglSurface_ = nullptr;
    int pbufferWidth_ = 0;
    int pbufferHeight_ = 0;
};

}  // namespace engine
