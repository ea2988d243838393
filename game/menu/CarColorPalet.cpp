/*
 * Paints a vehicle's body and rims from a palette and remembers the choice per vehicle number.
 * Enabling the component schedules init, which reads the stored entries, applies them through the
 * two setters and, in the main menu, points the palette buttons at those same setters. Indexes go
 * through usable before they reach a material or the store. A car with an AI driver then gets its
 * look from paintTraffic, which writes nothing to the store. CarColor does a simpler job with one
 * material and one global key.
 */
#include "game/menu/CarColorPalet.h"

#include <algorithm>

#include "game/flow/GameManager.h"
#include "game/flow/SaveData.h"
#include "game/menu/MainMenu.h"
#include "platform/car_ai.h"
#include "platform/minimap.h"
#include "platform/engine/ui.h"

void Rgba8::describe(rb::RecordBuilder<Rgba8>& b) {
    b.field("r", &Rgba8::r).range(0, 255);
    b.field("g", &Rgba8::g).range(0, 255);
    b.field("b", &Rgba8::b).range(0, 255);
    b.field("a", &Rgba8::a).range(0, 255);
}

namespace {

// An index outside the palette, such as the -1 that usable gives for an empty one, leaves the
// material unchanged. The colour is set on the material itself, so everything sharing that
// material changes with it.
void paint(rb::Material* m, const std::vector<Rgba8>& palette, int index) {
    if (m && index >= 0 && static_cast<std::size_t>(index) < palette.size())
        m->color = palette[static_cast<std::size_t>(index)].toColor();
}

// Swatch i shows entry i; its first child marks the current choice.
void markSwatches(rb::Node* panel, int current) {
    if (!panel) return;
    for (std::size_t i = 0; i < panel->childCount(); ++i)
        if (rb::Node* mark = panel->child(i)->child(0)) mark->setActive(static_cast<int>(i) == current);
}

}  // namespace

// The vehicle number is read at each call, so Vehicle_index must already name the vehicle being
// painted; otherwise its paint is read from and saved under another one.
std::string CarColorPalet::bodyKey() { return "BodyColor" + std::to_string(SaveData::Vehicle_index); }
std::string CarColorPalet::rimKey() { return "RimColor" + std::to_string(SaveData::Vehicle_index); }

void CarColorPalet::onEnable() { invoke<&CarColorPalet::init>(0.025f); }

void CarColorPalet::onDisable() {
    // A vehicle switched off before its paint came must not paint later.
    cancelInvoke("init");
}

// The limit n is the smaller of kOffered and the palette's size. With five entries, index 6 and
// fallback 2 give 2, and index 6 with fallback 9 gives 0. An empty palette gives -1, which tells
// callers there is nothing to paint.
int CarColorPalet::usable(int index, int fallback) const {
    const int n = std::min<int>(kOffered, static_cast<int>(colorPalet.size()));
    if (index >= 0 && index < n) return index;
    if (fallback >= 0 && fallback < n) return fallback;
    return n > 0 ? 0 : -1;
}

void CarColorPalet::init() {
    rb::Store& st = rb::store();
    // A vehicle without a stored body colour starts from its own currentCarIndex; rims start from
    // entry 0.
    const int body = st.getInt(bodyKey(), currentCarIndex);
    const int rim = st.getInt(rimKey(), 0);
    const int b = usable(body, currentCarIndex), r = usable(rim, 0);
    if (b != body || r != rim)
        rb::logWarn("paint", node().path() + ": stored paint " + std::to_string(body) + "/" + std::to_string(rim) +
                                 " is not in the palette; using " + std::to_string(b) + "/" + std::to_string(r));
    // The setters store what they paint, so a replaced index is written back and the warning above
    // does not repeat for it. With an empty palette they return without storing.
    SetColorForBody(b);
    SetColorForRim(r);

    // The flags are set after the first painting, so on a first run the setters have marked no
    // swatch yet and bindPalette marks the current ones itself.
    if (rb::scenes().activeName() == "MainMenu") {
        if (MainMenu* m = MainMenu::_instance) {
            bindPalette(m->body_panel, &CarColorPalet::SetColorForBody, b);
            bindPalette(m->rim_panel, &CarColorPalet::SetColorForRim, r);
            boundBody_ = m->body_panel != nullptr;
            boundRim_ = m->rim_panel != nullptr;
        }
    }
    // Runs last, so the traffic colour covers the stored one painted above.
    if (node().get<rb::CarAIDriver>()) paintTraffic();
}

