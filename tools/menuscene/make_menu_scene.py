#!/usr/bin/env python3
"""Writes content/scenes/MainMenu.json, the menu scene.

The scene is data; this script only saves typing the repetitive parts (the level grid,
the palettes, the vehicle list). Run it after changing it and commit both:

    tools/menuscene/make_menu_scene.py [--levels N] [--out FILE]
    tools/menuscene/make_menu_scene.py --check    # exits 1 when MainMenu.json is stale

The vehicle list is every template in content/templates/vehicles/ in name order, and the
level count defaults to the number of layouts in content/templates/levels/.
"""
import json
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scenegen import (BODY, CAPTION, CONTENT, DISPLAY, HEADING, TITLE, amount, button_component, call, coin_icon, full,  # noqa: E402
                      image, node, rect, show, templates, write_scene)
from scenegen.ui_sounds import add_ui_sounds  # noqa: E402

# Popups that sound as they open and close; the not-enough-coins popup buzzes.
UI_POPUPS = {name: "panel" for name in ("setting_panel", "moreCoins", "dailyReward_panel", "dailyRewardReward_panel",
                                        "quit_panel", "RewadPanel")}
UI_POPUPS["NotEnoughCoinsPanel"] = "denied"

MENU = "/Menu:MainMenu"

# Colours of the menu (0..1 rgba).
PANEL = [0.06, 0.07, 0.09, 0.86]
SCRIM = [0.0, 0.0, 0.0, 0.6]
ACCENT = [0.95, 0.62, 0.10, 1]
BUTTON = [0.18, 0.22, 0.28, 1]
GOOD = [0.20, 0.62, 0.30, 1]
BAD = [0.72, 0.18, 0.16, 1]
PALETTE = ["#d62828", "#f77f00", "#fcbf49", "#2a9d8f", "#1d3557", "#6a4c93", "#f1faee", "#222222"]


def text(t, size=BODY, color=(1, 1, 1, 1), align="middleCenter", bold=False):
    return {"type": "Text", "text": t, "fontSize": size, "color": list(color), "alignment": align, "bold": bold}


def menu(op, arg=None):
    return call("/Menu", op, arg, "MainMenu")


def button(name, label, pos, size=(360, 110), on_click=None, color=BUTTON, anchor=(0.5, 0.5),
           font=BODY, children=None, interactable=True, active=True, on_press=None, on_release=None):
    b = button_component(on_click, on_press, on_release, interactable=interactable)
    kids = [node("Label", [full(), text(label, font)])] if label is not None else []
    kids += children or []
    return node(name, [rect(pos, size, anchor), image(color), b], kids, active)


def panel(name, children, active=False, color=PANEL, extra=None):
    comps = [full(), image(color), {"type": "PanelSwitch"}] + (extra or [])
    return node(name, comps, children, active)


def back_button(anchor=(0, 1), pos=(110, -90)):
    # Narrow enough to stay left of the top banner in a portrait window.
    return button("BackButton", "BACK", pos, (180, 100), [menu("Back")], anchor=anchor)


def title(t, pos=(0, -165)):
    # Below the top banner (100 units tall), so the heading is never covered.
    return node("Title", [rect(pos, (1200, 100), (0.5, 1)), text(t, TITLE, bold=True)])


def coin_marker(name, x=150):
    # The coin on an offer that pays, at the button's top right; hidden once it has paid.
    return coin_icon(name, (x, 40), 56)


# ---- panels ----

def main_panel():
    C = "/Canvas/"
    return panel("menu_panel", [
        node("Title", [rect((0, -210), (1400, 200), (0.5, 1)), text("RIDGEBACK", DISPLAY, ACCENT, bold=True)]),
        button("PlayButton", "PLAY", (0, 80), (520, 150), [show(C + "garage_panel"), show(C + "menu_panel", False),
                                                           menu("ShowBanner2", True)], GOOD, font=HEADING),
        # Three across in 1030 units: inside a portrait window's 1080.
        button("SettingsButton", "SETTINGS", (-350, -140), (330, 110), on_click=[show(C + "setting_panel"), show(C + "menu_panel", False),
                                                                    menu("ShowLargeBanner", True)]),
        button("MoreCoinsButton", "FREE COINS", (0, -140), (330, 110), on_click=[show(C + "moreCoins"), show(C + "menu_panel", False),
                                                                    menu("ShowBanner2", True)]),
        button("RateButton", "RATE US", (350, -140), (330, 110), on_click=[menu("rateReward")],
               children=[coin_marker("RateCoin", 135)]),
        button("MoreGamesButton", "MORE GAMES", (-210, -290), on_click=[menu("MoreGames")]),
        button("QuitButton", "QUIT", (210, -290), on_click=[menu("Back")], color=BAD),
        promo_tile(),
    ], active=True, color=[0.0, 0.0, 0.0, 0.35])


