#pragma once
// Scenes by name. A load builds the new scene and replaces the running one at the end of the
// frame in which it was asked for; process-wide values (statics, the preference store, the time
// scale) outlive it.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Scene.h"

namespace engine {

struct AsyncOperation {
    bool isDone = false;
    float progress = 0.0f;
    std::string sceneName;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;

    static void Register(const std::string& name, Builder builder);
    static bool Has(const std::string& name);

    // Replaces the scene at the end of the current frame (or at once when no frame is running).
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
    static void LoadScene(const std::string& name) { LoadSceneAsync(name); }

    static Scene* Active();
    // Builds the scene now and makes it the active one (start-up, tests).
    static Scene& LoadNow(const std::string& name);
    // Called by the frame loop at the very end of a frame.
    static void ApplyPendingLoad();
    static void Unload();  // drops the active scene (shutdown, tests)
    static void ClearRegistry();

    // Told of every load just before the new scene is built: the scene being left (null at the
    // first load, while it still exists) and the name of the one coming.
    using LoadListener = std::function<void(Scene* leaving, const std::string& next)>;
    static void SetLoadListener(LoadListener listener);
};

}  // namespace engine
