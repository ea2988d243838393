// Reading ads.json: every broken field is named by file and path, nothing broken is
// replaced by a default in silence, and the shipped files are valid.
#include <gtest/gtest.h>

#include "runtime/runtime.h"
#include "runtime/services/ads/ads_config.h"
#include "tests/unit/ads/ads_fixture.h"

namespace {

// The parser is handed the text itself; the file name goes along so that the errors can carry it
// back. The configuration is copied to out even when errors were found, so a caller has to check
// them first.
std::vector<rb::LoadError> parse(const std::string& text, rb::AdsConfig* out = nullptr) {
    std::vector<rb::LoadError> errors;
    rb::AdsConfig c = rb::parseAdsConfig(text, "config/ads.json", errors);
    if (out) *out = c;
    return errors;
}

}  // namespace

TEST(AdsConfig, BrokenFieldsAreNamedByPath) {
    struct Case {
        const char* text;
        const char* path;
        const char* message;  // part of the message
    };
    // Each text breaks one thing, so one error is due. Paths walk the keys from the root, with
    // array elements by index as in adapters/0, and a fault of the whole document has the empty
    // path. A missing key is charged to the object that lacks it, an unknown key to its own path.
    // The last text is 12 characters long, so column 13 is just past its end, where a value was
    // due.
    const Case cases[] = {
        {R"({"primary": {"banner": {"fill": 1.5}}})", "/primary/banner/fill", "in [0, 1]"},
        {R"({"primary": {"interstitial": {"fill": "most"}}})", "/primary/interstitial/fill", "expected a number"},
        {R"({"primary": {"rewarded": {"latency": [2, 1]}}})", "/primary/rewarded/latency", "min <= max"},
        {R"({"primary": {"rewarded": {"latency": [1]}}})", "/primary/rewarded/latency", "[min, max]"},
        {R"({"primary": {"rewarded": {"latency": -1}}})", "/primary/rewarded/latency", "[0, 600]"},
        {R"({"primary": {"banner": {"skipAfter": 3}}})", "/primary/banner/skipAfter", "unknown key"},
        {R"({"primary": {"interstitial": {"skipAfter": 3}}})", "/primary/interstitial/skipAfter", "unknown key"},
        {R"({"primary": {"appOpen": {"maxAgeHours": 0}}})", "/primary/appOpen/maxAgeHours", "expected a number in"},
        {R"({"primary": {"rewarded": {"reward": {"amount": 1.5}}}})", "/primary/rewarded/reward/amount", "integer"},
        {R"({"primary": {"rewarded": {"valueMicros": 2.5}}})", "/primary/rewarded/valueMicros", "integer"},
        {R"({"primary": {"initialization": {"adapters": [{"ready": true}]}}})", "/primary/initialization/adapters/0",
         "missing key 'name'"},
        {R"({"primary": {"initialization": {"succeeds": "yes"}}})", "/primary/initialization/succeeds", "true or false"},
        {R"({"primary": {"deviceId": ""}})", "/primary/deviceId", "non-empty"},
        {R"({"video": {"initialization": {"error": "gremlins"}}})", "/video/initialization/error", "\"internal\""},
        {R"({"video": {"placements": {"video": {"rewarded": 1}}}})", "/video/placements/video/rewarded", "true or false"},
        {R"({"video": {"placements": []}})", "/video/placements", "expected an object"},
        {R"({"primary": {"frequencyCap": {"impressions": 17}}})", "/primary/frequencyCap/impressions", "[0, 16]"},
        {R"({"video": {"frequencyCap": {"seconds": 0}}})", "/video/frequencyCap/seconds", "expected a number in"},
        {R"({"video": {"frequencyCap": {"every": 3}}})", "/video/frequencyCap/every", "unknown key"},
        {R"({"autoComplete": 1})", "/autoComplete", "true or false"},
        {R"({"fill": 1})", "/fill", "unknown key"},
        {R"([1, 2])", "", "expected an object"},
        {R"({"primary": )", "", "malformed JSON at line 1, column 13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<rb::LoadError> errors = parse(c.text);
        // Checks the count before errors[0] is read, and also that one fault sets off no follow-on
        // errors. A failed ASSERT returns from the test, so the cases after it don't run.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].file, "config/ads.json");
        EXPECT_EQ(errors[0].path, c.path);
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].message;
    }
}