def garage_panel(vehicle_count):
    G = "/Canvas/garage_panel/"
    # No image: a button is hit-tested without one, and a clear quad over the whole window
    # still costs a blended fragment per pixel every frame.
    drag = node("DragSurface", [full(),
                                {"type": "Button", "onPress": [call("/Showroom/Orbit/GarageCamera", "isDrag", True, "garageOrbit")],
                                 "onRelease": [call("/Showroom/Orbit/GarageCamera", "isDrag", False, "garageOrbit")]}])
    # Its LOCKED note keeps above the bottom banner (100 units tall at every window size).
    lock = node("vehicle_lock_Panel", [rect((0, 170), (640, 220), (0.5, 0)), image(PANEL), {"type": "PanelSwitch"}], [
        node("PriceTag", [rect((-120, 40), (360, 90))], [
            # The price stays the first child: MainMenu writes it there.
            node("Price", [rect((40, 0), (260, 90)), amount(text("0", HEADING, ACCENT, "middleLeft", bold=True))]),
            coin_icon("Coin", (-130, 0), 60),
        ]),
        button("BuyButton", "BUY", (190, 40), (220, 100), [menu("BUY")], GOOD),
        node("LockedNote", [rect((0, -45), (600, 40)), text("LOCKED", CAPTION, (0.8, 0.8, 0.8, 1))]),
    ], active=False)
    # A holder for the two buttons, no clear image: it would be blended every frame and
    # catch drags that should turn the view.
    unlock = node("vehicle_unlock_Panel", [rect((0, 150), (640, 220), (0.5, 0)), {"type": "PanelSwitch"}], [
        button("SelectButton", "DRIVE", (110, 40), (300, 120), [show("/Canvas/mode_panel"), show("/Canvas/garage_panel", False)],
               GOOD, font=HEADING),
        button("CustomizeButton", "CUSTOMISE", (-200, 40), (280, 120),
               [show(G + "CustomView"), show(G + "BaseView", False), menu("ShowBanner2", True)]),
    ])
    base = node("BaseView", [full(), {"type": "PanelSwitch"}], [
        drag,
        back_button(),
        button("NextButton", ">", (-120, 0), (140, 180), [menu("_load_vehicle", "next")], anchor=(1, 0.5), font=TITLE,
               active=vehicle_count > 1),
        button("PreviousButton", "<", (120, 0), (140, 180), [menu("_load_vehicle", "prev")], anchor=(0, 0.5), font=TITLE,
               active=False),
        lock,
        unlock,
    ])
    custom = node("CustomView", [full(), {"type": "PanelSwitch"}], [
        back_button(),
        button("BodyPaintButton", "BODY PAINT", (-420, 160), on_click=[show(G + "BodyPaintView"), show(G + "CustomView", False)],
               anchor=(0.5, 0)),
        button("RimPaintButton", "RIM PAINT", (0, 160), on_click=[show(G + "RimPaintView"), show(G + "CustomView", False)],
               anchor=(0.5, 0)),
        button("TuningButton", "TUNING", (420, 160), on_click=[show(G + "TuningView"), show(G + "CustomView", False)],
               anchor=(0.5, 0)),
        turntable_colours(),
    ], active=False)

    def palette(view, pal_name, label):
        # Swatch i paints entry i; the vehicle on show recolours the swatches with its own
        # palette and marks its current choice with the bar over it (child 0).
        swatches = [node(str(i), [rect((-420 + i * 120, 0), (100, 100)), image(PALETTE[i]), {"type": "Button"}],
                         [node("Mark", [rect((0, 62), (100, 12)), image(ACCENT)], active=False)])
                    for i in range(8)]
        return node(view, [full(), {"type": "PanelSwitch"}], [
            back_button(),
            node("Heading", [rect((0, 300), (800, 70), (0.5, 0)), text(label, HEADING)]),
            node(pal_name, [rect((0, 170), (1000, 150), (0.5, 0)), image(PANEL)], swatches),
        ], active=False)

    return node("garage_panel", [full(), {"type": "PanelSwitch"}],
                [base, custom, palette("BodyPaintView", "body_panel", "BODY COLOUR"),
                 palette("RimPaintView", "rim_panel", "RIM COLOUR"), tuning_view()], active=False)


