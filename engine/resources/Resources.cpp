/*
 * Looks up materials, pictures and sounds by name under one root folder and hands them out as
 * shared pointers, through one cache for each kind. SetRoot starts everything over: it empties the
 * caches, then reads the list of files that may still be on their way. LoadSprite and LoadClip
 * consult that list, so a listed file can be loaded before it is on disk, while AllArrived and
 * ArrivedUnder check the disk for the files themselves. The state is file-wide and has no lock, so
 * calls must not overlap on different threads.
 */
#include "engine/resources/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;
namespace {
std::string root = "assets";
// In these three caches a null value is a remembered miss, and the key is the name exactly as the
// caller gave it.
std::map<std::string, std::shared_ptr<Material>> materials;
std::map<std::string, std::shared_ptr<Texture>> sprites;
std::map<std::string, std::shared_ptr<AudioClip>> clips;


// A resource name must stay inside the assets folder.
bool SafeName(const std::string& n) {
    if (n.empty() || n.size() > 200 || n[0] == '/' || n.find('\\') != std::string::npos) return false;
    // Whole path parts are compared, so "a..b" passes while "ui/../x" is refused.
    for (const auto& part : fs::path(n))
        if (part == "..") return false;
    return true;
}
// LoadSprite tries both extensions itself, so a name that comes with one loses it here: "ball.png"
// becomes "ball" and may then be found as ball.jpg.
std::string StripPng(std::string n) {
    if (n.size() > 4 && (n.ends_with(".png") || n.ends_with(".jpg"))) n.resize(n.size() - 4);
    return n;
}
// Files still on their way (later.txt), by path under the root.
struct LaterSound { int frames, channels, rate; };
// Keyed by the path as listed, extension included ("sounds/x.ogg"); LoadClip builds the same key.
std::map<std::string, LaterSound> laterSounds;
std::vector<std::string> laterFiles;  // every listed file, as full paths
// Once true it stays true until ReadLater runs again, which spares the disk checks.
bool allArrived = true;

// A comparison of strings: `p` must be joined from the root the same way ReadLater joins its
// entries.
bool Later(const fs::path& p) {
    return std::find(laterFiles.begin(), laterFiles.end(), p.string()) != laterFiles.end();
}

// Reads root/later.txt when there is one (at most 64 KiB, malformed lines are logged and skipped).
void ReadLater() {
    laterSounds.clear();
    laterFiles.clear();
    Texture::ClearExpected();
    allArrived = true;
    std::ifstream in(fs::path(root) / "later.txt");
    if (!in) return;
    std::string line;
    size_t read = 0;
    int number = 0;
    // The 1 stands for the newline. The line that would take the count past 64 KiB ends the loop
    // and is not used.
    while (std::getline(in, line) && (read += line.size() + 1) <= 64 * 1024) {
        ++number;
        std::istringstream ls(line);
        std::string kind, rel;
        long long a = 0, b = 0, c = 0;
        ls >> kind >> rel;
        bool ok = SafeName(rel);
        if (ok && kind == "picture") {
            // Read as long long and checked for range first, so the casts to int below cannot lose
            // anything.
            ok = static_cast<bool>(ls >> a >> b) && a > 0 && b > 0 && a <= 16384 && b <= 16384;
            if (ok) Texture::ExpectFile((fs::path(root) / rel).string(), static_cast<int>(a), static_cast<int>(b));
        } else if (ok && kind == "sound") {
            ok = static_cast<bool>(ls >> a >> b >> c) && a > 0 && a < (1LL << 31) && (b == 1 || b == 2) && c >= 1000 &&
                 c <= 384000;
            if (ok) laterSounds[rel] = {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)};
        } else if (ok && kind != "file") {
            ok = false;
        }
        // Blank lines end up here too, since SafeName refuses their empty name; they are skipped
        // without a log line but still counted in `number`.
        if (!ok) {
            if (!line.empty()) Debug::Log("Resources: later.txt line " + std::to_string(number) + " is not understood");
            continue;
        }
        laterFiles.push_back((fs::path(root) / rel).string());
    }
    allArrived = laterFiles.empty();
}
}  // namespace

