"""Interface sounds for a generated scene: a click on every button and toggle, a sound
when a popup opens and closes, and the scene's music. Everything plays through the
mixer's "sounds" and "musics" groups, so the settings toggles govern it.

    from scenegen.ui_sounds import add_ui_sounds
    add_ui_sounds(scene, popups={"setting_panel": "panel"}, music="audio/menu_music.wav")
"""
MIXER = "audio/mixer.json"
ROOT = "/UISounds"
CLIPS = {"Click": "audio/click.wav", "PanelOpen": "audio/panel_open.wav",
         "PanelClose": "audio/panel_close.wav", "Denied": "audio/denied.wav", "Purchase": "audio/purchase.wav"}


def _source(name, clip, volume=0.8):
    return {"name": name, "components": [{"type": "AudioSource", "mixer": MIXER, "output": "sounds",
                                          "clip": clip, "volume": volume}]}


def _click():
    return {"node": ROOT + "/Click", "component": "AudioSource", "op": "Play"}


def _walk(n, popups):
    for c in n.get("components", []):
        # Pedals and drags (press and release only) stay silent: they are held, not clicked.
        if c.get("type") == "Button" and c.get("onClick"):
            c["onClick"] = c["onClick"] + [_click()]
        elif c.get("type") == "Toggle":
            c["onPress"] = c.get("onPress", []) + [_click()]
    kind = popups.get(n["name"])
    if kind == "panel":
        n.setdefault("components", []).append({"type": "SoundOnActive", "shown": ROOT + "/PanelOpen:AudioSource",
                                               "hidden": ROOT + "/PanelClose:AudioSource"})
    elif kind == "denied":
        n.setdefault("components", []).append({"type": "SoundOnActive", "shown": ROOT + "/Denied:AudioSource"})
    for ch in n.get("children", []):
        _walk(ch, popups)


def add_ui_sounds(scene, popups, music=None):
    """popups: node name -> "panel" (open and close sounds) or "denied" (the
    not-enough-coins buzz when it opens). music: a looping clip for the "musics" group."""
    for n in scene["nodes"]:
        _walk(n, popups)
    sounds = {"name": ROOT[1:], "children": [_source(k, v) for k, v in CLIPS.items()]}
    scene["nodes"].append(sounds)
    if music:
        scene["nodes"].append({"name": "Music", "components": [{
            "type": "AudioSource", "mixer": MIXER, "output": "musics", "clip": music, "loop": True,
            "playOnAwake": True, "volume": 0.6}]})
    return scene