# The turntable's colour, one material and one key for the whole garage (CarColor).
TURNTABLE_COLOURS = ["#3a3f47", "#5b4636", "#2f4f4f", "#6e6e6e"]


def turntable_colours():
    swatches = [button("Turntable%d" % i, None, (-60 + i * 100, 0), (80, 80),
                       [call("/Showroom", "SetColor", i, "CarColor")], TURNTABLE_COLOURS[i]) for i in range(4)]
    return node("TurntableColours", [rect((-320, -200), (560, 100), (1, 1))], [
        node("Label", [rect((-200, 0), (220, 80)), text("TURNTABLE", CAPTION)]),
    ] + swatches)


TUNE = "/Canvas/garage_panel/TuningView/"


def tuning_view():
    """Four sliders on the vehicle on show, SAVE and RESET. The two columns are the
    controller's wheelF_panel (wheels) and wheelR_panel (suspension)."""
    def slider(column, name, y, op):
        path = TUNE + column + "/" + name
        return node(name, [rect((0, y), (440, 44)), image([0.25, 0.27, 0.3, 1]),
                           {"type": "Slider", "value": 0.5, "fillRect": path + "/Fill", "handleRect": path + "/Handle",
                            "onValueChanged": [call("/Canvas/garage_panel/TuningView", op, 0.0, "TuningPanel")]}], [
            node("Fill", [rect((0, 0), (0, 0), (0, 0), (0.5, 1), pivot=(0, 0.5)), image(ACCENT)]),
            node("Handle", [rect((0, 0), (36, 70)), image([0.95, 0.95, 0.95, 1])]),
        ])

    def value_label(name, y):
        return node(name, [rect((0, y), (500, 56)), text("", CAPTION)])

    def column(name, heading, x, rows):
        kids = [node("Heading", [rect((0, 150), (500, 60)), text(heading, HEADING, ACCENT, bold=True)])]
        for label_name, slider_name, y, op in rows:
            kids += [value_label(label_name, y + 50), slider(name, slider_name, y, op)]
        return node(name, [rect((x, 40), (520, 380)), image(PANEL)], kids)

    return node("TuningView", [full(), {"type": "PanelSwitch"},
                               {"type": "TuningPanel",
                                "radiusSlider": TUNE + "wheelF_panel/RadiusSlider:Slider",
                                "offsetSlider": TUNE + "wheelF_panel/OffsetSlider:Slider",
                                "lengthSlider": TUNE + "wheelR_panel/LengthSlider:Slider",
                                "strengthSlider": TUNE + "wheelR_panel/StrengthSlider:Slider",
                                "radiusText": TUNE + "wheelF_panel/RadiusValue:Text",
                                "offsetText": TUNE + "wheelF_panel/OffsetValue:Text",
                                "lengthText": TUNE + "wheelR_panel/LengthValue:Text",
                                "strengthText": TUNE + "wheelR_panel/StrengthValue:Text",
                                "unsavedNote": TUNE + "UnsavedNote"}], [
        back_button(),
        node("Title", [rect((0, -170), (1200, 100), (0.5, 1)), text("TUNING", TITLE, bold=True)]),
        column("wheelF_panel", "WHEELS", -640, [("RadiusValue", "RadiusSlider", 40, "SetRadius"),
                                                ("OffsetValue", "OffsetSlider", -110, "SetOffset")]),
        column("wheelR_panel", "SUSPENSION", 640, [("LengthValue", "LengthSlider", 40, "SetSpringLength"),
                                                   ("StrengthValue", "StrengthSlider", -110, "SetSpringStrength")]),
        button("SaveButton", "SAVE", (-170, 250), (300, 110), [call("/Canvas/garage_panel/TuningView", "Save", None, "TuningPanel")],
               GOOD, anchor=(0.5, 0)),
        button("ResetButton", "RESET", (170, 250), (300, 110),
               [call("/Canvas/garage_panel/TuningView", "ResetDefaults", None, "TuningPanel")], anchor=(0.5, 0)),
        node("UnsavedNote", [rect((0, 350), (800, 50), (0.5, 0)), text("NOT SAVED: SAVE KEEPS THESE SETTINGS", CAPTION, ACCENT)],
             active=False),
    ], active=False)



