#pragma once
// Named resources over the built assets folder: "Ball_Materials/<name>" and
// "Platform_Materials/<name>" are materials (materials/<path>.mat), pictures are sprites
// (found by name under ui/, textures/ and pictures/), sounds are clips (sounds/<name>.ogg, or
// sounds/<name>.wav for the short ones).
// An unknown name gives null; the caller decides what that looks like.
#include <memory>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"

namespace engine {

class AudioClip;

class Resources {
public:
    static void SetRoot(const std::string& assetDir);
    static const std::string& Root();

    static std::shared_ptr<Material> LoadMaterial(const std::string& path);
    static std::shared_ptr<Texture> LoadSprite(const std::string& name);
    static std::shared_ptr<AudioClip> LoadClip(const std::string& name);
    // Parses the text of a material file ("color r g b a", "texture rel/path.png", ...).
    static std::shared_ptr<Material> ParseMaterial(const std::string& text, const std::string& name);
    static void ClearCache();
    // The browser fetches most of the assets after the first screen is up: the root's
    // "later.txt" lists them ("picture REL W H", "sound REL FRAMES CHANNELS RATE"), and their
    // pictures and sounds load as ones still on their way (Texture::ExpectFile,
    // AudioClip::Expected). Read by SetRoot; nothing is listed on the desktop.
    // True once every listed file is there (always true with none listed): what shows or plays
    // them waits for it.
    static bool AllArrived();
    // True once every listed file in the folder `folder` (under the root, "ui/shop") or below it
    // is there: what needs only those waits for no more.
    static bool ArrivedUnder(const std::string& folder);
    // Lets go of the GPU copies (and decoded pixels) of the pictures that nothing but this cache
    // holds any more, a material's texture too: the scene that showed them is gone. Their files
    // give them back when they are drawn again.
    static void ReleaseUnusedPictures();
};

}  // namespace engine
