// The window in the browser: the page's canvas "#canvas" with a WebGL 2 context (which is
// OpenGL ES 3.0). The page presents the picture after each animation frame, so Swap does
// nothing; the canvas's size is the drawable size.
#include <emscripten/html5.h>

#include <cstdint>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

constexpr const char* kCanvas = "#canvas";

}  // namespace

std::unique_ptr<Window> Window::Create(const WindowOptions& options, std::string* error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = true;
    attrs.stencil = false;
    // WebGL takes a yes or no here, not a sample count, so 2 and 4 samples ask for the same thing
    // and the browser picks the number.
    attrs.antialias = options.msaaSamples > 0;
    attrs.premultipliedAlpha = false;
    attrs.preserveDrawingBuffer = false;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attrs);
    // Valid handles are positive; zero and the negative error codes both mean that no context was
    // made.
    if (context <= 0) {
        if (error) *error = "this browser gives no WebGL 2 context";
        return nullptr;
    }
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        // No Window owns the context yet, so this path must destroy it itself.
        emscripten_webgl_destroy_context(context);
        if (error) *error = "the WebGL 2 context cannot be made current";
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    // The handle is a small integer stored in the pointer field by value. It points at nothing:
    // cast it back as MakeCurrent and the destructor do, and never dereference it.
    w->glContext_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(context));
    w->headless_ = options.headless;
    w->backend_ = "webgl2";
    return w;
}

Window::~Window() {
    auto context = static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(glContext_));
    // A Window that never got a context holds null, which casts back to 0 and is skipped.
    if (context > 0) emscripten_webgl_destroy_context(context);
}

void Window::Swap() {}

glm::ivec2 Window::DrawableSize() const {
    int w = 0, h = 0;
    emscripten_get_canvas_element_size(kCanvas, &w, &h);
    return {w, h};
}

glm::ivec2 Window::Size() const {
    double w = 0, h = 0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    // Rounds to the nearest whole CSS pixel, since the page may lay the canvas out at a fraction:
    // 359.6 becomes 360, where a plain cast would give 359.
    return {static_cast<int>(w + 0.5), static_cast<int>(h + 0.5)};
}

// Changes the canvas's pixel buffer, which DrawableSize reads; Size measures the laid-out CSS box
// instead.
void Window::SetSize(int width, int height) { emscripten_set_canvas_element_size(kCanvas, width, height); }

void Window::SetTitle(const std::string& title) { emscripten_set_window_title(title.c_str()); }

// The page's icon comes from its own files.
bool Window::SetIcon(int, int, const std::uint8_t*) { return false; }
bool Window::SetIcon(const Texture&) { return false; }

bool Window::MakeCurrent() {
    auto context = static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(reinterpret_cast<std::intptr_t>(glContext_));
    return context > 0 && emscripten_webgl_make_context_current(context) == EMSCRIPTEN_RESULT_SUCCESS;
}

std::uint32_t Window::id() const { return 0; }

}  // namespace engine