def mode_panel():
    return panel("mode_panel", [
        title("CHOOSE MODE"), back_button(),
        button("LevelModeButton", "LEVELS", (-265, 0), (500, 260), [menu("modeSelection", 0)], GOOD, font=HEADING),
        button("CheckpointModeButton", "TIME TRIAL", (265, 0), (500, 260), [menu("modeSelection", 1)], font=HEADING),
    ])


def level_names():
    """Level number -> name, from the level table that tools/levelgen writes."""
    try:
        with open(os.path.join(CONTENT, "levels", "table.json")) as f:
            return {e["number"]: e.get("name", "") for e in json.load(f)["levels"]}
    except (OSError, ValueError, KeyError):
        return {}


def level_panel(levels):
    # Three to a row, big numbers and the level's name on one line: the grid's 1056 units
    # fit a portrait window's 1080 (the canvas scales from 1920x1080), and the longest
    # name ("WASHBOARD FLATS", 282 at caption size) its label. The view is a fixed height
    # so the menu can scroll the progress row into its middle.
    cols, w, h, gap = 3, 320, 200, 24
    names = level_names()
    rows = (levels + cols - 1) // cols
    content_h = rows * (h + gap) + gap
    buttons = []
    for i in range(levels):
        r, c = divmod(i, cols)
        x = gap + c * (w + gap) + w / 2
        y = -(gap + r * (h + gap) + h / 2)
        buttons.append(node("Level" + str(i + 1), [rect((x, y), (w, h), (0, 1)), image(BUTTON),
                                                   {"type": "Button", "interactable": False, "onClick": [menu("_load_level")]}], [
            node("Number", [rect((0, 30), (w, 100)), text(str(i + 1), TITLE, bold=True)], active=False),
            # "LOCK" takes 85 units at caption size in bold: the tag holds it on one line.
            node("Lock", [rect((w / 2 - 58, h / 2 - 26), (104, 40)), image([0.45, 0.45, 0.48, 0.95])],
                 [node("L", [full(), text("LOCK", CAPTION, bold=True)])]),
            node("Video", [rect((0, -68), (220, 50)), image(ACCENT),
                           {"type": "Button", "onClick": [menu("LevelRewardPlay"), menu("RewardedAd", 1)]}],
                 [node("Label", [full(), text("WATCH VIDEO", CAPTION, (0, 0, 0, 1))])]),
            node("Name", [rect((0, -16), (w - 16, 34)), text(names.get(i + 1, "").upper(), CAPTION, (0.85, 0.88, 0.92, 1))]),
        ]))
    grid_w = cols * (w + gap) + gap
    scroll = node("Scroll", [rect((0, -50), (grid_w, 700)), image([0, 0, 0, 0.25]),
                             {"type": "ScrollView", "content": "/Canvas/levelSelection_panel/Scroll/level_panel",
                              "verticalNormalizedPosition": 1}], [
        node("level_panel", [rect((0, 0), (grid_w, content_h), (0.5, 1), pivot=(0.5, 1))], buttons),
    ])
    return panel("levelSelection_panel", [title("CHOOSE LEVEL"), back_button(), scroll])


def setting_panel():
    S = "/Canvas/setting_panel/"

    def toggle(name, label, pos, op):
        return node(name, [rect(pos, (420, 110)), image(BUTTON),
                           {"type": "Toggle", "isOn": True, "onGraphic": S + name + "/On", "onPress": [menu(op)]}], [
            node("Label", [rect((-60, 0), (300, 100)), text(label, BODY)]),
            node("On", [rect((150, 0), (70, 70)), image(GOOD)]),
        ])

    def scheme(name, label, pos, value, marker):
        return button(name, label, pos, (300, 110), [menu("Controls", value)],
                      children=[node(marker, [rect((0, -70), (300, 14)), image(ACCENT)], active=value == 0)])

    return panel("setting_panel", [
        title("SETTINGS"), back_button(),
        # The steering row sits above the medium rectangle shown at the bottom-right.
        toggle("SoundToggle", "SOUND", (-250, 240), "soundsMixer"),
        toggle("MusicToggle", "MUSIC", (250, 240), "musicMixer"),
        node("ControlsHeading", [rect((0, 130), (800, 70)), text("STEERING", HEADING)]),
        scheme("ButtonsScheme", "BUTTONS", (-320, 30), 0, "buttonOptions"),
        scheme("SteeringScheme", "WHEEL", (0, 30), 1, "steeringOptions"),
        scheme("TiltScheme", "TILT", (320, 30), 2, "tiltOptions"),
        fps_setting_toggle(),
    ])


