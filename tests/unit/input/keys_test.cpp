// The keyboard by position: SDL key events carry where the key sits (scancode) and what
// the layout prints on it (keycode); the game drives from the position, so AZERTY's Z
// (the US W position) is throttle and its W (the US Z position) is not. The remap file
// makes one physical key act as another.
#include <gtest/gtest.h>

#include <SDL.h>

#include "runtime/input/input_state.h"
#include "runtime/input/key_map.h"
#include "runtime/input/sdl_input.h"

namespace {

struct Sdl {
    Sdl() { ok = SDL_Init(SDL_INIT_EVENTS) == 0; }
    ~Sdl() { SDL_Quit(); }
    bool ok = false;
};

void push(SDL_Scancode position, SDL_Keycode printed, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = position;
    e.key.keysym.sym = printed;
    SDL_PushEvent(&e);
}

}  // namespace

TEST(Keys, DrivingKeysFollowThePositionNotThePrintedLetter) {
    Sdl sdl;
    ASSERT_TRUE(sdl.ok) << SDL_GetError();
    rb::InputState in;
    rb::SdlInput input(in);
    struct Case { const char* what; SDL_Scancode position; SDL_Keycode printed; rb::Key held; };
    const Case cases[] = {
        {"AZERTY Z at the US W position", SDL_SCANCODE_W, SDLK_z, rb::Key::W},
        {"AZERTY W at the US Z position", SDL_SCANCODE_Z, SDLK_w, rb::Key::Z},
        {"AZERTY Q at the US A position", SDL_SCANCODE_A, SDLK_q, rb::Key::A},
        {"AZERTY A at the US Q position", SDL_SCANCODE_Q, SDLK_a, rb::Key::Q},
        {"Dvorak comma at the US W position", SDL_SCANCODE_W, SDLK_COMMA, rb::Key::W},
        {"AZERTY & at the US 1 position", SDL_SCANCODE_1, SDLK_AMPERSAND, rb::Key::Num1},
        {"arrows are arrows", SDL_SCANCODE_UP, SDLK_UP, rb::Key::Up},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        push(c.position, c.printed, true);
        input.poll(640, 360, 640, 360);
        EXPECT_TRUE(in.key(c.held));
        push(c.position, c.printed, false);
        input.poll(640, 360, 640, 360);
        EXPECT_FALSE(in.key(c.held));
    }
}

TEST(Keys, TheRemapFileMakesAPhysicalKeyActAsAnother) {
    Sdl sdl;
    ASSERT_TRUE(sdl.ok) << SDL_GetError();
    rb::KeyMap map;
    std::vector<rb::LoadError> errors;
    map.parse(R"({"keys": {"i": "up", "k": "down", "up": "w", "pageup": "up", "j": 3}, "extra": 1})", "keys.json", errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].str(), "keys.json: /extra: unknown key (expected keys)");
    EXPECT_EQ(errors[1].str(), "keys.json: /keys/j: expected a key name, found an integer");
    EXPECT_EQ(errors[2].str(), "keys.json: /keys/pageup: unknown key 'pageup'");
    EXPECT_EQ(map(rb::Key::I), rb::Key::Up);
    EXPECT_EQ(map(rb::Key::K), rb::Key::Down);
    EXPECT_EQ(map(rb::Key::Up), rb::Key::W);
    EXPECT_EQ(map(rb::Key::L), rb::Key::L);  // not named: its own meaning

    rb::InputState in;
    rb::SdlInput input(in);
    input.setKeyMap(map);
    push(SDL_SCANCODE_I, SDLK_i, true);
    input.poll(640, 360, 640, 360);
    EXPECT_TRUE(in.key(rb::Key::Up));
    EXPECT_FALSE(in.key(rb::Key::I));

    std::vector<rb::LoadError> bad;
    rb::KeyMap broken;
    broken.parse("{\"keys\": ", "keys.json", bad);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_NE(bad[0].message.find("malformed JSON"), std::string::npos);
    EXPECT_EQ(broken(rb::Key::W), rb::Key::W);  // a broken file remaps nothing
}

// The HUD names the physical key behind each game key: the one the player moved onto it,
// else the key itself unless the remap moved it away.
TEST(Keys, TheInputStateNamesThePhysicalKeyActingAsAGameKey) {
    rb::KeyMap map;
    std::vector<rb::LoadError> errors;
    map.parse(R"({"keys": {"i": "up", "w": "g", "escape": "p", "k": "space", "j": "space"}})", "keys.json", errors);
    ASSERT_TRUE(errors.empty()) << errors[0].str();
    rb::InputState in;
    EXPECT_EQ(in.physicalKey(rb::Key::W), rb::Key::W) << "no remap: every key is itself";
    in.setKeyMap(map);
    struct Case { rb::Key game, physical; const char* why; } cases[] = {
        {rb::Key::Up, rb::Key::I, "remapped onto it (the arrow still drives too)"},
        {rb::Key::G, rb::Key::W, "remapped onto it"},
        {rb::Key::W, rb::Key::Unknown, "moved away and nothing put on it"},
        {rb::Key::Escape, rb::Key::Unknown, "moved away"},
        {rb::Key::P, rb::Key::Escape, "escape now acts as P"},
        {rb::Key::Space, rb::Key::J, "two keys onto one: the first in key order"},
        {rb::Key::D, rb::Key::D, "not named: itself"},
        {rb::Key::Unknown, rb::Key::Unknown, "no game key"},
    };
    for (const Case& c : cases) EXPECT_EQ(in.physicalKey(c.game), c.physical) << c.why;
}
