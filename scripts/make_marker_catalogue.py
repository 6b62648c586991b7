#!/usr/bin/env python3
"""Writes the marker colour catalogue and its colour groups (resources/FerloColors.xml and
resources/FerloColorGroups_Pro.xml): twelve families of marker colours, each shown under both tabs
in the same order, "Illustration" with every colour of a family (at most 36) and "Design" with
every other one (at most 24). Group names differ between the tabs, so that a colour's group names
its tab. Each colour lists up to five complementary colours: the colours of the opposite family
nearest in lightness. Run it again after changing the tables; the output is deterministic."""

import colorsys
import os
import sys
from xml.sax.saxutils import quoteattr

# (number prefix, family name, hue in degrees or None for neutrals, saturation steps, Design tab name)
FAMILIES = [
    ("R", "Red", 0, (0.85, 0.45), "Red Tones"),
    ("O", "Orange", 28, (0.9, 0.5), "Orange Tones"),
    ("Y", "Yellow", 52, (0.9, 0.5), "Yellow Tones"),
    ("YG", "Yellow Green", 85, (0.7, 0.4), "Lime Tones"),
    ("G", "Green", 130, (0.7, 0.35), "Green Tones"),
    ("BG", "Blue Green", 175, (0.7, 0.35), "Teal Tones"),
    ("B", "Blue", 212, (0.8, 0.4), "Blue Tones"),
    ("BV", "Blue Violet", 245, (0.65, 0.35), "Indigo Tones"),
    ("V", "Violet", 280, (0.6, 0.3), "Violet Tones"),
    ("RV", "Red Violet", 325, (0.7, 0.4), "Magenta Tones"),
    ("E", "Earth", 30, (0.35, 0.18), "Earth Tones"),
    ("N", "Grey", None, (0.0,), "Grey Tones"),
]
ILLUSTRATION_NAMES = ["Reds", "Oranges", "Yellows", "Yellow Greens", "Greens", "Blue Greens", "Blues",
                      "Blue Violets", "Violets", "Red Violets", "Earths", "Greys"]
LIGHTNESS = [0.18, 0.26, 0.34, 0.42, 0.5, 0.58, 0.66, 0.74, 0.82, 0.9]
TONE = ["Shadow", "Deep", "Dark", "Rich", "Strong", "True", "Bright", "Soft", "Light", "Pale"]


def rgb(hue, saturation, lightness):
    r, g, b = colorsys.hls_to_rgb((hue or 0) / 360.0, lightness, saturation)
    return tuple(int(round(c * 255)) for c in (r, g, b))


def build():
    families = []
    for index, (prefix, name, hue, saturations, _) in enumerate(FAMILIES):
        colours = []
        for s_index, saturation in enumerate(saturations):
            for l_index, lightness in enumerate(LIGHTNESS):
                number = "%s%d%d" % (prefix, s_index, l_index)
                muted = " Dusty" if s_index else ""
                label = "%s%s %s" % (TONE[l_index], muted, name)
                if hue is None:
                    label = "%s %s" % (TONE[l_index], name)
                colours.append({"number": number, "name": label, "rgb": rgb(hue, saturation, lightness),
                                "lightness": lightness})
        families.append(colours)
    chromatic = len(FAMILIES) - 2
    for index, colours in enumerate(families):
        if index < chromatic:
            opposite = families[(index + chromatic // 2) % chromatic]
        else:
            opposite = families[len(FAMILIES) - 1 - (index - chromatic)]  # earths against greys
        for colour in colours:
            nearest = sorted(opposite, key=lambda c: (abs(c["lightness"] - colour["lightness"]), c["number"]))
            colour["complementary"] = [c["number"] for c in nearest[:5]]
    return families


def write(folder):
    families = build()
    with open(os.path.join(folder, "FerloColors.xml"), "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write("<!-- Made by scripts/make_marker_catalogue.py; edit the script, not this file. -->\n")
        out.write("<FerloColors>\n")
        for colours in families:
            for c in colours:
                r, g, b = c["rgb"]
                out.write("  <Color Number=%s Name=%s R=\"%d\" G=\"%d\" B=\"%d\">" %
                          (quoteattr(c["number"]), quoteattr(c["name"]), r, g, b))
                out.write("".join("<Complementary>%s</Complementary>" % n for n in c["complementary"]))
                out.write("</Color>\n")
        out.write("</FerloColors>\n")
    with open(os.path.join(folder, "FerloColorGroups_Pro.xml"), "w", encoding="utf-8") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write("<!-- Made by scripts/make_marker_catalogue.py; edit the script, not this file. -->\n")
        out.write("<FerloColorGroups>\n")
        for category in ("Illustration", "Design"):
            for index, colours in enumerate(families):
                name = ILLUSTRATION_NAMES[index] if category == "Illustration" else FAMILIES[index][4]
                shown = colours if category == "Illustration" else colours[::2]
                assert len(shown) <= (36 if category == "Illustration" else 24)
                r, g, b = colours[5]["rgb"]  # the true tone of the family
                out.write("  <ColorGroup Name=%s Category=\"%s\" R=\"%d\" G=\"%d\" B=\"%d\">\n" %
                          (quoteattr(name), category, r, g, b))
                for c in shown:
                    out.write("    <Color>%s</Color>\n" % c["number"])
                out.write("  </ColorGroup>\n")
        out.write("</FerloColorGroups>\n")


if __name__ == "__main__":
    write(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources"))