# ---- scene utilities: FPS readout, mirror floor, spinning coin ----
def fps_setting_toggle():
    """The settings panel's "show FPS" switch; ShowFpsToggle on /Canvas/FpsReadout acts on it."""
    S = "/Canvas/setting_panel/"
    return node("FpsToggle", [rect((0, -270), (420, 110)), image(BUTTON),
                              {"type": "Toggle", "isOn": False, "onGraphic": S + "FpsToggle/On",
                               "onValueChanged": [call("/Canvas/FpsReadout", "Changed", component="ShowFpsToggle")]}], [
        node("Label", [rect((-60, 0), (300, 100)), text("SHOW FPS", BODY)]),
        node("On", [rect((150, 0), (70, 70)), image(GOOD)], active=False),
    ])


def fps_readout():
    """Always active, so the stored choice applies at once; only its Text child shows."""
    return node("FpsReadout", [rect((110, -20), (200, 36), (0, 1)),
                               {"type": "ShowFpsToggle", "readout": "/Canvas/FpsReadout/Text",
                                "toggle": "/Canvas/setting_panel/FpsToggle:Toggle"}], [
        node("Text", [full(), text("", CAPTION, (0.85, 1, 0.85, 1), "middleLeft"),
                      {"type": "FpsGui", "Text": "/Canvas/FpsReadout/Text:Text"}], active=False),
    ])


def mirror_probe():
    """Follows the garage camera mirrored below the floor, so the polished floor reflects the vehicle."""
    return {"name": "MirrorProbe", "components": [{"type": "ReflectionProbe", "resolution": 128, "farClip": 60},
                                                  {"type": "ProbeRef"}]}


def polish_floor(showroom):
    polished = {"Floor": "materials/menu/turntable_polished.json", "Backdrop": "materials/menu/garage_floor_polished.json"}
    for c in showroom["children"]:
        if c["name"] in polished:
            c["components"][0]["material"] = polished[c["name"]]


def showroom_lights():
    """Studio lights round the turntable: a warm key from the front, a cool fill from the
    side and two rim lights behind and above, so dark paint keeps its outline against the
    dark room."""
    def lamp(name, pos, colour, intensity, rng):
        return {"name": name, "position": pos,
                "components": [{"type": "Light", "kind": "point", "color": colour, "intensity": intensity,
                                "range": rng, "shadows": False}]}
    return {"name": "StudioLights", "children": [
        lamp("Key", [-2.5, 3.2, -4.0], [1, 0.95, 0.88, 1], 1.1, 11),
        lamp("Fill", [4.2, 1.6, -1.0], [0.75, 0.85, 1, 1], 0.7, 9),
        lamp("RimL", [-3.2, 2.6, 3.6], [0.8, 0.9, 1, 1], 1.6, 9),
        lamp("RimR", [3.2, 2.6, 3.6], [0.8, 0.9, 1, 1], 1.6, 9),
    ]}


def spinning_coin():
    """A coin turning above the turntable, clear of the title and the play button at any
    window shape; the disc stands up inside its spinning parent."""
    return {"name": "Coin", "position": [1.6, 2.0, 2.4], "components": [{"type": "SimpleRotater", "YSpeed": 2}], "children": [
        {"name": "Disc", "rotation": [90, 0, 0], "scale": [0.8, 0.08, 0.8],
         "components": [{"type": "MeshRenderer", "mesh": "meshes/cylinder.json", "material": "materials/menu/coin.json",
                         "castShadows": False}]},
    ]}


def quit_panel():
    return panel("quit_panel", [
        node("Question", [rect((0, 200), (1200, 120)), text("LEAVE THE GAME?", HEADING, bold=True)]),
        # Above the medium rectangle the quit panel shows at the bottom-right.
        button("YesButton", "YES", (-220, 40), (340, 120), [menu("QUIT")], BAD),
        button("NoButton", "NO", (220, 40), (340, 120), [menu("Back")], GOOD),
    ], color=SCRIM)


