// One game frame at phone size, offscreen: the level gradient, a textured ball on a curved
// board, 200 rain streaks, and the HUD (about 20 panels and buttons, 5 labels).
// TILT_RENDER_SHOT=file.png saves the benchmarked frame.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"

namespace {

using namespace engine;

// Holds everything the frame needs, built once, so that Draw only reads it and each timed frame
// repeats the same work. Nothing moves between frames: the ball, the board and the rain stay where
// they were placed.
struct Scene {
    std::shared_ptr<Texture> gradient, ballTex, panel;
    std::shared_ptr<Font> font, bold;
    MeshData sphere = MeshData::Sphere();
    MeshData board = MeshData::CurvedBoard(true);
    Material ball, boardMat;
    std::vector<Particle> rain;

    Scene() {
        gradient = Texture::Gradient2x2({0.05f, 0.1f, 0.35f, 1}, {0.1f, 0.25f, 0.45f, 1}, {0.45f, 0.65f, 0.9f, 1},
                                        {0.95f, 0.75f, 0.55f, 1});
        // A beach-ball: six coloured bands of longitude, a white cap at each pole.
        const int w = 256, h = 128;
        std::vector<std::uint8_t> px(w * h * 4);
        const std::uint8_t bands[6][3] = {{230, 40, 40}, {250, 250, 250}, {40, 90, 230},
                                          {250, 210, 30}, {250, 250, 250}, {40, 180, 80}};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Multiplying before dividing keeps the integer result in 0 to 5: with w = 256, x
                // = 42 gives 252 / 256 = 0, x = 43 gives 1 and x = 255 gives 5.
                const std::uint8_t* c = bands[x * 6 / w];
                // h / 10 is 12 in integers, so rows 0 to 11 and 116 to 127 are cap.
                bool cap = y < h / 10 || y >= h - h / 10;
                for (int k = 0; k < 3; ++k) px[(y * w + x) * 4 + k] = cap ? 250 : c[k];
                px[(y * w + x) * 4 + 3] = 255;
            }
        ballTex = Texture::FromPixels(w, h, std::move(px));
        ballTex->wrap = TextureWrap::Repeat;
        panel = Texture::Solid({1, 1, 1, 1}, 8, 8);
        font = Font::Default(false);
        bold = Font::Default(true);
        ball.texture = ballTex;
        ball.shininess = 48;
        ball.specular = 0.4f;
        boardMat.color = {0.55f, 0.4f, 0.25f, 1};
        boardMat.specular = 0.1f;
        for (int i = 0; i < 200; ++i) {
            // Fractional parts of multiples of irrational-like steps scatter the streaks evenly
            // without a random generator, so every run draws the same rain. For i = 1 they are
            // about 0.618, 0.414 and 0.732, which puts the streak near (0.47, 0.66, -0.17).
            float fx = std::fmod(i * 0.618034f, 1.0f), fy = std::fmod(i * 0.414214f, 1.0f), fz = std::fmod(i * 0.7320508f, 1.0f);
            rain.push_back({{-2.0f + 4.0f * fx, -1.0f + 4.0f * fy, -2.0f + 2.5f * fz}, 0.025f, {0.75f, 0.85f, 1.0f, 0.6f},
                            {0.6f, -9.0f, 0}});
        }
    }

