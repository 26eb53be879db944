#include "engine/render/Shaders.h"

#include <string>

namespace engine::shaders {

const char* const kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec3 vObj;
out vec3 vObjNormal;
void main() {
    vec4 world = uModel * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vObj = aPos;
    vObjNormal = aNormal;
    vNormal = uNormalMat * aNormal;
    vUv = aUv;
    gl_Position = uViewProj * world;
}
)";

// Ambient + diffuse + Blinn-Phong. A bevelled object (uBevel > 0, in world units) bends its
// normal round near the edges of its unit box (uBevelShape 1) or of its round rim and top
// (uBevelShape 2), so the edges catch the light; its sides darken a little towards the bottom.
// With uKeepLook the colour washes over the texture instead of multiplying it, and uTone
// (gain, lift, tint, the look's mean) darkens it (its highlights too) or lifts it towards a pale
// tint of the colour, which uToneGlow makes glow where the light is dim.
const char* const kLitFs = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec3 vObj;
in vec3 vObjNormal;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCamPos;
uniform float uShininess;
uniform float uSpecular;
uniform float uUnlit;
uniform float uOverdraw;
uniform mat3 uNormalMat;
uniform vec3 uObjScale;
uniform float uBevel;
uniform float uBevelShape;
uniform float uKeepLook;
uniform vec4 uTone;
uniform float uToneGlow;
out vec4 fragColor;
vec3 Bend(vec3 n, vec3 towards, float d, inout float edge) {
    float t = clamp(1.0 - d / uBevel, 0.0, 1.0);
    edge = max(edge, t);
    float a = t * t * 0.7853982;
    return n * cos(a) + towards * sin(a);
}
void main() {
    if (uOverdraw > 0.5) {
        fragColor = vec4(1.0 / 255.0);
        return;
    }
    vec2 uv = vUv;
    if (uKeepLook > 0.5 && uBevel > 0.0 && uBevelShape < 1.5) {
        // A box-like board wears its look at one size on every face (a 4-unit square per
        // picture), so a long, thin board shows the same dots or stripes as a square one.
        vec3 an = abs(vObjNormal);
        vec3 p = vObj * uObjScale / 4.0;
        uv = (an.y >= max(an.x, an.z) ? p.xz : (an.x > an.z ? p.zy : p.xy)) + 0.5;
    }
    vec4 tex = texture(uTex, uv);
    vec4 base = uColor * tex;
    vec3 glow = vec3(0.0);
    if (uKeepLook > 0.5) {
        // The look stays itself (its own colours, pattern and light and dark); the colour lays a
        // wash over it, strong enough to tell one level's board from the next.
        float luma = dot(tex.rgb, vec3(0.2126, 0.7152, 0.0722));
        // It is kept a little dark, so the board stands out from the pale skies it is seen on.
        vec3 washed = tex.rgb * mix(vec3(1.0), uColor.rgb, 0.35);
        vec3 colourised = uColor.rgb * (0.15 + 0.7 * luma);
        base = vec4(mix(washed, colourised, 0.3) * 0.68, uColor.a * tex.a);
        // Lifted towards a pale tint of the colour rather than white, so the colour stays, with
        // the look's own light and dark (against its mean, uTone.w) kept on it in part.
        vec3 pale = mix(vec3(1.0), uColor.rgb, uTone.z);
        float rel = uTone.w > 0.0 ? mix(1.0, dot(base.rgb, vec3(0.2126, 0.7152, 0.0722)) / uTone.w, 0.6) : 1.0;
        base.rgb = mix(base.rgb * uTone.x, pale * rel, uTone.y);
        // Where the light is too dim for that (night), the pale tint glows a little of itself.
        glow = pale * rel * uToneGlow;
    }
    if (uUnlit > 0.5) {
        fragColor = base;
        return;
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float edge = 0.0;
    float shade = 1.0;
    if (uBevel > 0.0) {
        vec3 d = (0.5 - abs(vObj)) * uObjScale;
        vec3 an = abs(vObjNormal);
        vec3 s = sign(vObj);
        if (uBevelShape < 1.5) {
            for (int i = 0; i < 3; ++i)
                if (an[i] < 0.5 && d[i] < uBevel) n = Bend(n, normalize(uNormalMat[i]) * s[i], d[i], edge);
        } else {
            float r = length(vObj.xz);
            float dr = (0.5 - r) * uObjScale.x;
            if (an.y > 0.7) {
                if (dr < uBevel && r > 0.001) n = Bend(n, normalize(uNormalMat * vec3(vObj.x, 0.0, vObj.z)), dr, edge);
            } else if (d.y < uBevel) {
                n = Bend(n, normalize(uNormalMat[1]) * s.y, d.y, edge);
            }
        }
        n = normalize(n);
        if (an.y < 0.5) shade = mix(0.78, 1.06, clamp(vObj.y + 0.5, 0.0, 1.0));
    }
    vec3 l = -uLightDir;
    float diffuse = max(dot(n, l), 0.0);
    vec3 color = base.rgb * (uAmbient + uLightColor * diffuse) * shade;
    vec3 shine = vec3(0.0);
    if (uShininess > 0.0 && diffuse > 0.0) {
        vec3 v = normalize(uCamPos - vWorld);
        vec3 h = normalize(l + v);
        shine = uLightColor * uSpecular * pow(max(dot(n, h), 0.0), uShininess);
    }
    // Lit edges shine: a bright line along the bevel where it faces the light.
    shine += uLightColor * 0.35 * edge * edge * diffuse;
    color += (uKeepLook > 0.5 ? shine * uTone.x : shine) + glow;
    fragColor = vec4(color, base.a);
}
)";

