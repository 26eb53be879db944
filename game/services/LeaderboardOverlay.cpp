/*
 * Builds the leaderboard screen as a tree of UI objects in the given scene and finds it again by
 * the canvas name, so nothing is remembered here between calls. Show closes a screen already open,
 * measures the sections with SectionHeight to decide between one shared card and tabs, then draws
 * titles and rows from top to bottom using the same measure. A tab press runs Show again with
 * another index, and the back button runs Close.
 */
#include "game/services/LeaderboardOverlay.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "game/scenes/UiKit.h"
#include "game/screens/SoundController.h"

namespace game {
using namespace engine;
using namespace game::ui;

namespace {

constexpr float kCardWidth = 480.0f;
constexpr float kRowHeight = 40.0f;
constexpr float kSectionTitleHeight = 46.0f;
constexpr float kSectionGap = 18.0f;
constexpr glm::vec4 kOwnRow{1.0f, 0.72f, 0.16f, 0.28f};
constexpr glm::vec4 kRowShade{1.0f, 1.0f, 1.0f, 0.06f};
constexpr glm::vec4 kScreenDim{0.02f, 0.03f, 0.08f, 0.82f};
constexpr glm::vec4 kSolidCard{0.09f, 0.11f, 0.2f, 1.0f};

// A canvas that is destroyed but still in the object list does not count, so Close and IsOpen see
// only a live one. The scene keeps ownership of the object returned; null means the screen is not
// open.
GameObject* FindCanvas(const Scene& scene) {
    for (const auto& o : scene.objects())
        if (o->name == LeaderboardOverlay::kCanvasName && !o->IsDestroyed()) return o.get();
    return nullptr;
}

// One row: rank, name (with "(you)" on the player's own) and score.
void AddRow(Scene& s, GameObject* card, const std::string& prefix, int index, float y, const LeaderboardEntry& e) {
    // The index only keeps object names apart within a section; the place shown to the player
    // comes from e.rank.
    const std::string n = std::to_string(index);
    Image* back = MakeImage(s, prefix + "Row" + n, card, {0.5f, 0.0f}, {0, y}, {kCardWidth - 40, kRowHeight - 4},
                            e.isLocalPlayer ? kOwnRow : kRowShade, "", 10);
    back->raycastTarget = false;
    const glm::vec4 color = e.isLocalPlayer ? kAccent : kWhite;
    MakeLabel(s, prefix + "Rank" + n, card, {0.0f, 0.0f}, {62, y}, {64, kRowHeight}, std::to_string(e.rank) + ".",
              26, true, color, HAlign::Right);
    MakeLabel(s, prefix + "Name" + n, card, {0.0f, 0.0f}, {212, y}, {216, kRowHeight},
              e.isLocalPlayer ? e.playerName + " (you)" : e.playerName, 26, e.isLocalPlayer, color, HAlign::Left);
    MakeLabel(s, prefix + "Score" + n, card, {0.0f, 0.0f}, {384, y}, {136, kRowHeight}, std::to_string(e.score), 26,
              true, color, HAlign::Right);
}

// The player's place below the best entries: its neighbours (itself among them), or its row.
std::vector<LeaderboardEntry> OwnRows(const LeaderboardView& v) {
    // Without an own entry the neighbours are ignored too, even when the view holds some.
    if (v.offline || !v.own) return {};
    if (!v.neighbours.empty()) return v.neighbours;
    return {*v.own};
}

// Has to count the same rows Show draws, because Show sizes the card and steps between sections
// with it. Offline is one row whatever else the view holds, and an empty top still reserves one
// for "No scores yet". Ten best entries and three neighbours make 13 rows: 46 + 40 * 13 + 18 =
// 584.
float SectionHeight(const LeaderboardSection& sec) {
    const std::size_t own = OwnRows(sec.view).size();
    // Tests whether a score is present, not its value, so a checked score of 0 still gets its row.
    const std::size_t checking = !sec.view.offline && sec.view.checking ? 1 : 0;
    const std::size_t rows = sec.view.offline ? 1 : std::max<std::size_t>(1, sec.view.top.size()) + own + checking;
    return kSectionTitleHeight + kRowHeight * static_cast<float>(rows) + kSectionGap;
}

// Room kept above the first section for the heading, and below the last one for the back button.
constexpr float kCardTop = 112.0f;
constexpr float kCardBottom = 130.0f;
constexpr float kMaxCard = 900.0f;
constexpr float kTabsHeight = 64.0f;

}  // namespace

GameObject* LeaderboardOverlay::Show(Scene& s, const std::vector<LeaderboardSection>& all, std::size_t selected) {
    Close(s);
    float allHeight = 0.0f;
    for (const auto& sec : all) allHeight += SectionHeight(sec);
    // Two sections of 584 need 112 + 1168 + 130 = 1410, over 900, so they get tabs. Two of five
    // rows each need 112 + 528 + 130 = 770 and share the card.
    const bool tabs = all.size() > 1 && kCardTop + allHeight + kCardBottom > kMaxCard;
    // Must come before all[selected] is read. An empty list also ends up at 0, but then tabs is
    // false and nothing is indexed.
    if (selected >= all.size()) selected = 0;
    std::vector<LeaderboardSection> sections = all;
    if (tabs) sections = {all[selected]};
    GameObject* canvas = MakeCanvas(s, kCanvasName, kSortingOrder);
    // A dim layer over the whole screen: it also keeps taps away from the menu underneath.
    GameObject* dim = MakePanel(s, "LeaderboardPanel", canvas);
    dim->AddComponent<Image>()->color = kScreenDim;
    GameObject* safe = MakePanel(s, "LeaderboardSafeArea", dim, true);

    float contentHeight = 0.0f;
    for (const auto& sec : sections) contentHeight += SectionHeight(sec);
    const float top = kCardTop + (tabs ? kTabsHeight : 0.0f);
    // With tabs, one section of 584 gives 176 + 584 + 130 = 890. No sections at all would give
    // 242, which is raised to 480.
    const float cardHeight = std::clamp(top + contentHeight + kCardBottom, 480.0f, kMaxCard);
    GameObject* card =
        MakeImage(s, "LeaderboardCard", safe, {0.5f, 0.5f}, {0, 0}, {kCardWidth, cardHeight}, kSolidCard, "", 36)
            ->gameObject();
    MakeLabel(s, "LeaderboardTitleText", card, {0.5f, 0.0f}, {0, 58}, {kCardWidth - 40, 56}, "LEADERBOARDS", 40);
    Scene* scene = &s;
    if (tabs) {
        const float width = (kCardWidth - 40) / static_cast<float>(all.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            // Middle of tab i, measured from the card's centre line. Two tabs are 220 wide each,
            // at -220 + 110 = -110 and -220 + 330 = 110; the button takes 208 of that, leaving a
            // gap of 12.
            const float x = -((kCardWidth - 40) / 2) + width * (static_cast<float>(i) + 0.5f);
            Button* tab = MakeButton(s, all[i].objectName + "Tab", card, {0.5f, 0.0f}, {x, kCardTop + 20},
                                     {width - 12, 52}, all[i].title, i == selected ? kAccent : glm::vec4{0.2f, 0.24f, 0.4f, 1.0f}, 24);
            // Copies the full list, not just the section on view: the caller's vector may be gone
            // by the time of the press, and Show needs every section to build the tabs again.
            tab->AddListener([scene, all, i] {
                if (GameObject* o = scene->Find("SoundController"))
                    if (auto* sound = o->GetComponent<SoundController>()) sound->PlayButtonClickSound();
                Show(*scene, all, i);
            });
        }
    }

    float y = top;
    for (const auto& sec : sections) {
        const std::string& p = sec.objectName;
        MakeLabel(s, p + "TitleText", card, {0.5f, 0.0f}, {0, y + kSectionTitleHeight * 0.5f},
                  {kCardWidth - 40, kSectionTitleHeight}, sec.title, 28, true, kSoftWhite);
        // Middle of the first row, below the title band: a section at y = 112 starts its rows at
        // 112 + 46 + 20 = 178.
        float rowY = y + kSectionTitleHeight + kRowHeight * 0.5f;
        if (sec.view.offline) {
            MakeLabel(s, p + "OfflineText", card, {0.5f, 0.0f}, {0, rowY}, {kCardWidth - 40, kRowHeight}, "offline",
                      26, true, kSoftWhite);
            // The step has to be made before leaving the loop body early, or the next section
            // would be drawn over this one.
            y += SectionHeight(sec);
            continue;
        }
        if (sec.view.top.empty() && !sec.view.own) {
            MakeLabel(s, p + "EmptyText", card, {0.5f, 0.0f}, {0, rowY}, {kCardWidth - 40, kRowHeight},
                      "No scores yet", 24, false, kSoftWhite);
            rowY += kRowHeight;
        }
        // Runs on through the best entries and the own rows, so ten best entries take 0 to 9 and
        // the first own row is 10, with no name used twice.
        int index = 0;
        for (const auto& e : sec.view.top) {
            AddRow(s, card, p, index++, rowY, e);
            rowY += kRowHeight;
        }
        // The player's own place, below the best entries it is not among.
        for (const auto& e : OwnRows(sec.view)) {
            AddRow(s, card, p, index++, rowY, e);
            rowY += kRowHeight;
        }
        // The player's games the service is still playing back: not on the board yet.
        if (sec.view.checking) {
            Image* back = MakeImage(s, p + "CheckingRow", card, {0.5f, 0.0f}, {0, rowY}, {kCardWidth - 40, kRowHeight - 4},
                                    kRowShade, "", 10);
            back->raycastTarget = false;
            MakeLabel(s, p + "CheckingText", card, {0.5f, 0.0f}, {0, rowY}, {kCardWidth - 60, kRowHeight},
                      "you: " + std::to_string(*sec.view.checking) + " checking", 24, false, kSoftWhite);
            rowY += kRowHeight;
        }
        // Steps by the measured height instead of continuing from rowY, which brings in the gap
        // between sections and keeps the drawing in line with the card's size.
        y += SectionHeight(sec);
    }

    Button* back = MakeButton(s, kBackButtonName, card, {0.5f, 1.0f}, {0, -64}, {300, 84}, "BACK", kAccent, 34);
    back->AddListener([scene] {
        if (GameObject* o = scene->Find("SoundController"))
            if (auto* sound = o->GetComponent<SoundController>()) sound->PlayButtonClickSound();
        Close(*scene);
    });
    return canvas;
}

// Does nothing when no screen is open, which lets Show call it without asking first.
void LeaderboardOverlay::Close(Scene& s) {
    if (GameObject* canvas = FindCanvas(s)) s.Destroy(canvas);
}

bool LeaderboardOverlay::IsOpen(const Scene& s) { return FindCanvas(s) != nullptr; }

}  // namespace game