    void Draw(Renderer& r, int w, int h) {
        r.BeginFrame(w, h, {0, 0, 0, 1});
        r.DrawBackground(gradient.get(), {1, 1, 1, 1});
        glm::vec3 eye(0, 2.2f, 5.0f);
        r.SetCamera(glm::lookAt(eye, glm::vec3(0, 0.2f, 0), glm::vec3(0, 1, 0)),
                    glm::perspective(glm::radians(50.0f), float(w) / float(h), 0.1f, 100.0f), eye);
        r.SetLight({-0.3f, -1.0f, -0.5f}, {1, 0.97f, 0.9f}, 1.0f, {0.25f, 0.27f, 0.32f});
        glm::mat4 boardModel = glm::rotate(glm::mat4(1), glm::radians(6.0f), {0, 0, 1});
        // The scale is applied to the mesh first and the 6 degree tilt after it; the other way
        // round, the uneven scale would skew the board.
        r.DrawMesh(board, boardMat, glm::scale(boardModel, {3.0f, 1.0f, 2.0f}));
        glm::mat4 ballModel = glm::translate(glm::mat4(1), {0.3f, 0.25f, 0.2f});
        ballModel = glm::rotate(ballModel, glm::radians(30.0f), {0.3f, 1, 0.2f});
        // Read from right to left: the sphere is shrunk to 0.7, turned about its own centre, then
        // moved into place.
        r.DrawMesh(sphere, ball, glm::scale(ballModel, glm::vec3(0.7f)));
        r.DrawParticles(nullptr, rain, true, 0.03f);

        // HUD: a top bar, score, pause button, a column of buttons, wind arrows.
        const float W = float(w);
        // The HUD is laid out in pixels: widths follow w, but the vertical positions are fixed
        // numbers that suit a height of 960.
        r.DrawRect({0, 0, W, 110}, {0, 0, 0, 0.35f});
        r.DrawRect({W - 90, 20, 70, 70}, {1, 1, 1, 0.9f}, panel.get(), {0, 0, 1, 1}, 0, 16);
        r.DrawRect({W - 70, 35, 10, 40}, {0.2f, 0.2f, 0.2f, 1});
        r.DrawRect({W - 50, 35, 10, 40}, {0.2f, 0.2f, 0.2f, 1});
        for (int i = 0; i < 4; ++i) {
            glm::vec4 rect{90, 560.0f + i * 90.0f, W - 180, 70};
            // The offset shifts only x and y, so the shadow keeps the button's size; it is drawn
            // first so that the button covers it.
            r.DrawRect(rect + glm::vec4(4, 6, 0, 0), {0, 0, 0, 0.3f}, nullptr, {0, 0, 1, 1}, 0, 22);
            r.DrawRect(rect, {0.98f, 0.6f + 0.08f * i, 0.2f, 1}, nullptr, {0, 0, 1, 1}, 0, 22);
        }
        for (int i = 0; i < 6; ++i) r.DrawRect({30.0f + i * 28.0f, 130, 20, 8}, {1, 1, 1, 0.8f}, nullptr, {0, 0, 1, 1}, -20, 4);
        r.DrawRect({W / 2 - 40, 140, 80, 10}, {1, 1, 1, 0.9f}, nullptr, {0, 0, 1, 1}, 15, 5);
        r.DrawRect({20, 900, W - 40, 40}, {1, 1, 1, 0.2f}, nullptr, {0, 0, 1, 1}, 0, 20);
        // Filled to 60 percent: at w = 540 that is 300 of the 500 pixels of the track beneath.
        r.DrawRect({20, 900, (W - 40) * 0.6f, 40}, {0.3f, 0.9f, 0.4f, 0.9f}, nullptr, {0, 0, 1, 1}, 0, 20);
        // If either font is null, all five labels are left out and the frame measured is a lighter
        // one.
        if (font && bold) {
            r.DrawText("1234", *bold, 64, {1, 1, 1, 1}, {0, 10, W, 90}, HAlign::Center, VAlign::Middle);
            r.DrawText("Best: 5678", *font, 22, {1, 1, 1, 0.9f}, {20, 20, 200, 30});
            // The escaped bytes are a right arrow in UTF-8. The space after them also ends the
            // last hex escape, which would otherwise swallow a following hex digit.
            r.DrawText("Wind \xE2\x86\x92 3.5", *font, 20, {1, 1, 1, 1}, {20, 150, 200, 30});
            const char* labels[] = {"Continue", "Shop", "Settings"};
            // Uses the same rectangles as the button loop above; the fourth button stays without a
            // label.
            for (int i = 0; i < 3; ++i)
                r.DrawText(labels[i], *bold, 32, {0.15f, 0.1f, 0.05f, 1}, {90, 560.0f + i * 90.0f, W - 180, 70},
                           HAlign::Center, VAlign::Middle);
        }
        r.EndFrame();
    }
};

void BM_RenderFrame540x960(benchmark::State& state) {
    Debug::SetStderrEnabled(false);
    std::string error;
    // The window comes before the renderer because it brings the GL context that the renderer's
    // calls need.
    auto window = Window::Create({.width = 540, .height = 960, .headless = true}, &error);
    if (!window) {
        state.SkipWithError(("no offscreen GL: " + error).c_str());
        return;
    }
    Renderer renderer;
    if (!renderer.Init()) {
        state.SkipWithError("renderer does not start");
        return;
    }
    Scene scene;
    scene.Draw(renderer, 540, 960);  // uploads textures and meshes outside the timing
    glFinish();
    for (auto _ : state) {
        scene.Draw(renderer, 540, 960);
        // GL may queue commands and return early; waiting here charges each iteration with its own
        // drawing and not just with submitting it.
        glFinish();
    }
    // Saved after the loop, so writing the picture is not timed, and before Shutdown, while the
    // renderer still holds the last frame.
    if (const char* shot = std::getenv("TILT_RENDER_SHOT")) renderer.SavePng(shot);
    renderer.Shutdown();
}
BENCHMARK(BM_RenderFrame540x960)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
