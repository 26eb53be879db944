#pragma once
// The game's mix: one fixed volume per kind of sound, chosen so that everything that can sound
// at once (music, rain, a full wind, a thunder, a bounce, a power-up and a new level together)
// stays below full scale. The clips themselves peak at 0.6 to 0.95.
namespace game::mix {

inline constexpr float MENU_MUSIC = 0.30f;
inline constexpr float PLAY_MUSIC = 0.2f;
inline constexpr float CONTINUE_MUSIC = 0.12f;  // the play track, held down on the continue panel
inline constexpr float RAIN = 0.35f;
inline constexpr float WIND_MAX = 0.45f;        // at the strongest wind; a light wind is softer
inline constexpr float WIND_MIN = 0.08f;        // the faintest wind that still blows
inline constexpr float WIND_FULL_SPEED = 12.0f; // wind size heard at WIND_MAX
inline constexpr float POWERUP = 0.55f;
inline constexpr float POWERUP_END = 0.45f;
inline constexpr float LEVEL_UP = 0.55f;
inline constexpr float FALL = 0.6f;
inline constexpr float GAME_OVER = 0.8f;  // the game-over sting and the new-best fanfare
// The loud weather stands about 5 dB over the play music at its loudest: felt, and the music,
// the wind and the power-ups still heard through it.
inline constexpr float EARTHQUAKE = 0.2f;
inline constexpr float THUNDER = 0.22f;
inline constexpr float HURRICANE = 0.23f;
// The bounce and the clicks play at full volume (1): the rest of the mix leaves room for them.
inline constexpr float LOOP_FADE_SECONDS = 0.5f;  // rain and wind fade in and out this fast

}  // namespace game::mix
