// WAV decoding and the mixer's decibel arithmetic.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/engine/audio.h"
#include "runtime/audio/wav.h"
#include "tests/unit/audio/audio_fixture.h"

using namespace audiotest;

// Pins down how WAV bytes become samples and how the mixer turns decibels into gain. The Wav tests
// build files in memory with wavBytes and hand decodeWav plain, extended and damaged versions. The
// Mixer tests build a group tree by calls, or write JSON into an AudioScene's content directory
// and load it through the engine. Decoding and loading report failure alike, with a false or null
// result and a message in err, of which the tests match only a fragment.
TEST(Wav, DecodesPcmFormats) {
    // Each value is a multiple of 256, so its low byte is zero and 8 bits lose nothing: 256 is
    // stored as the unsigned byte 129 and comes back as (129 - 128) * 256. Six samples also divide
    // evenly into three stereo frames.
    const std::vector<std::int16_t> ramp = {0, 256, -256, 32512, -32768, 512};
    struct Case { int channels; int bits; };
    for (Case c : {Case{1, 16}, Case{2, 16}, Case{1, 8}, Case{2, 8}}) {
        auto bytes = wavBytes(ramp, c.channels, 22050, c.bits);
        rb::WavData w;
        std::string err;
        ASSERT_TRUE(rb::decodeWav(bytes.data(), bytes.size(), w, err)) << err;
        EXPECT_EQ(w.channels, c.channels);
        EXPECT_EQ(w.sampleRate, 22050);
        EXPECT_EQ(w.samples, ramp) << c.channels << " ch " << c.bits << " bit";  // these survive 8 bits exactly
    }
}

TEST(Wav, SkipsOtherChunksWithTheirPadding) {
    auto bytes = wavBytes({100, -100}, 1, 8000, 16);
    // A 3-byte LIST chunk (padded to 4) between fmt and data.
    const std::uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is the end of the fmt chunk: 12 bytes of RIFF header, 8 of chunk header and 16 of
    // format. The decoder has to step 8 + 3 + 1 bytes over LIST; without the padding byte it would
    // look for the data chunk one byte early.
    bytes.insert(bytes.begin() + 36, std::begin(list), std::end(list));
    rb::WavData w;
    std::string err;
    ASSERT_TRUE(rb::decodeWav(bytes.data(), bytes.size(), w, err)) << err;
    EXPECT_EQ(w.samples, (std::vector<std::int16_t>{100, -100}));
}

TEST(Wav, RejectsWhatItCannotPlay) {
    auto good = wavBytes({1, 2, 3, 4}, 1, 22050, 16);
    // Overwrites bytes in a copy, so good stays intact for the other cases. Offsets used below are
    // header fields: 20 encoding, 22 channels, 32 block size, 34 bits per sample, all
    // little-endian.
    auto with = [&](std::size_t at, std::vector<std::uint8_t> patch) {
        auto b = good;
        std::memcpy(b.data() + at, patch.data(), patch.size());
        return b;
    };
    struct Case { const char* what; std::vector<std::uint8_t> bytes; const char* message; };
    // The cut-short case keeps 5 of the 8 data bytes its header declares. The no-data case ends
    // right after fmt. A block size of 7 contradicts mono 16-bit, which needs 2.
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a WAV file"},
        {"empty", {}, "not a WAV file"},
        {"float samples", with(20, {3, 0}), "unsupported encoding 3"},
        {"24-bit", with(34, {24, 0}), "unsupported 24-bit"},
        {"6 channels", with(22, {6, 0}), "unsupported 6 channels"},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 3), "truncated data chunk"},
        {"no data", std::vector<std::uint8_t>(good.begin(), good.begin() + 36), "no data chunk"},
        {"bad block size", with(32, {7, 0}), "block size"},
    };
    for (const Case& c : cases) {
        rb::WavData w;
        std::string err;
        EXPECT_FALSE(rb::decodeWav(c.bytes.data(), c.bytes.size(), w, err)) << c.what;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
    }
}