// The root has to be set before ReadLater, which opens the list beneath it. The cache keys do not
// contain the root, so old entries would otherwise answer for the new folder.
void Resources::SetRoot(const std::string& dir) {
    root = dir;
    ClearCache();
    ReadLater();
}

bool Resources::AllArrived() {
    if (allArrived) return true;
    std::error_code ec;
    // Stops at the first file not there yet; the disk is asked again on each call until one call
    // finds them all.
    for (const std::string& f : laterFiles)
        if (!fs::is_regular_file(f, ec)) return false;
    allArrived = true;
    return true;
}
bool Resources::ArrivedUnder(const std::string& folder) {
    if (allArrived) return true;
    // The closing slash keeps "ui/shop" from matching "ui/shopping.png"; `folder` must come
    // without one of its own.
    const std::string prefix = (fs::path(root) / folder).string() + "/";
    std::error_code ec;
    for (const std::string& f : laterFiles)
        if (f.starts_with(prefix) && !fs::is_regular_file(f, ec)) return false;
    return true;
}

const std::string& Resources::Root() { return root; }

void Resources::ClearCache() {
    materials.clear();
    sprites.clear();
    clips.clear();
}

void Resources::ReleaseUnusedPictures() {
    // A count of 1 means only the cache holds the picture. The entry itself stays, so a later
    // LoadSprite returns the same object.
    for (const auto& [name, t] : sprites)
        if (t && t.use_count() == 1) t->ReleaseGpu();
    // Both counts matter: the material must be held by the cache alone and its texture by that
    // material alone, so a texture shared with anything else is kept.
    for (const auto& [path, m] : materials)
        if (m && m.use_count() == 1 && m->texture && m->texture.use_count() == 1) m->texture->ReleaseGpu();
}

// Never gives null: unknown keys are ignored, missing ones leave Material's defaults, and a later
// line overrides an earlier one with the same key.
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
            // Alpha is optional: "color 1 0 0" is opaque. It is set again because a failed read of
            // junk can leave 0 in it.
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

// Tries ui/x.png, ui/x.jpg, textures/x.png and so on, ending with the root itself; the first file
// that loads wins.
std::shared_ptr<Texture> Resources::LoadSprite(const std::string& rawName) {
    if (auto it = sprites.find(rawName); it != sprites.end()) return it->second;
    std::shared_ptr<Texture> t;
    std::string name = StripPng(rawName);
    if (SafeName(name)) {
        // Transparent pictures are PNG, opaque ones JPEG.
        for (const char* dir : {"ui", "textures", "pictures", ""}) {
            for (const char* ext : {".png", ".jpg"}) {
                fs::path p = fs::path(root) / dir / (name + ext);
                std::error_code ec;
                if (fs::exists(p, ec) || Later(p)) {
                    t = Texture::FromFile(p.string());
                    if (t) t->name = name;
                    // Leaves only the extension loop: if the file found did not load, `t` is still
                    // null and the next folder is tried.
                    break;
                }
            }
            if (t) break;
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
        const auto later = laterSounds.find("sounds/" + name + ".ogg");
        // The listed length and format are used only while the file is missing; once it is on disk
        // it is loaded like any other.
        if (later != laterSounds.end() && !fs::exists(ogg, ec))
            c = AudioClip::Expected(ogg.string(), later->second.frames, later->second.channels, later->second.rate);
        else if (fs::exists(ogg, ec))
            c = AudioClip::LoadOgg(ogg.string());
        else
            c = AudioClip::LoadWav(fs::path(base).concat(".wav").string());
    }
    // A miss is kept as well, so a sound that turns up later without being listed stays null until
    // ClearCache.
    clips[name] = c;
    return c;
}

}  // namespace engine
