// The "GameOver" scene: a banner, the finished game's score on a card with the best and the total
// score under it, a star when the game set the best score, and the replay button.
#include "engine/audio/AudioSource.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "game/scenes/GameSceneContext.h"
#include "game/scenes/Scenes.h"
#include "game/scenes/UiKit.h"
#include "game/screens/ConfettiController.h"
#include "game/screens/GameOverController.h"
#include "game/screens/MusicController.h"
#include "game/screens/SceneTransition.h"
#include "game/screens/SoundController.h"
#include "game/screens/SoundMix.h"

namespace game {
using namespace engine;
using namespace ui;

// Builds the scene from back to front: sky and confetti, the sound objects, the safe-area UI, then
// the transition and the controller. Widgets are kept in local pointers as they are made, and the
// last steps hand those the controller needs to its fields, so it has to come after them. One
// sound controller is shared by the music component and both buttons' click listeners. The numbers
// start as "0" and nothing here reads a score.
void BuildGameOverScene(Scene& s) {
    // Sky: a dusk gradient with confetti.
    const glm::vec4 low{0.98f, 0.55f, 0.32f, 1.0f}, high{0.16f, 0.2f, 0.5f, 1.0f};
    Image* sky = MakeBackground(s, Texture::Gradient2x2(low, low, high, high));
    // The confetti hangs from the sky image's parent rather than the safe area, so it stays with
    // the background and is not confined by the safe area's insets.
    GameObject* back = sky->gameObject()->transform().parent()->gameObject();
    GameObject* confetti = MakeRect(s, "Confetti", back, {0.5f, 0.5f}, {0, 0}, {540, 960});
    auto* falling = confetti->AddComponent<ConfettiController>();
    // Indices 0, 3, ... 45 give 16 discs (a 14-unit square whose corner radius of 7 is half its
    // side); the other 30 are narrow 9 by 18 strips.
    for (int i = 0; i < 46; ++i) {
        const glm::vec2 size = i % 3 == 0 ? glm::vec2(14, 14) : glm::vec2(9, 18);
        Image* paper = MakeImage(s, "ConfettiPiece" + std::to_string(i), confetti, {0.5f, 0.5f}, {0, 0}, size, kWhite,
                                 "", i % 3 == 0 ? 7.0f : 1.5f);
        paper->raycastTarget = false;
        falling->pieces.push_back(paper);
    }

    SoundController* sound = MakeClickSound(s);
    GameObject* soundObj = sound->gameObject();
    auto* music = soundObj->AddComponent<MusicController>();
    music->sound = sound;
    music->menuMusic = MakeMenuMusic(s, soundObj);
    GameObject* safe = MakeScreenRoot(s).safeArea;

    // Banner.
    Image* ribbon = MakeImage(s, "GameOverRibbon", safe, {0.5f, 0.0f}, {0, 150}, {460, 120}, kWhite, "screens/ribbon");
    ribbon->raycastTarget = false;
    ribbon->preserveAspect = true;
    MakeLabel(s, "GameOverTitleText", ribbon->gameObject(), {0.5f, 0.5f}, {0, -12}, {360, 70}, "GAME OVER", 44);

    // Score card.
    GameObject* card = MakeImage(s, "GameOverCard", safe, {0.5f, 0.5f}, {0, -20}, {440, 440}, kCard, "", 36)->gameObject();
    MakeLabel(s, "GameOverScoreCaption", card, {0.5f, 0.0f}, {0, 56}, {400, 32}, "SCORE", 26, true, kSoftWhite);
    Text* score = MakeLabel(s, "GameOverScoreText", card, {0.5f, 0.0f}, {0, 128}, {420, 110}, "0", 100);

    // The star and its label share this parent, so switching the one object shows or hides both.
    GameObject* badge = MakeRect(s, "NewBestBadge", card, {0.5f, 0.0f}, {0, 206}, {260, 48});
    Image* star = MakeImage(s, "NewBestStar", badge, {0.5f, 0.5f}, {-98, 0}, {44, 44}, kWhite, "screens/star");
    star->raycastTarget = false;
    star->preserveAspect = true;
    MakeLabel(s, "NewBestText", badge, {0.5f, 0.5f}, {22, 0}, {220, 44}, "NEW BEST!", 30, true, kAccent);
    badge->SetActive(false);

    // The multiplication is per component: the colour stays and only the alpha drops to 40% of its
    // value.
    Image* divider = MakeImage(s, "GameOverDivider", card, {0.5f, 0.0f}, {0, 262}, {360, 3}, kSoftWhite * glm::vec4(1, 1, 1, 0.4f));
    divider->raycastTarget = false;
    // The columns are centred at -100 and 100 and are 190 wide, which leaves a gap of 10 in the
    // middle for the 3-wide upright line.
    MakeLabel(s, "GameOverBestCaption", card, {0.5f, 0.0f}, {-100, 304}, {190, 30}, "BEST", 24, true, kSoftWhite);
    Text* best = MakeLabel(s, "GameOverBestScoreText", card, {0.5f, 0.0f}, {-100, 352}, {190, 56}, "0", 46);
    MakeLabel(s, "GameOverTotalCaption", card, {0.5f, 0.0f}, {100, 304}, {190, 30}, "TOTAL", 24, true, kSoftWhite);
    Text* total = MakeLabel(s, "GameOverTotalScoreText", card, {0.5f, 0.0f}, {100, 352}, {190, 56}, "0", 46);
    Image* columns = MakeImage(s, "GameOverColumnDivider", card, {0.5f, 0.0f}, {0, 330}, {3, 90}, kSoftWhite * glm::vec4(1, 1, 1, 0.4f));
    columns->raycastTarget = false;

    // Anchored to the bottom edge, where a negative y moves up: this button spans 131 to 249 above
    // it and the next one 27 to 113, leaving 18 between them.
    Button* replay = MakeButton(s, "ReplayButton", safe, {0.5f, 1.0f}, {0, -190}, {380, 118}, "PLAY AGAIN", kAccent, 42);
    replay->AddListener([sound] { sound->PlayButtonClickSound(); });
    Button* watch = MakeButton(s, "WatchReplayButton", safe, {0.5f, 1.0f}, {0, -70}, {380, 86}, "WATCH REPLAY",
                               kAccentDark, 32);
    watch->AddListener([sound] { sound->PlayButtonClickSound(); });

    GameObject* transition = CreateSceneTransition(s);
    GameObject* ctlObj = s.CreateGameObject("GameOverController");
    auto* ctl = ctlObj->AddComponent<GameOverController>();
    ctl->replayButton = replay;
    ctl->watchReplayButton = watch;
    ctl->score = score;
    ctl->bestScore = best;
    ctl->totalScore = total;
    ctl->sceneTransition = transition->ref();
    ctl->newBestBadge = badge->ref();
    // Each pair joins a clip name to the address of the controller field that receives its source,
    // so "gameover" ends up in sting. Both fields must have the same type for the list to compile.
    for (auto [clip, slot] : {std::pair{"gameover", &ctl->sting}, std::pair{"newbest", &ctl->newBestSound}}) {
        GameObject* o = s.CreateGameObject(std::string("GameOverSound_") + clip);
        auto* source = o->AddComponent<AudioSource>();
        source->clip = Resources::LoadClip(clip);
        source->SetVolume(mix::GAME_OVER);
        *slot = source;
    }
}

}  // namespace game