TEST(Mixer, DecibelsToGain) {
    EXPECT_FLOAT_EQ(rb::dbToGain(0), 1.0f);
    // Gain is 10^(dB / 20), so -6.0206 dB halves the amplitude and -20 dB leaves a tenth.
    EXPECT_NEAR(rb::dbToGain(-6.0206f), 0.5f, 1e-4);
    EXPECT_NEAR(rb::dbToGain(-20), 0.1f, 1e-6);
    EXPECT_EQ(rb::dbToGain(-80), 0.0f);  // silence, not 0.0001
    EXPECT_EQ(rb::dbToGain(-200), 0.0f);
}

TEST(Mixer, ParametersSetGroupsThroughTheTree) {
    rb::AudioMixer m;
    ASSERT_GE(m.addGroup("sounds"), 0);
    // A parent has to be added before its child, since an unknown parent is refused with a
    // negative result.
    ASSERT_GE(m.addGroup("engine", "sounds"), 0);
    ASSERT_GE(m.addGroup("musics"), 0);
    EXPECT_LT(m.addGroup("sounds"), 0);            // duplicate
    EXPECT_LT(m.addGroup("x", "nowhere"), 0);      // unknown parent
    ASSERT_TRUE(m.expose("sounds", "sounds"));
    ASSERT_TRUE(m.expose("musics", "musics"));
    EXPECT_FALSE(m.expose("nothing", "nowhere"));

    ASSERT_TRUE(m.setFloat("musics", -15));  // the gameplay scene's music offset
    float db = 0;
    ASSERT_TRUE(m.getFloat("musics", db));
    EXPECT_FLOAT_EQ(db, -15);
    EXPECT_NEAR(m.groupGain(m.findGroup("musics")), 0.17783f, 1e-4);
    ASSERT_TRUE(m.setFloat("sounds", -6.0206f));
    EXPECT_NEAR(m.groupGain(m.findGroup("engine")), 0.5f, 1e-4);  // a child follows its parent
    // An out-of-range level still returns true; the value is clamped to kSilentDb, as the
    // read-back shows.
    ASSERT_TRUE(m.setFloat("sounds", -300));                     // held at silence
    ASSERT_TRUE(m.getFloat("sounds", db));
    EXPECT_FLOAT_EQ(db, rb::kSilentDb);
    EXPECT_EQ(m.groupGain(m.findGroup("engine")), 0.0f);
    EXPECT_FALSE(m.setFloat("Sounds", 0));  // names are exact
    EXPECT_FALSE(m.getFloat("Sounds", db));
}

TEST(Mixer, FileErrorsNameTheirPlace) {
    AudioScene s;
    struct Case { const char* json; const char* message; };
    // In the first case group b does exist, but it is listed after a, and a parent must come
    // earlier. The malformed text is the five characters [1, 2 because the closing parenthesis
    // belongs to the raw string, so column 6 is just past its end.
    const Case cases[] = {
        {R"({"groups": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "/groups/0: duplicate group or unknown parent 'b'"},
        {R"({"groups": [{"name": "a", "volume": "loud"}]})", "/groups/0/volume: expected dB"},
        {R"({"exposed": {"sounds": "nope"}})", "/exposed/sounds: expected the name of a group"},
        {R"({"group": []})", "/group: unknown key"},
        {R"([1, 2)", "malformed JSON at line 1, column 6"},
        {R"([1, 2])", "expected an object, found a list"},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case gets its own file, bad0.json to bad5.json, so none reloads a path used by an
        // earlier one.
        std::string rel = "audio/bad" + std::to_string(i++) + ".json";
        writeText(s.contentDir() + "/" + rel, c.json);
        std::string err;
        EXPECT_EQ(s.harness().engine().loadAsset("AudioMixer", rel, err), nullptr) << c.json;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.json << " -> " << err;
    }
}
