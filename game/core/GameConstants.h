/*
 * Gives the game one spelling for each string and colour that has to match between files. Some
 * strings are preference keys, others are values such as the material paths that BallController
 * hands to Resources::LoadMaterial. The colours are built in layers: named vectors, then
 * four-corner gradients made from them, then tables looked up by index. One member can change at
 * run time, the continue flag: MenuGameController clears it when its scene starts and reads it to
 * show or hide the continue button.
 */
#pragma once
// The names every part of the game agrees on: stored keys, scenes, look paths, background sets,
// the colours of levels and backgrounds, the continue-once flag and the random helper used to
// place power-ups. Static values only; never instantiated.
#include <array>
#include <string>

#include <glm/vec4.hpp>

namespace game {

// Every data member is `inline` or `constexpr`, so all files that include this header share one
// definition and none is needed in a .cpp; only the random helper has its body elsewhere. A
// constant must be declared above the ones built from it, because these initialisers see only
// earlier names. The key strings name data already stored on players' devices: changing one makes
// the old entry unreachable, and a lost best score would also bring back the first-play hint,
// which tests for that key.
class GameConstants {
public:
    GameConstants() = delete;

    // Stored keys.
    static inline const std::string BEST_SCORE = "BestScore";
    static inline const std::string CURRENT_SCORE = "Score";
    // Read as an int with 0 for a missing entry; SaveScoreToLeaderboard sends nothing for 0.
    static inline const std::string TOTAL_SCORE = "TotalScore";
    static inline const std::string LEVEL_REMAINING = "LevelRemaining";
    // Read as an int, 0 when missing. HintController takes 1 to mean that boards tilt forwards and
    // back too, and picks its text by that.
    static inline const std::string CURRENT_ACTIVE_GAME_MODE = "active_game_mode";
    static inline const std::string BACKGROUNDS = "backgrounds";
    // Holds a material path, not a short name: BallController loads the stored string as it is,
    // and falls back to DEFAULT_BALL_MATERIAL when nothing is stored.
    static inline const std::string BALL_MATERIAL = "ballMaterial";
    static inline const std::string PLATFORM_MATERIAL = "platformMaterial";
    static inline const std::string PLATFORM_SHAPE = "platform_shape";
    static inline const std::string IS_SOUND_ON = "isSoundOn";
    static inline const std::string GAME_HELPER_COUNT = "GameHelperCount";
    static inline const std::string NEW_GAME_PLAYED_COUNT = "newGamePlayedCount";
    static inline const std::string HAS_RATED_APP = "hasRatedApp";
    // Replays kept in the store (base64 of the replay file): the last finished game's, and the
    // best game's with its score.
    static inline const std::string LAST_REPLAY = "lastReplay";
    static inline const std::string BEST_REPLAY = "bestReplay";
    static inline const std::string BEST_REPLAY_SCORE = "bestReplayScore";

    static inline const std::string PLATFORM_CYLINDER_SHAPE = "platform_cylinder_shape";

    // Background sets.
    static inline const std::string EARTH_BACKGROUND = "earth_background";
    static inline const std::string SPACE_BACKGROUND = "space_background";
    static inline const std::string PARADISE_BACKGROUND = "paradise_background";
    static inline const std::string ANCIENT_BACKGROUND = "ancient_background";

    // Scenes.
    static inline const std::string GAME_SCENE = "Game";
    static inline const std::string GAME_OVER_SCENE = "GameOver";
    static inline const std::string SHOP_SCENE = "ShopScene";

    // Ball looks.
    static inline const std::string DEFAULT_BALL_MATERIAL = "Ball_Materials/grey_material";
    // These paths are both what gets loaded and what may sit in the store under BALL_MATERIAL, so
    // renaming a material also strands the choice of a player who has it saved.
    static inline const std::string BLUE_BALL_MATERIAL = "Ball_Materials/blue_material";
    static inline const std::string YELLOW_BALL_MATERIAL = "Ball_Materials/yellow_material";
    static inline const std::string BILLIARD_BALL_MATERIAL = "Ball_Materials/billiard_ball_material";
    // The constant's name and the path's last part need not agree, here or for the crate and black
    // looks below; the path is what finds the material.
    static inline const std::string FORCE_FIELD_BALL_MATERIAL = "Ball_Materials/red";
    static inline const std::string BLACK_WHITE_BALL_MATERIAL = "Ball_Materials/black_white_material";
    static inline const std::string GREEN_BALL_MATERIAL = "Ball_Materials/green_material";
    static inline const std::string NEW_BILLIARD_BALL_MATERIAL = "Ball_Materials/new_billiard";
    static inline const std::string RAINBOW_BALL_MATERIAL = "Ball_Materials/rainbow";
    static inline const std::string WOODEN_BALL_MATERIAL = "Ball_Materials/crate";
    static inline const std::string BASKETBALL_BALL_MATERIAL = "Ball_Materials/basketball";
    static inline const std::string FOOTBALL_BALL_MATERIAL = "Ball_Materials/black";