const char* const kUnlitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform vec4 uUvRect;
uniform vec2 uSize;
out vec2 vUv;
out vec2 vLocal;
void main() {
    vUv = mix(uUvRect.xy, uUvRect.zw, aUv);
    vLocal = aPos.xy * uSize;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* const kUnlitFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec2 vLocal;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec2 uSize;
uniform float uRadius;
uniform float uOverdraw;
out vec4 fragColor;
void main() {
    if (uOverdraw > 0.5) {
        fragColor = vec4(1.0 / 255.0);
        return;
    }
    vec4 c = uColor * texture(uTex, vUv);
    if (uRadius > 0.0) {
        vec2 q = abs(vLocal) - (0.5 * uSize - vec2(uRadius));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - uRadius;
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = c;
}
)";

// Smooths the edges of a premultiplied picture: where the brightness of a pixel's corners
// differs (an edge), it is averaged with samples taken along the edge, up to 4 texels either
// way; two samples when four would take in the other side of the edge as well. Brightness
// counts coverage too, so a mesh's edge against nothing is an edge whatever its colour.
const char* const kEdgeFilterFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
float Luma(vec4 c) { return 0.5 * (dot(c.rgb, vec3(0.299, 0.587, 0.114)) + c.a); }
void main() {
    // The pixel and its corner neighbours, read as they are; the samples along an edge blend.
    ivec2 size = textureSize(uTex, 0), last = size - 1;
    vec2 texel = 1.0 / vec2(size);
    ivec2 at = ivec2(vUv * vec2(size));
    vec4 m = texelFetch(uTex, at, 0);
    float nw = Luma(texelFetch(uTex, clamp(at + ivec2(-1, -1), ivec2(0), last), 0));
    float ne = Luma(texelFetch(uTex, clamp(at + ivec2(1, -1), ivec2(0), last), 0));
    float sw = Luma(texelFetch(uTex, clamp(at + ivec2(-1, 1), ivec2(0), last), 0));
    float se = Luma(texelFetch(uTex, clamp(at + ivec2(1, 1), ivec2(0), last), 0));
    float lm = Luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    // Along the edge: at right angles to the way the brightness changes.
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03125, 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), -8.0, 8.0) * texel;
    vec4 two = 0.5 * (texture(uTex, vUv - dir / 6.0) + texture(uTex, vUv + dir / 6.0));
    vec4 four = 0.5 * two + 0.25 * (texture(uTex, vUv - 0.5 * dir) + texture(uTex, vUv + 0.5 * dir));
    float lf = Luma(four);
    fragColor = lf < lo || lf > hi ? two : four;
}
)";