TEST(AdsConfig, EveryErrorOfAFileIsReported) {
    // The faults sit in separate sections: a fill above 1, a negative duration and a number where
    // an object belongs. The indices below also pin the order of the errors, here that of the
    // text.
    auto errors = parse(R"({"primary": {"banner": {"fill": 2}, "rewarded": {"duration": -1}}, "video": 3})");
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].path, "/primary/banner/fill");
    EXPECT_EQ(errors[1].path, "/primary/rewarded/duration");
    EXPECT_EQ(errors[2].path, "/video");
}

TEST(AdsConfig, PresentKeysOverrideAndAbsentOnesKeepTheirDefaults) {
    rb::AdsConfig c;
    // The interstitial sets fill and latency but leaves out duration, so one section shows both
    // overriding and keeping.
    auto errors = parse(R"({
      "primary": {"interstitial": {"fill": 0.25, "latency": [1, 2]}, "rewarded": {"skipAfter": null},
                  "initialization": {"adapters": [{"name": "a.B"}]}},
      "video": {"placements": {"rewardedVideo": {"duration": 30}, "bonus": {"rewarded": true}}},
      "autoComplete": false})", &c);
    // errors[0] is evaluated only when the assertion fails, and then the list holds at least one
    // entry.
    ASSERT_TRUE(errors.empty()) << errors[0].str();
    const rb::AdsConfig d = rb::defaultAdsConfig();
    EXPECT_FLOAT_EQ(c.primary.interstitial.fill, 0.25f);
    EXPECT_FLOAT_EQ(c.primary.interstitial.latency.min, 1);
    EXPECT_FLOAT_EQ(c.primary.interstitial.latency.max, 2);
    EXPECT_FLOAT_EQ(c.primary.interstitial.duration, d.primary.interstitial.duration);
    EXPECT_LT(c.primary.rewarded.skipAfter, 0);  // null: no skip button
    EXPECT_FALSE(c.primary.frequencyCap.on());      // built-in settings cap nothing
    ASSERT_EQ(c.primary.adapters.size(), 1u);
    EXPECT_EQ(c.primary.adapters[0].name, "a.B");
    EXPECT_FALSE(c.autoComplete);
    // Placements replace the default list; a known name starts from its defaults.
    ASSERT_EQ(c.video.placements.size(), 2u);
    // Found by name, so the test doesn't depend on the order of the placements.
    const rb::VideoPlacementConfig* rv = nullptr;
    for (auto& p : c.video.placements)
        if (p.name == "rewardedVideo") rv = &p;
    ASSERT_NE(rv, nullptr);
    // The text gives this placement only a duration, so rewarded has to come from the defaults for
    // its name.
    EXPECT_TRUE(rv->rewarded);
    EXPECT_FLOAT_EQ(rv->ad.duration, 30);
}

TEST(AdsConfig, MissingFileIsAnErrorButAContentFolderWithoutOneUsesDefaults) {
    std::vector<rb::LoadError> errors;
    rb::loadAdsConfig("/nonexistent/ads.json", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "/nonexistent/ads.json");
    // Emptied so that the check below sees just the second load, from a fresh folder that has no
    // config/ads.json.
    errors.clear();
    rbtest::TempDir empty;
    rb::loadContentAdsConfig(empty.path(), errors);
    EXPECT_TRUE(errors.empty());
}

TEST(AdsConfig, ShippedAndFixtureFilesAreValid) {
    for (const std::string& dir : {rb::defaultContentDir(), adstest::fixtureDir()}) {
        SCOPED_TRACE(dir);
        std::vector<rb::LoadError> errors;
        rb::AdsConfig c = rb::loadAdsConfig(dir + "/config/ads.json", errors);
        // Reports every error instead of stopping at the first; the trace above tells which of the
        // two folders it came from.
        for (auto& e : errors) ADD_FAILURE() << e.str();
        EXPECT_EQ(c.video.placements.size(), 2u);
    }
}