    // Platform looks.
    static inline const std::string DEFAULT_PLATFORM_MATERIAL = "Platform_Materials/grey_material";
    static inline const std::string RED_PLATFORM_MATERIAL = "Platform_Materials/red_material";
    static inline const std::string BLACK_WHITE_PLATFORM_MATERIAL = "Platform_Materials/black_white";
    static inline const std::string PINK_DOTS_PLATFORM_MATERIAL = "Platform_Materials/pink_dots_material";
    static inline const std::string STRIPED_PLATFORM_MATERIAL = "Platform_Materials/stripe";
    static inline const std::string COLORFUL_PLATFORM_MATERIAL = "Platform_Materials/colorful";

    // Platform colours by platform index.
    static constexpr glm::vec4 PLATFORM_BLUE{0, 0, 1, 1};
    static constexpr glm::vec4 PLATFORM_RED{1, 0, 0, 1};
    static constexpr glm::vec4 PLATFORM_GREEN{0, 1, 0, 1};
    static constexpr glm::vec4 PLATFORM_CYAN{0, 1, 1, 1};
    static constexpr glm::vec4 PLATFORM_VIOLET{0.6f, 0, 0.6f, 1};
    static constexpr glm::vec4 PLATFORM_ORANGE{1, 0.4f, 0, 1};
    // Indices run from 0 (blue) to 5 (orange), and operator[] does not check them, so a caller
    // counting platforms past the sixth has to wrap or clamp first: 7 % 6 gives 1, red. Reordering
    // the entries recolours platforms.
    static constexpr std::array<glm::vec4, 6> PLATFORM_COLORS{PLATFORM_BLUE, PLATFORM_RED, PLATFORM_GREEN,
                                                              PLATFORM_CYAN, PLATFORM_VIOLET, PLATFORM_ORANGE};

    // Named background colours.
    static constexpr glm::vec4 DARK_BLUE{0, 0.5f, 1, 1};
    static constexpr glm::vec4 LIGHT_BLUE{0, 1, 1, 1};
    static constexpr glm::vec4 DARK_ORANGE{1, 0.5f, 0, 1};
    static constexpr glm::vec4 LIGHT_ORANGE{1, 0.71f, 0, 1};
    static constexpr glm::vec4 LIGHT_GREEN{0.59f, 1, 0, 1};
    static constexpr glm::vec4 DARK_GREEN{0, 1, 0, 1};
    static constexpr glm::vec4 LIGHT_YELLOW{1, 1, 0.5f, 1};
    static constexpr glm::vec4 DARK_YELLOW{1, 1, 0, 1};
    static constexpr glm::vec4 LIGHT_PINK{1, 0.8f, 1, 1};
    static constexpr glm::vec4 DARK_PINK{1, 0.6f, 1, 1};
    static constexpr glm::vec4 LIGHT_GRAY{0.875f, 0.875f, 0.875f, 1};
    static constexpr glm::vec4 DARK_GRAY{0.75f, 0.75f, 0.75f, 1};
    static constexpr glm::vec4 LIGHT_BROWN{0.6f, 0.3f, 0, 1};
    static constexpr glm::vec4 DARK_BROWN{0.8f, 0.4f, 0, 1};
    // Slightly under full white, which leaves room for a visible step: level 8 goes from 0.95 at
    // the bottom to 0.875 at the top.
    static constexpr glm::vec4 WHITE{0.95f, 0.95f, 0.95f, 1};
    static constexpr glm::vec4 DARK_WHITE{0.875f, 0.875f, 0.875f, 1};
    static constexpr glm::vec4 LIGHT_VIOLET{0.8f, 0.6f, 1, 1};
    static constexpr glm::vec4 DARK_VIOLET{0.69f, 0.39f, 1, 1};
    static constexpr glm::vec4 LIGHT_RED{1, 0.2f, 0.2f, 1};

