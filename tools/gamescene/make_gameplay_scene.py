#!/usr/bin/env python3
"""Writes content/scenes/gameplay.json, the gameplay scene.

The scene is data; this script only saves typing the repetitive parts (buttons with their
labels, the result panels' rows, the GameManager's references). Run it after changing it,
or when vehicles or level layouts are added, and commit both:

    tools/gamescene/make_gameplay_scene.py [--out FILE]
    tools/gamescene/make_gameplay_scene.py --check    # exits 1 when gameplay.json is stale

The level list is every layout in content/templates/levels/ and the vehicle list every
template in content/templates/vehicles/, both in name order.

Adding to the scene:
- a HUD control: one row in hud() (button(), hold() or a node), and, when the GameManager
  holds it, one entry in game_manager() naming it through the path constants below;
- a panel: a function returning panel(...), listed in canvas(); a button bound to a
  GameManager command uses command("text"), one to another operation gm("Op", arg).
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from scenegen import (BODY, CAPTION, CONTENT, HEADING, TITLE, amount, button_component, call, coin_icon, full, image,  # noqa: E402
                      node, rect, show, templates, write_scene)
from scenegen.ui_sounds import add_ui_sounds  # noqa: E402

# Panels that sound as they open and close (the scene's music is its own Music node).
UI_POPUPS = {name: "panel" for name in ("level_pause", "level_complete", "level_fail", "rateUsPanel", "RewadPanel")}
from arenagen.make_arena import inner_loop, outer_loop  # noqa: E402

# Colours (0..1 rgba).
WHITE = [1, 1, 1, 1]
CONTROL = [0.2, 0.22, 0.25, 0.85]     # HUD buttons, toggles, neutral buttons
GOOD = [0.2, 0.62, 0.3, 1]            # go on: gas, resume, next, rate
BAD = [0.75, 0.2, 0.18, 1]            # stop or leave: brake, home
BLUE = [0.2, 0.42, 0.75, 1]           # retry, steering schemes
ACCENT = [0.95, 0.62, 0.1, 1]         # headings, coin counters, video offers
LIT = [0.3, 1, 0.4, 1]                # forward gear, a toggle's on mark
WARN = [1, 0.35, 0.3, 1]              # reverse gear, failure
ROW = [1, 1, 1, 0.08]                 # result panel rows
SCRIM = [0, 0, 0, 0.55]               # pause and result panels

CENTER = (0.5, 0.5)
BOTTOM_LEFT, BOTTOM_RIGHT = (0, 0), (1, 0)
TOP_LEFT, TOP, TOP_RIGHT = (0, 1), (0.5, 1), (1, 1)
LEFT, RIGHT, BOTTOM = (0, 0.5), (1, 0.5), (0.5, 0)

# Paths the GameManager and the bindings name.
GM = "/GameManager"
C = "/Canvas/"
HUD = C + "HUD/"
PAUSE = C + "level_pause/"
COMPLETE = C + "level_complete/"


def text(t, size, color=WHITE, align="middleCenter", bold=False):
    c = {"type": "Text", "text": t, "fontSize": size, "color": color, "alignment": align}
    if bold:
        c["bold"] = True
    return c


def gm(op, arg=None):
    return call(GM, op, arg, "GameManager")


def command(cmd):
    """A button's binding to one of GameManager.OnButtonPress's commands."""
    return [gm("OnButtonPress", cmd)]


def button(name, label, pos, size, color, anchor=CENTER, font=BODY, on_click=None, on_press=None, on_release=None,
           children=None, active=True):
    """A button with a bold label filling it (label None: no label)."""
    b = button_component(on_click, on_press, on_release)
    kids = [node("Label", [rect(size=size), text(label, font, bold=True)])] if label is not None else []
    kids += children or []
    return node(name, [rect(pos, size, anchor), image(color), b], kids, active)


def hold(name, label, pos, size, color, op, held, released, anchor, font=BODY, children=None):
    """A button that calls op with held while pressed and with released once let go."""
    return button(name, label, pos, size, color, anchor, font, on_press=[gm(op, held)], on_release=[gm(op, released)],
                  children=children)


def panel(name, color, children, extra=None):
    """A full-screen panel, hidden until shown."""
    return node(name, [full(), image(color), {"type": "PanelSwitch"}] + (extra or []), children, active=False)


def caption(name, t, pos, size, font, color=WHITE, anchor=CENTER, bold=True, active=True):
    return node(name, [rect(pos, size, anchor), text(t, font, color, bold=bold)], active=active)


# ---- HUD ----

HINT_PLATE = [0, 0, 0, 0.55]


def key_hint(key, at="foot"):
    """The keyboard key of a HUD button on a plate: at the button's foot, or "below" or to
    the "left" of a button too short to hold its label and the plate. DriveHud shows the
    plates only while a keyboard drives."""
    w = max(64, 24 + 20 * len(key))
    anchor, pos, pivot = {"foot": (BOTTOM, (0, 8), (0.5, 0)), "below": (BOTTOM, (0, -8), (0.5, 1)),
                          "left": (LEFT, (-8, 0), (1, 0.5))}[at]
    return node("KeyHint", [rect(pos, (w, 40), anchor, pivot=pivot), image(HINT_PLATE, raycastTarget=False)], [
        node("Key", [full(), text(key, CAPTION, [1, 1, 1, 0.9], bold=True)]),
    ])


def speedometer():
    """The vehicle's speed in km/h, at the left between the top buttons and the steering
    controls, where no scheme, banner or checkpoint readout reaches."""
    return node("Speedometer", [rect((160, 560), (240, 140), BOTTOM_LEFT), image([0, 0, 0, 0.45], raycastTarget=False)], [
        caption("Value", "0", (0, 18), (240, 90), TITLE),
        caption("Unit", "km/h", (0, -44), (240, 40), CAPTION, [1, 1, 1, 0.8], bold=False),
    ])


# Each plate's button and the game keys it answers to (the plate names the physical key
# the player's remap puts on them).
KEY_PLATES = [("Accelerator", "w up"), ("BrakePedal", "space"), ("ButtonsControl/Left", "a left"),
              ("ButtonsControl/Right", "d right"), ("GearButton", "g"), ("ResetButton", "r"), ("CameraButton", "c"),
              ("PauseButton", "escape")]


def drive_hud():
    return {"type": "DriveHud", "speed": HUD + "Speedometer/Value:Text",
            "keyHints": [HUD + p + "/KeyHint" for p, _ in KEY_PLATES], "hintKeys": [k for _, k in KEY_PLATES]}


def hud():
    steering_wheel = node("Wheel", [rect((280, 260), (380, 380), BOTTOM_LEFT), image([0.15, 0.15, 0.17, 0.9]),
                                    {"type": "SteeringWheel", "maximumSteeringAngle": 200, "wheelReleasedSpeed": 350}], [
        node("Spoke", [rect((0, 0), (60, 340)), image([0.85, 0.85, 0.85, 1])]),
        node("Rim", [rect((0, -20), (120, 40), TOP), image(ACCENT)]),
    ])
    # Above the brake, so it never meets the left-hand steering buttons in a narrow window.
    gear = button("GearButton", None, (-420, 360), (160, 160), CONTROL, BOTTOM_RIGHT, on_click=[gm("Gear")], children=[
        caption("Forward", "D", (0, 16), (160, 130), TITLE, LIT),
        caption("Reverse", "R", (0, 16), (160, 130), TITLE, WARN, active=False),
        key_hint("G"),
    ])
    return node("HUD", [full(), drive_hud()], [
        hold("Accelerator", "GAS", (-170, 190), (220, 300), GOOD, "Race", True, False, BOTTOM_RIGHT,
             children=[key_hint("W")]),
        hold("BrakePedal", "BRAKE", (-420, 150), (220, 220), BAD, "Brake", True, False, BOTTOM_RIGHT,
             children=[key_hint("SPACE")]),
        # Steering schemes: one layout shown at a time, picked in the pause panel.
        node("ButtonsControl", [full()], [
            hold("Left", "<", (150, 170), (220, 220), CONTROL, "LeftRight", -1.0, 0.0, BOTTOM_LEFT, TITLE,
                 children=[key_hint("A")]),
            hold("Right", ">", (410, 170), (220, 220), CONTROL, "LeftRight", 1.0, 0.0, BOTTOM_LEFT, TITLE,
                 children=[key_hint("D")]),
        ]),
        node("steeringWheelContol", [full()], [steering_wheel], active=False),
        node("tiltControl", [full()], [
            caption("Hint", "TILT TO STEER", (320, 120), (500, 80), BODY, [1, 1, 1, 0.8], BOTTOM_LEFT, bold=False),
        ], active=False),
        gear,
        button("ResetButton", "RESET", (120, -230), (180, 90), CONTROL, TOP_LEFT, on_click=[gm("ResetCar")],
               children=[key_hint("R", "below")]),
        button("CameraButton", "CAM", (320, -230), (180, 90), CONTROL, TOP_LEFT,
               on_click=[call("/CamSelecter", "NextCam", None, "CamSelecter")], children=[key_hint("C", "below")]),
        # Its key plate at its left: the checkpoint minimap reaches up to just under it.
        button("PauseButton", "II", (-90, -230), (120, 120), CONTROL, TOP_RIGHT, HEADING, on_click=command("Pause"),
               children=[key_hint("ESC", "left")]),
        node("HealthBar", [rect((330, -120), (500, 40), TOP_LEFT), image([0, 0, 0, 0.6])], [
            node("Health", [full((-8, -8)), image([0, 1, 0, 1], fillMethod="horizontal", fillAmount=1)]),
        ]),
        # Below the row of top buttons and their key plates, which a portrait window
        # brings in under the middle of the screen.
        caption("levelNO", "LEVEL - 1", (0, -360), (600, 70), HEADING, anchor=TOP),
        caption("levelTitle", "", (0, -415), (900, 50), BODY, [1, 1, 1, 0.85], TOP, bold=False),
        night_vision_toggle(),
        # Checkpoint mode: the countdown and the distance to the checkpoint.
        node("timerForMode2", [rect((0, -150), (700, 200), TOP)], [
            caption("timerForMode2Text", "60 sec", (0, 40), (700, 110), TITLE, ACCENT),
            caption("miles", "0 MILES", (0, -55), (700, 70), HEADING),
        ], active=False),
        speedometer(),
    ])


def night_vision_toggle():
    """Shown on night levels only (NightVisionToggle hides it by day); remembered."""
    path = HUD + "NightVisionButton"
    return node("NightVisionButton", [rect((520, -230), (180, 90), TOP_LEFT), image(CONTROL),
                                      {"type": "Toggle", "isOn": False, "onGraphic": path + "/On",
                                       "onValueChanged": [call(path, "Changed", component="NightVisionToggle")]},
                                      {"type": "NightVisionToggle", "effects": NIGHT_VISION_VIEWS}], [
        node("Label", [rect((0, 0), (180, 90)), text("NV", BODY, bold=True)]),
        node("On", [rect((0, 8), (150, 8), BOTTOM), image(LIT)]),
    ])


def fps_readout():
    """Always active, so the stored choice applies at once; only its Text child shows."""
    return node("FpsReadout", [rect((110, -20), (200, 36), TOP_LEFT),
                               {"type": "ShowFpsToggle", "readout": C + "FpsReadout/Text",
                                "toggle": PAUSE + "FpsToggle:Toggle"}], [
        node("Text", [full(), text("", CAPTION, [0.85, 1, 0.85, 1], "middleLeft"),
                      {"type": "FpsGui", "Text": C + "FpsReadout/Text:Text"}], active=False),
    ])


def minimap_frame():
    """The minimap's screen rect (top-right corner): the map camera draws into it. Its first
    child is the marker the view copies for each icon; the player is the centre mark."""
    edge = [1, 1, 1, 0.85]
    return node("MiniMapFrame", [rect(anchor=(0.79, 0.36), anchor_max=(0.985, 0.72), size=(0, 0))], [
        node("Marker", [rect(size=(26, 26)), image(WHITE, raycastTarget=False)], active=False),
        node("Player", [rect(size=(22, 30)), image(WHITE, raycastTarget=False)], [
            node("Nose", [rect((0, 20), (12, 12)), image(ACCENT, raycastTarget=False)]),
        ]),
        node("EdgeTop", [rect(anchor=(0, 1), anchor_max=(1, 1), size=(0, 6)), image(edge, raycastTarget=False)]),
        node("EdgeBottom", [rect(anchor=(0, 0), anchor_max=(1, 0), size=(0, 6)), image(edge, raycastTarget=False)]),
        node("EdgeLeft", [rect(anchor=(0, 0), anchor_max=(0, 1), size=(6, 0)), image(edge, raycastTarget=False)]),
        node("EdgeRight", [rect(anchor=(1, 0), anchor_max=(1, 1), size=(6, 0)), image(edge, raycastTarget=False)]),
    ], active=False)


# ---- panels ----

def pause_panel():
    def toggle(name, label, x, op):
        return node(name, [rect((x, 110), (420, 80)), image(CONTROL),
                           {"type": "Toggle", "isOn": True, "onGraphic": PAUSE + name + "/On", "onPress": [gm(op)]}], [
            node("Label", [rect((-40, 0), (300, 80)), text(label, BODY, align="middleLeft")]),
            node("On", [rect((-50, 0), (60, 60), RIGHT), image(LIT)]),
        ])

    def scheme(name, label, x, value, marker):
        return button(name, label, (x, -65), (220, 100), BLUE, on_click=[gm("Controls", value)], children=[
            node(marker, [rect((0, -14), (220, 12), BOTTOM), image(ACCENT)], active=False),
        ])

    # The pause and result panels show banners at the top-left, the bottom-left and a
    # medium rectangle at the bottom-right: controls keep to the middle and the left,
    # and nothing reaches the lower right, which the rectangle covers at 16:9 and 4:3.
    # Rows low enough to meet it end 230 right of the centre (the rectangle's edge at
    # 4:3) and start 530 left of it (inside a portrait window's 1080 units).
    return panel("level_pause", SCRIM, [
        caption("Title", "PAUSED", (0, -190), (700, 120), TITLE, ACCENT, TOP),
        node("FpsToggle", [rect((0, 210), (420, 80)), image(CONTROL),
                           {"type": "Toggle", "isOn": False, "onGraphic": PAUSE + "FpsToggle/On",
                            "onValueChanged": [call(C + "FpsReadout", "Changed", component="ShowFpsToggle")]}], [
            node("Label", [rect((-40, 0), (300, 80)), text("SHOW FPS", BODY, align="middleLeft")]),
            node("On", [rect((-50, 0), (60, 60), RIGHT), image(LIT)], active=False),
        ]),
        toggle("SoundToggle", "SOUND", -230, "soundsMixer"),
        toggle("MusicToggle", "MUSIC", 230, "musicMixer"),
        caption("SteeringTitle", "STEERING", (0, 20), (600, 60), HEADING, bold=False),
        scheme("ButtonsScheme", "BUTTONS", -230, 0, "buttonOptions"),
        scheme("SteeringScheme", "WHEEL", 0, 1, "steeringOptions"),
        scheme("TiltScheme", "TILT", 230, 2, "tiltOptions"),
        button("Resume", "RESUME", (-425, -210), (210, 110), GOOD, on_click=command("Resume")),
        button("Retry", "RETRY", (-195, -210), (210, 110), BLUE, on_click=command("retry")),
        button("Home", "HOME", (35, -210), (210, 110), BAD, on_click=command("home")),
    ])


def complete_panel():
    def row(name, label, y, counter, room=240):
        # Label on the left, the amount right-aligned against the coin at the row's end.
        # room: the amount's width, up to the end of a short label, so a large balance
        # shrinks less.
        return node(name, [rect((-100, y), (660, 80)), image(ROW)], [
            # Wide enough for "CONDITION BONUS" on one line; the amount is right-aligned.
            node("Label", [rect((230, 0), (440, 80), LEFT), text(label, BODY, align="middleLeft")]),
            node(counter, [rect((-62 - room // 2, 0), (room, 80), RIGHT),
                           amount(text("0", HEADING, ACCENT, "middleRight", bold=True))]),
            coin_icon("Coin", (-30, 0), 44, RIGHT),
        ])

    return panel("level_complete", SCRIM, [
        caption("OnCompleteModeText", "LEVEL COMPLETE", (0, -190), (1000, 120), TITLE, ACCENT, TOP),
        caption("missionCompleteHeaderText", "MISSION COMPLETED", (0, -290), (1000, 70), HEADING, anchor=TOP, bold=False),
        row("LevelRow", "LEVEL REWARD", 150, "LevelCompleteCoinText"),
        row("DamageRow", "CONDITION BONUS", 60, "DamageCoinText"),
        row("TotalRow", "RUN TOTAL", -30, "TotalCurrentCoins", 320),
        row("BalanceRow", "BALANCE", -120, "TotalMainCoinText", 360),
        button("Next", "NEXT", (35, -250), (210, 110), GOOD, on_click=command("next")),
        button("Home", "HOME", (-425, -250), (210, 110), BAD, on_click=command("home")),
        button("Retry", "RETRY", (-195, -250), (210, 110), BLUE, on_click=command("retry")),
        # The double-reward video; the ad manager pays Reward2 since the run is complete.
        button("adButton", "x2 VIDEO", (-240, -380), (420, 110), ACCENT, on_click=command("skip")),
    ], extra=[{"type": "PanelPop", "enabled": False}])


def fail_panel():
    return panel("level_fail", SCRIM, [
        caption("Title", "MISSION FAILED", (0, -180), (1200, 140), TITLE, WARN, TOP),
        button("Retry", "RETRY", (-425, -100), (210, 110), BLUE, on_click=command("retry")),
        button("Home", "HOME", (-195, -100), (210, 110), BAD, on_click=command("home")),
        # Wider than its neighbours: "SKIP LEVEL" holds one line at body size.
        button("Skip", "SKIP LEVEL", (75, -100), (290, 110), ACCENT, on_click=command("skip")),
    ])


def rate_panel():
    return panel("rateUsPanel", [0, 0, 0, 0.7], [
        caption("Question", "ENJOYING RIDGEBACK? RATE US!", (0, 120), (1300, 100), HEADING),
        button("RateButton", "RATE", (-200, -80), (300, 120), GOOD, on_click=command("rate")),
        button("CloseButton", "LATER", (200, -80), (300, 120), CONTROL, on_click=[show(C + "rateUsPanel", False)]),
    ])


def reward_panel():
    # Child 1 is the no-video notice the ad manager shows; its OK closes both.
    R = C + "RewadPanel"
    return panel("RewadPanel", [0, 0, 0, 0.8], [
        caption("Fetching", "LOADING VIDEO...", (0, 60), (1000, 100), HEADING, bold=False),
        node("NoVideo", [rect((0, -80), (900, 200)), image([0.12, 0.12, 0.14, 0.95]), {"type": "PanelSwitch"}], [
            caption("Notice", "NO VIDEO AVAILABLE", (0, 40), (800, 80), BODY, [1, 0.8, 0.4, 1], bold=False),
            button("Close", "OK", (0, -50), (200, 80), CONTROL,
                   on_click=[show(R + "/NoVideo", False), show(R, False)]),
        ], active=False),
    ])


def loading_panel():
    return panel("loading_screen", [0.05, 0.05, 0.06, 1], [
        caption("Loading", "LOADING...", (0, 0), (800, 120), TITLE),
    ])


def canvas():
    return node("Canvas", [{"type": "Canvas"}], [
        hud(),
        minimap_frame(),
        caption("GameOver_Text", "", (0, 140), (1600, 160), TITLE, ACCENT, active=False),
        pause_panel(),
        complete_panel(),
        fail_panel(),
        rate_panel(),
        reward_panel(),
        loading_panel(),
        fps_readout(),
    ])


# ---- controller and world ----

def game_manager(levels, vehicles):
    return {
        "type": "GameManager",
        "isMobile": False,
        "HUD": C + "HUD",
        "level_pause": C + "level_pause",
        "level_complete": C + "level_complete",
        "level_fail": C + "level_fail",
        "loading_screen": C + "loading_screen",
        "RewadPanel": C + "RewadPanel",
        "Damage": HUD + "HealthBar/Health:Image",
        "GameOver_Text": C + "GameOver_Text:Text",
        "OnCompleteModeText": COMPLETE + "OnCompleteModeText:Text",
        "Levels": levels,
        "Vehicles": vehicles,
        "gears": [HUD + "GearButton/Forward", HUD + "GearButton/Reverse"],
        "Camera": "/CameraRig",
        "_floor_textures": ["textures/ground/dirt.png", "textures/ground/grass.png", "textures/ground/gravel.png"],
        "_floor_material": "materials/levels/ground.json",
        # Ambient sky, equator, ground; the sun.
        "dayColors": [[0.55, 0.65, 0.8, 1], [0.42, 0.42, 0.4, 1], [0.2, 0.18, 0.15, 1], [1, 0.95, 0.85, 1]],
        "nightColors": [[0.05, 0.06, 0.12, 1], [0.04, 0.04, 0.07, 1], [0.02, 0.02, 0.03, 1], [0.3, 0.34, 0.52, 1]],
        "directional_light": "/Sun:Light",
        "missionCompleteHeaderText": COMPLETE + "missionCompleteHeaderText:Text",
        "LevelCompleteCoinText": COMPLETE + "LevelRow/LevelCompleteCoinText:Text",
        "TotalMainCoinText": COMPLETE + "BalanceRow/TotalMainCoinText:Text",
        "TotalCurrentCoins": COMPLETE + "TotalRow/TotalCurrentCoins:Text",
        "DamageCoinText": COMPLETE + "DamageRow/DamageCoinText:Text",
        "adButton": COMPLETE + "adButton",
        "rateUsPanel": C + "rateUsPanel",
        "steeringWheel": HUD + "steeringWheelContol/Wheel:SteeringWheel",
        "ButtonsControl": HUD + "ButtonsControl",
        "steeringWheelContol": HUD + "steeringWheelContol",
        "tiltControl": HUD + "tiltControl",
        "buttonOptions": PAUSE + "ButtonsScheme/buttonOptions",
        "steeringOptions": PAUSE + "SteeringScheme/steeringOptions",
        "tiltOptions": PAUSE + "TiltScheme/tiltOptions",
        "audioMixer": "audio/mixer.json",
        "soundToggle": PAUSE + "SoundToggle:Toggle",
        "musicToggle": PAUSE + "MusicToggle:Toggle",
        "levelNO": HUD + "levelNO:Text",
        "levelTitle": HUD + "levelTitle:Text",
        "arrow": "templates/arena/arrow.json",
        "_floor_material2": "materials/arena/ground.json",
        "mode2Environment": "/mode2Environment",
        "mode2Checkpoint": "/CheckPoint",
        "timerForMode2": HUD + "timerForMode2",
        "timerForMode2Text": HUD + "timerForMode2/timerForMode2Text:Text",
        "AICars": ["/AICars/AICar%d" % i for i in range(6)],
        "MiniMap": "/MiniMap",
        "minimapView": "/MiniMap:MinimapView",
        "cashClip": "audio/coin.wav",
        "rateUrl": "https://store.ridgeback.example/app/ridgeback",
    }


# Night vision on every camera view, off until the HUD toggle turns it on (night levels).
NIGHT_VISION = {"type": "UBNightVisionsPE", "Shader": "shaders/nightvision.json", "enabled": False}
NIGHT_VISION_VIEWS = ["/CameraRig/View:UBNightVisionsPE", "/ChaseCamera/View:UBNightVisionsPE",
                      "/BonnetCamera:UBNightVisionsPE"]


def camera_view():
    return node("View", [{"type": "Camera", "fieldOfView": 60, "farClip": 600}, {"type": "AudioListener"},
                         {"type": "CameraShake", "shakeAmount": 0.3}, dict(NIGHT_VISION)])


# ---- checkpoint mode ----

# Traffic: which template each of the six drives, its road and where on it it starts.
# Cars 0 and 5 come first (easy), on different roads.
TRAFFIC = [(2, "OuterLoop", 0), (5, "OuterLoop", 14), (8, "InnerLoop", 18), (11, "OuterLoop", 28),
           (14, "InnerLoop", 30), (7, "InnerLoop", 6)]


def traffic(vehicles):
    loops = {"OuterLoop": outer_loop(), "InnerLoop": inner_loop()}
    cars = []
    for i, (v, road, at) in enumerate(TRAFFIC):
        pts = loops[road]
        (x, z), (nx, nz) = pts[at], pts[(at + 1) % len(pts)]
        yaw = round(math.degrees(math.atan2(nx - x, nz - z)), 3)
        cars.append(node("AICar%d" % i, [
            {"type": "CarAIDriver", "mode": 1, "route": "/mode2Environment/Roads/" + road, "cruiseSpeed": 11,
             "cornerSpeed": 6, "lookAhead": 8, "reachRadius": 5, "safeGap": 9},
            {"type": "MinimapIcon", "color": [0.95, 0.25, 0.2, 1], "size": 24, "enabled": False},
        ], active=False, template=vehicles[v], position=[round(x, 3), 1.5, round(z, 3)], rotation=[0, yaw, 0]))
    return node("AICars", children=cars)


def checkpoint():
    """The checkpoint: a tall light beam (child 0) and the marker (child 1) that Mode2
    scales with distance; its trigger reaches from above the beacon down into the ground
    so it is picked up wherever it hovers."""
    beam = node("Beam", [{"type": "MeshRenderer", "mesh": "meshes/cylinder.json",
                          "material": "materials/arena/beacon_beam.json", "castShadows": False,
                          "receiveShadows": False}], scale=[1.6, 120, 1.6])
    marker = node("Marker", [{"type": "MeshRenderer", "mesh": "meshes/arena/beacon.json",
                              "material": "materials/arena/beacon.json", "castShadows": False,
                              "receiveShadows": False}], scale=0.1)
    return node("CheckPoint", [
        {"type": "Mode2", "miles": HUD + "timerForMode2/miles:Text"},
        {"type": "BoxCollider", "isTrigger": True, "size": [10, 60, 10], "center": [0, -20, 0]},
        {"type": "MinimapIcon", "color": [1, 0.85, 0.1, 1], "size": 34, "clampToEdge": True},
    ], [beam, marker], active=False, position=[0, 0, -40], rotation=[0, 180, 0])


def minimap():
    return node("MiniMap", [
        {"type": "Camera", "orthographic": True, "orthographicSize": 90, "depth": 10, "clearFlags": "color",
         "backgroundColor": [0.16, 0.2, 0.14, 1], "nearClip": 1, "farClip": 400},
        {"type": "MinimapView", "frame": C + "MiniMapFrame", "height": 100, "viewSize": 90},
    ], active=False)


def scene(levels, vehicles):
    return {
        "name": "Gameplay",
        "nodes": [
            node("Environment", [{"type": "Environment", "skybox": "materials/gameplay/sky.json", "fog": True,
                                  "fogColor": [0.62, 0.68, 0.75, 1], "fogStart": 60, "fogEnd": 220}]),
            node("Sun", [{"type": "Light", "color": [1, 0.95, 0.85, 1], "intensity": 1.1, "shadows": True}],
                 rotation=[50, -30, 0]),
            node("GameManager", [game_manager(levels, vehicles),
                                 {"type": "AudioSource", "mixer": "audio/mixer.json", "output": "sounds",
                                  "clip": "audio/coin.wav"}]),
            node("Music", [{"type": "AudioSource", "mixer": "audio/mixer.json", "output": "musics",
                            "clip": "audio/music.wav", "loop": True, "playOnAwake": True, "volume": 0.6}]),
            # Cycled by the CAM button: the follow rig, the chase camera, the bonnet view.
            node("CamSelecter", [{"type": "CamSelecter", "camList": ["/CameraRig", "/ChaseCamera", "/BonnetCamera"]}]),
            node("CameraRig", [{"type": "FollowCameraRig", "distance": 7, "height": 2.8, "lookHeight": 1,
                                "lookAhead": 2, "followRate": 5, "turnRate": 3}], [camera_view()]),
            node("ChaseCamera", [{"type": "CameraFollow", "distance": 6.5, "height": 2.6, "targetUpOffset": 1,
                                  "targetForwardOffset": 2, "angleFollowStrength": 0.2, "targetForward": [0, 0, 1]}],
                 [camera_view()], active=False),
            node("mode2Environment", active=False, template="templates/arena/arena.json"),
            checkpoint(),
            traffic(vehicles),
            minimap(),
            node("BonnetCamera", [{"type": "BonnetCam"},
                                  {"type": "Camera", "fieldOfView": 70, "nearClip": 0.1, "farClip": 600},
                                  {"type": "AudioListener"}, dict(NIGHT_VISION)], active=False),
            canvas(),
        ],
    }


def main():
    write_scene(lambda a: add_ui_sounds(scene(templates("levels"), templates("vehicles")), UI_POPUPS),
                os.path.join(CONTENT, "scenes", "gameplay.json"))


if __name__ == "__main__":
    main()
