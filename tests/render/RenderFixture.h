/*
 * Opens one headless window and renderer per test suite and lets its tests draw frames and check
 * the pixels. A test calls Begin with a clear colour, draws through R(), then calls End, which
 * returns a Frame to probe with At, Differs or ColorNear. The window and renderer are static, so
 * the tests of a suite share them.
 */
#pragma once
// Shared by the render tests: one offscreen window and renderer per test program, pixel helpers.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <glm/vec4.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "Required.h"

namespace engine::testing {

class Frame {
public:
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;

    glm::vec4 At(int x, int y) const {
        // Rows are packed, four bytes a pixel: with w = 180, pixel (2, 1) starts at byte (180 + 2)
        // * 4 = 728. Nothing checks the range, so x and y must lie inside the frame.
        const std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    }
    // Is (x, y) visibly different from `c`?
    bool Differs(int x, int y, glm::vec4 c, float tol = 4.0f / 255.0f) const {
        glm::vec4 a = At(x, y);
        return std::fabs(a.r - c.r) > tol || std::fabs(a.g - c.g) > tol || std::fabs(a.b - c.b) > tol;
    }
};

// Alpha is not compared, though a caller passes it.
inline ::testing::AssertionResult ColorNear(glm::vec4 actual, glm::vec4 expected, float tol = 3.0f / 255.0f) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(actual[i] - expected[i]) > tol)
            return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b
                                                 << "), expected (" << expected.r << ", " << expected.g << ", "
                                                 << expected.b << ")";
    return ::testing::AssertionSuccess();
}

class RenderTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 320;

    static void SetUpTestSuite() {
        Debug::SetStderrEnabled(false);
        window_ = Window::Create({.width = kWidth, .height = kHeight, .headless = true}, &error_).release();
        if (window_) {
            renderer_ = new Renderer();
            if (!renderer_->Init()) error_ = "the renderer does not start on this GL";
        }
    }
    static void TearDownTestSuite() {
        // The renderer goes first, while its window still exists; deleting null is harmless if
        // setup failed.
        delete renderer_;
        delete window_;
        renderer_ = nullptr;
        window_ = nullptr;
    }
    void SetUp() override {
        // A null window means no renderer was created, so the window is tested first.
        if (!window_ || !renderer_->ready()) SKIP_OR_FAIL_UNDER_CI("offscreen GL ES 3.0 is not available: " << error_);
    }

    Renderer& R() { return *renderer_; }
    void Begin(glm::vec4 clear) { R().BeginFrame(kWidth, kHeight, clear); }
    Frame End() {
        R().EndFrame();
        Frame f;
        f.px = R().ReadPixels(f.w, f.h);
        return f;
    }

    static inline Window* window_ = nullptr;
    static inline Renderer* renderer_ = nullptr;
    static inline std::string error_;
};

}  // namespace engine::testing
