#pragma once
// Paint of one vehicle: a palette of eight colours for the body and the rims, stored per
// vehicle number and applied 0.025 s after the vehicle is switched on, in the garage and
// in play. In the garage the vehicle on show takes over the palette buttons; AI traffic
// gets a random body colour instead.
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/engine/render.h"
#include "platform/record_fields.h"

// A palette entry, 8 bits per channel; a material takes it as channel / 255.
struct Rgba8 {
    int r = 255, g = 255, b = 255, a = 255;
    rb::Color toColor() const { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
    static void describe(rb::RecordBuilder<Rgba8>& b);
};

class CarColorPalet : public rb::Component {
public:
    int currentCarIndex = 0;            ///< body entry of a vehicle never painted
    rb::Material* carBody = nullptr;    ///< shared by every renderer of the body
    rb::Material* carRim = nullptr;
    std::vector<Rgba8> colorPalet;      ///< entries 0..7 are offered

    static constexpr int kOffered = 8;

    void onEnable() override;
    void onDisable() override;
    void init();
    void SetColorForBody(int colorIndex);
    void SetColorForRim(int colorIndex);

    // Store keys of the vehicle on show: "BodyColor" + n, "RimColor" + n.
    static std::string bodyKey();
    static std::string rimKey();

    static void describe(rb::TypeBuilder<CarColorPalet>& t);

private:
    // A stored index the palette does not have (an old or damaged store) paints the
    // vehicle's default instead of reading past the list.
    int usable(int index, int fallback) const;
    void bindPalette(rb::Node* panel, void (CarColorPalet::*op)(int), int current);
    void paintTraffic();
    bool boundBody_ = false, boundRim_ = false;  // this vehicle owns the garage palettes
};

// One material painted from a list by a global key ("CarColor"), for scenes that show a
// single vehicle body without the per-vehicle palettes.
class CarColor : public rb::Component {
public:
    rb::Material* carBodyMaterial = nullptr;
    std::vector<Rgba8> colors;
    static inline CarColor* Instance = nullptr;

    void onCreate() override;
    void onStart() override;
    void onDestroy() override;
    void SetColor(int colorIndex);

    static void describe(rb::TypeBuilder<CarColor>& t);
};
