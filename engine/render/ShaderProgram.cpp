/*
 * Compiles a vertex and a fragment shader, links them and records where the uniforms live, so draw
 * code can set them without looking up names. On failure it logs the driver's message, frees what
 * it made and returns false with the caller's Program untouched. On success the new program is
 * left bound.
 */
#include "engine/render/Renderer.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/render/Gl.h"

namespace engine {

bool Renderer::BuildProgram(Program& p, const char* vs, const char* fs, const char* what) {
    auto compile = [&](GLenum type, const char* src) -> GLuint {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            Debug::Log(std::string("Renderer: the ") + what + " shader does not compile: " + log);
            glDeleteShader(s);
            // GL never names a shader 0, so 0 can stand for failure.
            return 0;
        }
        return s;
    };
    GLuint v = compile(GL_VERTEX_SHADER, vs);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs);
    // Both stages are compiled before this check, so errors in both are logged in one run.
    if (!v || !f) {
        if (v) glDeleteShader(v);
        if (f) glDeleteShader(f);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, v);
    glAttachShader(id, f);
    glLinkProgram(id);
    // Attached shaders are only marked for deletion here; GL frees them along with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        Debug::Log(std::string("Renderer: the ") + what + " shader does not link: " + log);
        glDeleteProgram(id);
        return false;
    }
    p = Program{};
    p.id = id;
    // A uniform the program lacks gets -1, which glUniform calls ignore, so one Program struct can
    // serve different shaders.
    auto loc = [&](const char* name) { return glGetUniformLocation(id, name); };
    p.uModel = loc("uModel");
    p.uViewProj = loc("uViewProj");
    p.uNormalMat = loc("uNormalMat");
    p.uColor = loc("uColor");
    p.uTex = loc("uTex");
    p.uLightDir = loc("uLightDir");
    p.uLightColor = loc("uLightColor");
    p.uAmbient = loc("uAmbient");
    p.uCamPos = loc("uCamPos");
    p.uShininess = loc("uShininess");
    p.uSpecular = loc("uSpecular");
    p.uUnlit = loc("uUnlit");
    p.uUvRect = loc("uUvRect");
    p.uSize = loc("uSize");
    p.uRadius = loc("uRadius");
    p.uSdf = loc("uSdf");
    p.uOverdraw = loc("uOverdraw");
    p.uObjScale = loc("uObjScale");
    p.uBevel = loc("uBevel");
    p.uBevelShape = loc("uBevelShape");
    p.uKeepLook = loc("uKeepLook");
    p.uTone = loc("uTone");
    p.uToneGlow = loc("uToneGlow");
    // glUniform calls act on the bound program, so it must be bound before the sampler is pointed
    // at texture unit 0.
    glUseProgram(id);
    if (p.uTex >= 0) glUniform1i(p.uTex, 0);
    // A program built after the overdraw view was set shows it too.
    if (p.uOverdraw >= 0 && overdrawApplied_) glUniform1f(p.uOverdraw, 1.0f);
    return true;
}

}  // namespace engine
