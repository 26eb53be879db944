#pragma once
// Fades an audio source out in a straight line over a given time of frame time, then stops it and
// gives it back its former volume, ready to be played again at that level.
//
//   StartCoroutine(AudioFadeOut::FadeOut(source, 2.0f));   // on the caller's own component
#include "engine/audio/AudioSource.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Ref.h"

namespace game {

class AudioFadeOut {
public:
    AudioFadeOut() = delete;

    // The routine resumes once per frame and belongs to the component that starts it. A source
    // that is gone (its object destroyed) ends the fade; a duration that is not above 0 stops the
    // source at once.
    static engine::Routine FadeOut(engine::Ref<engine::AudioSource> audioSource, float duration);
    static engine::Routine FadeOut(engine::AudioSource* audioSource, float duration);
};

}  // namespace game
