/*
 * Rotates a promotion tile: ChangeAD picks a random entry, shows its picture and schedules itself
 * again after kPeriod, while OnAdClick opens the link at the same index. The two lists are matched
 * by position, so they must keep the same order.
 */
#include "game/rewards/InHouse_Ads.h"

void InHouse_Ads::ChangeAD() {
    const int n = static_cast<int>(AdsURL.size());
    if (n == 0) {
        // Nothing to show or open; the tile stays as the scene drew it.
        rb::logError("promo", "AdsURL is empty: the promotion tile has nothing to show");
        // Returning before the invoke below also ends the rotation.
        return;
    }
    index = rb::random().range(0, n);
    if (static_cast<std::size_t>(index) < AdsSprites.size()) {
        if (AdImage) AdImage->texture = AdsSprites[static_cast<std::size_t>(index)];
    } else {
        rb::logError("promo", "AdsSprites has no picture " + std::to_string(index) + " for its link");
    }
    invoke<&InHouse_Ads::ChangeAD>(kPeriod);
}

void InHouse_Ads::OnAdClick() {
    // index is a scene field too, so it may be out of range before ChangeAD has picked one.
    if (index < 0 || static_cast<std::size_t>(index) >= AdsURL.size()) return;
    const std::string& url = AdsURL[static_cast<std::size_t>(index)];
    rb::app().openUrl(url);  // scene data: the opener takes web pages only
}

void InHouse_Ads::describe(rb::TypeBuilder<InHouse_Ads>& t) {
    t.field("AdImage", &InHouse_Ads::AdImage);
    t.field("AdsSprites", &InHouse_Ads::AdsSprites);
    t.field("AdsURL", &InHouse_Ads::AdsURL);
    t.field("index", &InHouse_Ads::index);
    t.op("ChangeAD", &InHouse_Ads::ChangeAD);
    t.op("OnAdClick", &InHouse_Ads::OnAdClick);
}
