#include "engine/resources/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {
std::string root = "assets";
std::map<std::string, std::shared_ptr<Material>> materials;
std::map<std::string, std::shared_ptr<Texture>> sprites;
std::map<std::string, std::shared_ptr<AudioClip>> clips;

// A resource name must stay inside the assets folder.
bool SafeName(const std::string& n) {
    if (n.empty() || n.size() > 200 || n[0] == '/' || n.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(n))
        if (part == "..") return false;
    return true;
}
std::string StripPng(std::string n) {
    if (n.size() > 4 && n.ends_with(".png")) n.resize(n.size() - 4);
    return n;
}
}  // namespace

void Resources::SetRoot(const std::string& dir) {
    root = dir;
    ClearCache();
}
const std::string& Resources::Root() { return root; }

void Resources::ClearCache() {
    materials.clear();
    sprites.clear();
    clips.clear();
}

void Resources::ReleaseUnusedPictures() {
    for (const auto& [name, t] : sprites)
        if (t && t.use_count() == 1) t->ReleaseGpu();
    for (const auto& [path, m] : materials)
        if (m && m.use_count() == 1 && m->texture && m->texture.use_count() == 1) m->texture->ReleaseGpu();
}

std::shared_ptr<Material> Resources::ParseMaterial(const std::string& text, const std::string& name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream ls(line);
        std::string key;
        if (!(ls >> key)) continue;
        if (key == "color") {
            glm::vec4 c{1, 1, 1, 1};
            ls >> c.r >> c.g >> c.b;
            if (!(ls >> c.a)) c.a = 1;
            m->color = c;
        } else if (key == "texture") {
            std::string rel;
            ls >> rel;
            if (SafeName(rel)) {
                m->texture = Texture::FromFile((fs::path(root) / rel).string());
                if (m->texture) m->texture->wrap = TextureWrap::Repeat;
            }
            if (!m->texture) Debug::Log("Material " + name + ": texture '" + rel + "' not found");
        } else if (key == "shininess") {
            ls >> m->shininess;
        } else if (key == "specular") {
            ls >> m->specular;
        } else if (key == "unlit") {
            int v = 0;
            ls >> v;
            m->unlit = v != 0;
        } else if (key == "transparent") {
            int v = 0;
            ls >> v;
            m->transparent = v != 0;
        }
    }
    return m;
}

std::shared_ptr<Material> Resources::LoadMaterial(const std::string& path) {
    if (auto it = materials.find(path); it != materials.end()) return it->second;
    std::shared_ptr<Material> m;
    if (SafeName(path)) {
        std::ifstream f(fs::path(root) / "materials" / (path + ".mat"));
        if (f) {
            std::stringstream ss;
            ss << f.rdbuf();
            m = ParseMaterial(ss.str(), path);
        }
    }
    materials[path] = m;  // remember misses too
    return m;
}

std::shared_ptr<Texture> Resources::LoadSprite(const std::string& rawName) {
    if (auto it = sprites.find(rawName); it != sprites.end()) return it->second;
    std::shared_ptr<Texture> t;
    std::string name = StripPng(rawName);
    if (SafeName(name)) {
        for (const char* dir : {"ui", "textures", "pictures", ""}) {
            fs::path p = fs::path(root) / dir / (name + ".png");
            std::error_code ec;
            if (fs::exists(p, ec)) {
                t = Texture::FromFile(p.string());
                if (t) {
                    t->name = name;
                    break;
                }
            }
        }
    }
    if (!t) Debug::Log("Sprite '" + rawName + "' not found");
    sprites[rawName] = t;
    return t;
}

std::shared_ptr<AudioClip> Resources::LoadClip(const std::string& name) {
    if (auto it = clips.find(name); it != clips.end()) return it->second;
    std::shared_ptr<AudioClip> c;
    if (SafeName(name)) {
        // The long sounds ship as Ogg Vorbis, the short ones as WAV.
        const fs::path base = fs::path(root) / "sounds" / name;
        std::error_code ec;
        const fs::path ogg = fs::path(base).concat(".ogg");
        c = fs::exists(ogg, ec) ? AudioClip::LoadOgg(ogg.string()) : AudioClip::LoadWav(fs::path(base).concat(".wav").string());
    }
    clips[name] = c;
    return c;
}

}  // namespace engine