    // A background gradient: bottom-left, bottom-right, top-left, top-right.
    using ColorSet = std::array<glm::vec4, 4>;
    // Levels 1 to 16 repeat one colour along the bottom and one along the top, so they change only
    // vertically. Here the bottom corners are (0, 1, 1) and the top ones (0, 0.5, 1): only green
    // differs.
    static constexpr ColorSet BACKGROUND_LEVEL_1{LIGHT_BLUE, LIGHT_BLUE, DARK_BLUE, DARK_BLUE};
    static constexpr ColorSet BACKGROUND_LEVEL_2{LIGHT_ORANGE, LIGHT_ORANGE, DARK_ORANGE, DARK_ORANGE};
    static constexpr ColorSet BACKGROUND_LEVEL_3{LIGHT_GREEN, LIGHT_GREEN, DARK_GREEN, DARK_GREEN};
    static constexpr ColorSet BACKGROUND_LEVEL_4{LIGHT_YELLOW, LIGHT_YELLOW, DARK_YELLOW, DARK_YELLOW};
    static constexpr ColorSet BACKGROUND_LEVEL_5{LIGHT_PINK, LIGHT_PINK, DARK_PINK, DARK_PINK};
    static constexpr ColorSet BACKGROUND_LEVEL_6{LIGHT_GRAY, LIGHT_GRAY, DARK_GRAY, DARK_GRAY};
    static constexpr ColorSet BACKGROUND_LEVEL_7{LIGHT_BROWN, LIGHT_BROWN, DARK_BROWN, DARK_BROWN};
    static constexpr ColorSet BACKGROUND_LEVEL_8{WHITE, WHITE, DARK_WHITE, DARK_WHITE};
    static constexpr ColorSet BACKGROUND_LEVEL_9{LIGHT_VIOLET, LIGHT_VIOLET, DARK_VIOLET, DARK_VIOLET};
    // The first nine levels pair two shades under one colour name; from here on different colours
    // are mixed.
    static constexpr ColorSet BACKGROUND_LEVEL_10{LIGHT_GREEN, LIGHT_GREEN, LIGHT_ORANGE, LIGHT_ORANGE};
    static constexpr ColorSet BACKGROUND_LEVEL_11{LIGHT_YELLOW, LIGHT_YELLOW, DARK_PINK, DARK_PINK};
    static constexpr ColorSet BACKGROUND_LEVEL_12{LIGHT_GREEN, LIGHT_GREEN, LIGHT_ORANGE, LIGHT_ORANGE};
    static constexpr ColorSet BACKGROUND_LEVEL_13{LIGHT_VIOLET, LIGHT_VIOLET, LIGHT_YELLOW, LIGHT_YELLOW};
    // Gets lighter upwards, 0.875 to 0.95, the reverse of levels 6 and 8.
    static constexpr ColorSet BACKGROUND_LEVEL_14{LIGHT_GRAY, LIGHT_GRAY, WHITE, WHITE};
    static constexpr ColorSet BACKGROUND_LEVEL_15{LIGHT_BLUE, LIGHT_BLUE, LIGHT_GREEN, LIGHT_GREEN};
    static constexpr ColorSet BACKGROUND_LEVEL_16{LIGHT_RED, LIGHT_RED, LIGHT_PINK, LIGHT_PINK};
    // From this level on the left and right corners differ as well, so the order of the four
    // entries matters in both directions: red bottom-left, green bottom-right, pink top-left,
    // orange top-right.
    static constexpr ColorSet BACKGROUND_LEVEL_17{LIGHT_RED, LIGHT_GREEN, LIGHT_PINK, LIGHT_ORANGE};
    static constexpr ColorSet BACKGROUND_LEVEL_18{DARK_BLUE, DARK_BROWN, LIGHT_GRAY, LIGHT_VIOLET};
    static constexpr ColorSet BACKGROUND_LEVEL_19{DARK_GRAY, LIGHT_GREEN, DARK_PINK, LIGHT_ORANGE};
    static constexpr ColorSet BACKGROUND_LEVEL_20{LIGHT_BROWN, LIGHT_YELLOW, DARK_PINK, DARK_VIOLET};
    // Level n sits at index n - 1, so level 1 is entry 0 and level 20 is entry 19; 20 is already
    // out of range and operator[] does not check. The size is written out, so a new level needs
    // both a new entry and a larger count.
    static constexpr std::array<ColorSet, 20> BACKGROUND_COLORS{
        BACKGROUND_LEVEL_1,  BACKGROUND_LEVEL_2,  BACKGROUND_LEVEL_3,  BACKGROUND_LEVEL_4,  BACKGROUND_LEVEL_5,
        BACKGROUND_LEVEL_6,  BACKGROUND_LEVEL_7,  BACKGROUND_LEVEL_8,  BACKGROUND_LEVEL_9,  BACKGROUND_LEVEL_10,
        BACKGROUND_LEVEL_11, BACKGROUND_LEVEL_12, BACKGROUND_LEVEL_13, BACKGROUND_LEVEL_14, BACKGROUND_LEVEL_15,
        BACKGROUND_LEVEL_16, BACKGROUND_LEVEL_17, BACKGROUND_LEVEL_18, BACKGROUND_LEVEL_19, BACKGROUND_LEVEL_20};

    // The continue of the current game has been used (process-wide, not stored). The game shows
    // no ads: the continue is simply free, once a game.
    static inline bool haveWatchedContinueRewardAd = false;

    // A float in [min, max) (or (max, min] when max < min), drawn in double precision.
    static float GenerateRandomFloat(float min, float max);
};

}  // namespace game