def more_coins():
    return panel("moreCoins", [
        title("FREE COINS"), back_button(),
        button("VideoButton", "WATCH VIDEO  +250", (0, 60), (640, 150), [menu("RewardedAd", 2)], GOOD,
               children=[coin_icon("Coin", (275, 0), 56)]),
        button("DailyRewardButton", "DAILY REWARD", (-250, -140), (460, 120), [show("/Canvas/dailyReward_panel")],
               children=[coin_marker("DayCoin")]),
        share_button(),
    ])


# ---- rewards: daily reward, share, cross-promotion ----

DAILY = "/Canvas/dailyReward_panel/"
# The game's own store pages, the links in the share invitation.
ANDROID_STORE = "https://store.ridgeback.example/apps/details?id=com.ridgeback.offroad"
IOS_STORE = "itms-apps://store.ridgeback.example/app/id1480000000"


def share_button():
    # ShareApp (on the Rewards node) adds its own press listener on the first frame.
    return button("ShareButton", "SHARE", (250, -140), (460, 120), None, children=[coin_marker("ShareCoin")])


def daily_reward_panels():
    daily = panel("dailyReward_panel", [
        title("DAILY REWARD"), back_button(),
        node("Note", [rect((0, 170), (1200, 80)), text("COME BACK EVERY DAY FOR 500 COINS", BODY)]),
        node("Timer", [rect((0, 40), (900, 120)), text("", TITLE, ACCENT, bold=True)]),
        button("CollectButton", "COLLECT  +500", (0, -140), (560, 140),
               [call("/Rewards", "GetReward", component="oneDayReward"), show("/Canvas/dailyRewardReward_panel")],
               GOOD, children=[coin_icon("Coin", (225, 0), 56)]),
    ])
    claim = panel("dailyRewardReward_panel", [
        node("Note", [rect((40, 40), (640, 100)), text("+500 COINS", TITLE, ACCENT, bold=True)]),
        coin_icon("Coin", (-330, 40), 100),
        button("OkButton", "OK", (0, -120), (300, 110), [menu("Back")], GOOD),
    ], color=SCRIM)
    return [daily, claim]


# Our other games, each picture with its store page (pictures by tools/promogen).
PROMOS = [
    ("lantern_harbor", "com.ridgeback.lanternharbor"),
    ("dune_couriers", "com.ridgeback.dunecouriers"),
    ("fjord_ferry", "com.ridgeback.fjordferry"),
    ("pebble_pilots", "com.ridgeback.pebblepilots"),
]


def promo_tile():
    # Bottom right of the main panel, clear of its buttons; InHouse_Ads picks the picture.
    path = "/Canvas/menu_panel/PromoTile"
    return node("PromoTile", [
        rect((-30, 30), (432, 180), (1, 0), pivot=(1, 0)),
        image([1, 1, 1, 1]),
        {"type": "Button", "interactable": True, "onClick": [call(path, "OnAdClick", component="InHouse_Ads")]},
        {"type": "InHouse_Ads", "AdImage": path + ":Image",
         "AdsSprites": ["textures/promo/%s.png" % f for f, _ in PROMOS],
         "AdsURL": ["https://store.ridgeback.example/apps/details?id=" + p for _, p in PROMOS]},
    ])


def rewards_node():
    # The daily countdown runs from the menu's start, so the panel shows it as soon as it
    # opens; the share listener is on the button from the first frame.
    return node("Rewards", [
        {"type": "oneDayReward", "txt_timer": DAILY + "Timer:Text", "RewardButton": DAILY + "CollectButton"},
        {"type": "ShareApp", "shareButton": "/Canvas/moreCoins/ShareButton:Button", "giveReward": True,
         "packageName": "com.whatsapp", "androidStoreUrl": ANDROID_STORE, "iosStoreUrl": IOS_STORE},
    ])


def not_enough_coins():
    return panel("NotEnoughCoinsPanel", [
        node("Box", [rect((0, 0), (900, 420)), image(PANEL)], [
            node("Message", [rect((0, 90), (860, 120)), text("NOT ENOUGH COINS", HEADING, BAD, bold=True)]),
            button("OkButton", "OK", (0, -110), (300, 110), [menu("Back")], GOOD),
        ]),
    ], color=SCRIM)