void CarColorPalet::bindPalette(rb::Node* panel, void (CarColorPalet::*op)(int), int current) {
    if (!panel) return;
    // The button call needs the setter's entry from describe; without one the swatches are still
    // coloured and marked, but no button is rebound.
    const rb::OpInfo* info = type().findOpByMember(op);
    for (std::size_t i = 0; i < panel->childCount() && i < static_cast<std::size_t>(kOffered); ++i) {
        rb::Node* swatch = panel->child(i);
        if (auto* img = swatch->get<rb::Image>(); img && i < colorPalet.size()) img->color = colorPalet[i].toColor();
        auto* button = swatch->get<rb::Button>();
        if (!button || !info) continue;
        // Replaces the vehicle shown before: a press always paints the vehicle on show.
        button->onClick.assign(1, rb::Call{this, info, rb::CallArg::ofInt(static_cast<int>(i))});
    }
    markSwatches(panel, current);
}

void CarColorPalet::paintTraffic() {
    GameManager* gm = GameManager::Instance;
    rb::Node* player = gm ? gm->car : nullptr;
    if (player == &node()) return;  // the player's own car under an autodriver is no traffic
    CarColorPalet* mine = player ? player->get<CarColorPalet>() : nullptr;
    // Materials are compared by pointer: the cars share paint only when both hold the same object,
    // and two unset bodies do not count.
    if (mine && mine->carBody && mine->carBody == carBody) {
        // Painting it would repaint the player's car too: this one stays off the road, and
        // off the map should the traffic table switch it on again.
        if (auto* icon = node().get<rb::MinimapIcon>()) icon->Hide();
        node().setActive(false);
        return;
    }
    // With a palette of five, draws of 5, 6 and 7 fall back to entry 0, which therefore comes up
    // more often than the others.
    paint(carBody, colorPalet, usable(rb::random().range(0, kOffered), 0));
    paint(carRim, colorPalet, usable(0, 0));
}

void CarColorPalet::SetColorForBody(int colorIndex) {
    const int i = usable(colorIndex, currentCarIndex);
    if (i < 0) return;
    paint(carBody, colorPalet, i);
    // The checked index is stored, not the one passed in, so a bad request cannot put an unusable
    // entry in the store.
    rb::store().setInt(bodyKey(), i);
    // A vehicle that never took over the garage panel leaves its marks alone, and the menu is
    // looked up anew because it can be gone by now.
    if (boundBody_ && MainMenu::_instance) markSwatches(MainMenu::_instance->body_panel, i);
}

void CarColorPalet::SetColorForRim(int colorIndex) {
    const int i = usable(colorIndex, 0);
    if (i < 0) return;
    paint(carRim, colorPalet, i);
    rb::store().setInt(rimKey(), i);
    if (boundRim_ && MainMenu::_instance) markSwatches(MainMenu::_instance->rim_panel, i);
}

void CarColorPalet::describe(rb::TypeBuilder<CarColorPalet>& t) {
    t.field("currentCarIndex", &CarColorPalet::currentCarIndex).range(0, kOffered - 1);
    t.field("carBody", &CarColorPalet::carBody);
    t.field("carRim", &CarColorPalet::carRim);
    t.field("colorPalet", &CarColorPalet::colorPalet);
    t.op("init", &CarColorPalet::init);
    t.op("SetColorForBody", &CarColorPalet::SetColorForBody);
    t.op("SetColorForRim", &CarColorPalet::SetColorForRim);
}

// ---- CarColor ----

void CarColor::onCreate() { Instance = this; }

// Only the current holder clears the pointer, so destroying an older instance does not wipe out a
// newer one that has already replaced it.
void CarColor::onDestroy() {
    if (Instance == this) Instance = nullptr;
}

void CarColor::onStart() { SetColor(rb::store().getInt("CarColor", 0)); }

// An index outside the list is reported and becomes 0, which is then painted and stored, so the
// saved value is corrected too. An empty list returns before anything is painted or written.
void CarColor::SetColor(int colorIndex) {
    if (colorIndex < 0 || static_cast<std::size_t>(colorIndex) >= colors.size()) {
        rb::logWarn("paint", "CarColor: colour " + std::to_string(colorIndex) + " is not in the list of " +
                                 std::to_string(colors.size()) + "; using 0");
        colorIndex = 0;
        if (colors.empty()) return;
    }
    paint(carBodyMaterial, colors, colorIndex);
    rb::store().setInt("CarColor", colorIndex);
}

void CarColor::describe(rb::TypeBuilder<CarColor>& t) {
    t.field("carBodyMaterial", &CarColor::carBodyMaterial);
    t.field("colors", &CarColor::colors);
    t.op("SetColor", &CarColor::SetColor);
}
