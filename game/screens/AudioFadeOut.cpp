/*
 * A coroutine lowers the volume one step per frame; the pointer overload only wraps its argument
 * and hands it on.
 */
#include "game/screens/AudioFadeOut.h"

#include "engine/core/Time.h"

namespace game {
using namespace engine;

Routine AudioFadeOut::FadeOut(Ref<AudioSource> audioSource, float duration) {
    if (!audioSource) co_return;
    const float startVolume = audioSource->volume();
    // The source is checked again after every wait, since it may be destroyed between frames.
    while (audioSource) {
        AudioSource& source = *audioSource;
        if (source.volume() > 0.0f && duration > 0.0f) {
            // The same share of the start volume every frame: start × frame time ÷ duration.
            source.SetVolume(source.volume() - startVolume * Time::deltaTime / duration);
            co_await NextFrame{};
            continue;
        }
        source.Stop();
        // Restored only after Stop, so the old level is not heard.
        source.SetVolume(startVolume);
        co_return;
    }
}

Routine AudioFadeOut::FadeOut(AudioSource* audioSource, float duration) {
    return FadeOut(audioSource ? audioSource->ref<AudioSource>() : Ref<AudioSource>(), duration);
}

}  // namespace game