def loading_panel():
    return panel("loading_panel", [
        node("Caption", [rect((0, 80), (1200, 100)), text("LOADING", HEADING, bold=True)]),
        node("BarBack", [rect((0, -40), (1200, 50)), image([0.2, 0.2, 0.2, 1])], [
            node("Bar", [full(), image(ACCENT, fillMethod="horizontal", fillAmount=0)]),
        ]),
        node("Percentage", [rect((0, -120), (400, 80)), text("0 %", BODY)]),
    ], color=[0.02, 0.02, 0.03, 1])


def reward_panel():
    R = "/Canvas/RewadPanel"
    return panel("RewadPanel", [
        node("Fetching", [rect((0, 40), (1200, 100)), text("LOADING VIDEO...", HEADING)]),
        node("NoVideo", [rect((0, -100), (1000, 260)), image(PANEL)], [
            node("Message", [rect((0, 50), (960, 100)), text("NO VIDEO AVAILABLE, TRY LATER", BODY, BAD)]),
            button("OkButton", "OK", (0, -70), (260, 100), [show(R + "/NoVideo", False), show(R, False)], GOOD),
        ], active=False),
    ], color=SCRIM)
    # NoVideo needs its own switch for the OK button.


def coin_bar():
    # Under the title row at the right: a portrait window's top banner leaves too little
    # room beside it, and the level grid and the settings toggles end left of it at 4:3.
    # The amount starts beside its coin; seven digits fit the bar at body size, and a
    # longer balance is drawn smaller on one line, up to the largest the store holds.
    return node("CoinBar", [rect((-190, -302), (300, 80), (1, 1)), image(PANEL)], [
        coin_icon("Icon", (-115, 0), 56),
        node("coinText", [rect((30, 0), (220, 76)), amount(text("0", BODY, ACCENT, "middleLeft", True))]),
    ])


def level_count():
    d = os.path.join(CONTENT, "templates", "levels")
    return len([f for f in os.listdir(d) if f.endswith(".json")]) if os.path.isdir(d) else 10


