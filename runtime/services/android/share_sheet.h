#pragma once
// The share sheet the desktop draws over the game while a chooser is in front: a dimmed
// screen and, from the bottom, a sheet with the chooser's title, the app it shares to,
// the subject and the text, and the buttons "Copy", "Open" and "Cancel".
//
// Its nodes are built from code on a kept canvas above the game's UI (below the ads'),
// because they are the system's chrome, not game content. Only the window has it.
// sync() runs every frame and allocates nothing; show() writes the texts once per sheet.
#include <cstdint>

#include "platform/engine/input.h"
#include "platform/engine/ui.h"

namespace rb {

class AndroidDesktop;

class ShareSheet {
public:
    static constexpr const char* kRootName = "ShareSheet";
    static constexpr int kCanvasOrder = 29000;  // over the game, under the ads' chrome

    explicit ShareSheet(AndroidDesktop& android);
    ShareSheet(const ShareSheet&) = delete;
    ShareSheet& operator=(const ShareSheet&) = delete;

    void show(const AndroidDesktop& a);
    void hide();
    void sync();
    // A touch while the sheet holds the input: a button acts when the touch that went
    // down on it lifts over it.
    void touch(const Touch& t);
    void release() { root_ = nullptr; }

    Node* root() const { return root_; }
    // The buttons, for tests that find them on screen.
    Node* copyButton() const { return copy_; }
    Node* openButton() const { return open_; }
    Node* cancelButton() const { return cancel_; }

private:
    enum class Press : std::uint8_t { None, Copy, Open, Cancel };
    void build();
    Press pressAt(Vec2 pixel) const;

    AndroidDesktop& android_;
    Node* root_ = nullptr;
    Node* panel_ = nullptr;
    Text *title_ = nullptr, *app_ = nullptr, *initials_ = nullptr, *subject_ = nullptr, *body_ = nullptr;
    Node *copy_ = nullptr, *open_ = nullptr, *cancel_ = nullptr;
    Press armed_ = Press::None;
    int armedTouch_ = -1;
};

}  // namespace rb