// One quad a particle, instanced: its corner (x, y in -0.5..0.5) per vertex; its place and
// size, colour and velocity per instance. The quad faces the camera along uRight and uUp (or
// +Z); with uStretch > 0 a moving one becomes a streak along its velocity, facing the camera,
// size + |velocity| * uStretch long.
const char* const kStreamVs = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aPosSize;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aVelocity;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uRight;
uniform vec3 uUp;
uniform float uStretch;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec3 right = uRight;
    vec3 up = uUp;
    float halfW = 0.5 * aPosSize.w;
    float halfH = halfW;
    float speed = length(aVelocity);
    if (uStretch > 0.0 && speed > 1e-5) {
        vec3 axis = aVelocity / speed;
        vec3 side = cross(axis, uCamPos - aPosSize.xyz);
        float sl = length(side);
        if (sl > 1e-5) {
            right = side / sl;
            up = axis;
            halfH = 0.5 * (aPosSize.w + speed * uStretch);
        }
    }
    vec3 p = aPosSize.xyz + right * (2.0 * aCorner.x * halfW) + up * (2.0 * aCorner.y * halfH);
    vUv = vec2(aCorner.x + 0.5, 0.5 - aCorner.y);
    vColor = aColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* const kStreamFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uOverdraw;
out vec4 fragColor;
void main() {
    if (uOverdraw > 0.5) {
        fragColor = vec4(1.0 / 255.0);
        return;
    }
    fragColor = vColor * texture(uTex, vUv);
}
)";

const char* const kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aParams;
layout(location = 5) in vec2 aUv2;
layout(location = 6) in vec4 aColor2;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
flat out vec2 vSize;
flat out vec4 vParams;
out vec2 vUv2;
flat out vec4 vColor2;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aShape.xy;
    vSize = aShape.zw;
    vParams = aParams;
    vUv2 = aUv2;
    vColor2 = aColor2;
    gl_Position = uViewProj * vec4(aPos, 0.0, 1.0);
}
)";

// The three overlay programs share their inputs, the rounded-corner cut and the overdraw
// count; each adds the rest of its main().
const char* const kUiFsPrelude = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
flat in vec2 vSize;
flat in vec4 vParams;
in vec2 vUv2;
flat in vec4 vColor2;
uniform sampler2D uTex;
uniform sampler2D uTex2;
uniform float uOverdraw;
out vec4 fragColor;
float Corners(float a) {
    float r = vParams.x;
    if (r <= 0.0) return a;
    vec2 q = abs(vLocal) - (0.5 * vSize - vec2(r));
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    return a * clamp(0.5 - d, 0.0, 1.0);
}
void main() {
    if (uOverdraw > 0.5) {
        fragColor = vec4(1.0 / 255.0);
        return;
    }
)";

// Each overlay program is the prelude and the rest of its main(), joined once at start-up.
const std::string kUiImageFsSource = std::string(kUiFsPrelude) + R"(    vec4 c = vColor * texture(uTex, vUv);
    fragColor = vec4(c.rgb, Corners(c.a));
}
)";
const char* const kUiImageFs = kUiImageFsSource.c_str();

// A second picture over the first, as if drawn after it.
const std::string kUiLayersFsSource = std::string(kUiFsPrelude) + R"(    vec4 c = vColor * texture(uTex, vUv);
    vec4 top = vColor2 * texture(uTex2, vUv2);
    float a = top.a + c.a * (1.0 - top.a);
    c = vec4(a > 0.0 ? (top.rgb * top.a + c.rgb * c.a * (1.0 - top.a)) / a : vec3(0.0), a);
    fragColor = vec4(c.rgb, Corners(c.a));
}
)";
const char* const kUiLayersFs = kUiLayersFsSource.c_str();

// Text from a distance-field atlas.
const std::string kUiTextFsSource = std::string(kUiFsPrelude) + R"(    float t = texture(uTex, vUv).a;
    float w = clamp(fwidth(t) * 0.75, 0.002, 0.25);
    float fill = vColor.a * smoothstep(0.5 - w, 0.5 + w, t);
    float o = vParams.y;  // the outline's width in the field's units
    if (o <= 0.0) {
        fragColor = vec4(vColor.rgb, fill);
        return;
    }
    // The glyph over its outline, as if the outline were drawn first.
    float ring = vColor2.a * smoothstep(0.5 - o - w, 0.5 - o + w, t);
    float a = fill + ring * (1.0 - fill);
    vec3 rgb = a > 0.0 ? (vColor.rgb * fill + vColor2.rgb * ring * (1.0 - fill)) / a : vColor.rgb;
    fragColor = vec4(rgb, a);
}
)";
const char* const kUiTextFs = kUiTextFsSource.c_str();

}  // namespace engine::shaders