def scene(levels, vehicle_list):
    C = "/Canvas/"
    G = C + "garage_panel/"
    canvas_children = [
        main_panel(), garage_panel(len(vehicle_list)), mode_panel(), level_panel(levels), setting_panel(),
        more_coins(), *daily_reward_panels(), quit_panel(), not_enough_coins(), coin_bar(), loading_panel(),
        reward_panel(), fps_readout(),
    ]
    # The reward panel's notice needs a switch of its own for its OK button.
    for c in canvas_children:
        if c["name"] == "RewadPanel":
            c["children"][1]["components"].append({"type": "PanelSwitch"})
    controller = {
        "type": "MainMenu",
        "_vehicle_position_on_start": "/Showroom/Spot",
        "_next_button": G + "BaseView/NextButton",
        "_previous_button": G + "BaseView/PreviousButton",
        "vehicle_lock_Panel": G + "BaseView/vehicle_lock_Panel",
        "vehicle_unlock_Panel": G + "BaseView/vehicle_unlock_Panel",
        "NotEnoughCoinsPanel": C + "NotEnoughCoinsPanel",
        "purchaseSound": "/UISounds/Purchase:AudioSource",
        "_loading_bar": C + "loading_panel/BarBack/Bar:Image",
        "_loading_percentage": C + "loading_panel/Percentage:Text",
        "menu_panel": C + "menu_panel",
        "garage_panel": C + "garage_panel",
        "mode_panel": C + "mode_panel",
        "levelSelection_panel": C + "levelSelection_panel",
        "setting_panel": C + "setting_panel",
        "quit_panel": C + "quit_panel",
        "level_panel": C + "levelSelection_panel/Scroll/level_panel",
        "moreCoins": C + "moreCoins",
        "wheelF_panel": G + "TuningView/wheelF_panel",
        "wheelR_panel": G + "TuningView/wheelR_panel",
        "body_panel": G + "BodyPaintView/body_panel",
        "rim_panel": G + "RimPaintView/rim_panel",
        "dailyReward_panel": C + "dailyReward_panel",
        "dailyRewardReward_panel": C + "dailyRewardReward_panel",
        "loading_panel": C + "loading_panel",
        "RewadPanel": C + "RewadPanel",
        "_vehicles": vehicle_list,
        "VehiclePrices": [0, 2500, 3500, 5000, 7500, 10000, 11500, 15000, 20000, 22500, 25000, 30000, 32000, 45000,
                          50000][:max(len(vehicle_list), 1)],
        "coinText": C + "CoinBar/coinText:Text",
        "buttonOptions": C + "setting_panel/ButtonsScheme/buttonOptions",
        "tiltOptions": C + "setting_panel/TiltScheme/tiltOptions",
        "steeringOptions": C + "setting_panel/SteeringScheme/steeringOptions",
        "audioMixer": "audio/mixer.json",
        "soundToggle": C + "setting_panel/SoundToggle:Toggle",
        "musicToggle": C + "setting_panel/MusicToggle:Toggle",
        "_rate_us_URL": "https://store.ridgeback.example/app/ridgeback",
        "_more_games_URL": "https://store.ridgeback.example/developer/ridgeback-games",
        "rateRewardCoin": C + "menu_panel/RateButton/RateCoin",
        "shareRewardCoin": C + "moreCoins/ShareButton/ShareCoin",
        "dayRewardCoin": C + "moreCoins/DailyRewardButton/DayCoin",
    }
    turntable = {"type": "CarColor", "carBodyMaterial": "materials/menu/turntable.json",
                 "colors": [{"r": int(c[1:3], 16), "g": int(c[3:5], 16), "b": int(c[5:7], 16), "a": 255}
                            for c in TURNTABLE_COLOURS]}
    showroom = node("Showroom", [turntable], [
        {"name": "Floor", "static": True, "position": [0, -0.1, 0],
         "components": [{"type": "MeshRenderer", "mesh": "meshes/menu/turntable.json", "material": "materials/menu/turntable.json"},
                        {"type": "BoxCollider", "size": [6.4, 0.2, 6.4]}]},
        # The lowest surface: its shadow could fall on nothing, and as a caster 40 m wide it
        # would keep the sun's shadow map following the orbiting camera instead of the exhibit.
        {"name": "Backdrop", "static": True, "position": [0, -0.3, 0],
         "components": [{"type": "MeshRenderer", "mesh": "meshes/menu/garage_floor.json", "material": "materials/menu/garage_floor.json",
                         "castShadows": False}]},
        {"name": "Spot", "position": [0, 0.05, 0], "rotation": [0, 150, 0]},
        {"name": "Orbit", "position": [0, 0.9, 0], "children": [
            {"name": "GarageCamera", "position": [0, 1.5, -6.5], "components": [
                {"type": "Camera", "fieldOfView": 50, "clearFlags": "color", "backgroundColor": [0.10, 0.11, 0.13, 1]},
                {"type": "garageOrbit", "nGuiCam": "/Showroom/Orbit/GarageCamera:Camera", "target": "/Showroom/Spot",
                 "distance": 6.5, "defaultAngle": [12, 30, 0],
                 # A drag across the whole window turns once round, at any window size; the
                 # pitch stays between just above the turntable's edge and a look from above.
                 "turnsPerWidth": 1, "yMinLimit": 2, "yMaxLimit": 60, "touchZoom": "/Showroom/Orbit/GarageCamera:PinchZoom"},
                {"type": "PinchZoom", "nGuiCam": "/Showroom/Orbit/GarageCamera:Camera"},
            ]},
        ]},
    ])
    polish_floor(showroom)
    showroom["children"] += [mirror_probe(), spinning_coin(), showroom_lights()]
    return {
        "name": "MainMenu",
        "nodes": [
            {"name": "Environment", "rotation": [50, -30, 0], "components": [
                {"type": "Environment", "ambientSky": [0.50, 0.55, 0.65, 1], "ambientEquator": [0.35, 0.35, 0.38, 1],
                 "ambientGround": [0.15, 0.14, 0.13, 1]},
                {"type": "Light", "intensity": 1.1, "color": [1, 0.96, 0.9, 1]},
            ]},
            showroom,
            {"name": "Menu", "components": [controller]},
            rewards_node(),
            node("Canvas", [{"type": "Canvas"}], canvas_children),
        ],
    }


def vehicles():
    return templates("vehicles")


def main():
    write_scene(lambda a: add_ui_sounds(scene(a.levels or level_count(), vehicles()), UI_POPUPS, "audio/menu_music.wav"),
                os.path.join(CONTENT, "scenes", "MainMenu.json"),
                add_args=lambda ap: ap.add_argument("--levels", type=int, default=None))


if __name__ == "__main__":
    main()
