// Links: headless runs record them in order; the script probe prints them.
#include <gtest/gtest.h>

#include <sstream>

#include "runtime/services/script.h"
#include "tests/unit/audio/audio_fixture.h"

TEST(Links, HeadlessRecordsWithoutOpeningAndTheProbePrintsThem) {
    audiotest::AudioScene s;
    ASSERT_TRUE(s.start());
    rb::Engine& e = s.harness().engine();
    EXPECT_FALSE(static_cast<bool>(e.urlOpener));  // nothing reaches the desktop
    rb::app().openUrl("https://example.org/rate?id=1");
    rb::app().openUrl("market://details?id=x");  // not a web link: dropped
    rb::app().openUrl("https://example.org/q?id=x\"y");
    std::ostringstream out;
    rb::ScriptRunner r(out);
    std::string err;
    ASSERT_TRUE(r.parse("at 0 print links\n", err)) << err;
    r.runDue(0);
    EXPECT_NE(out.str().find(
                  "\"probe\":\"links\",\"links\":[\"https://example.org/rate?id=1\",\"https://example.org/q?id=x\\\"y\"]}\n"),
              std::string::npos)
        << out.str();
}
