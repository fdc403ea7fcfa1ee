#!/usr/bin/python3
"""Draws the web interface's pictures (simple shapes in the sizes the pages
and the style sheet expect, and the maker's name) into images/ beside this
program. Uses Debian's python3-pil and fonts-dejavu-core; run it again after
changing a picture and commit the result.
"""

import math
import os

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
# Debian's fonts-dejavu-core.
BOLD_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

BLUE = (0, 82, 164)
LIGHT = (214, 230, 247)
GREY = (170, 170, 170)
LIGHTGREY = (230, 230, 230)
GREEN = (60, 160, 60)
RED = (200, 50, 50)
YELLOW = (240, 190, 40)
WHITE = (255, 255, 255)
ORANGE = (230, 120, 20)


def mark_gif89a(path):
    # Pillow writes "GIF87a" when a picture needs no extension; every
    # picture of the interface says GIF89a (an 87a stream is valid 89a).
    with open(path, "r+b") as f:
        f.write(b"GIF89a")


def save(name, image, transparent=None):
    # transparent: the colour that lets the page's background show through.
    path = os.path.join(HERE, "images", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    picture = image.convert("P", palette=Image.ADAPTIVE, colors=64)
    options = {}
    if transparent is not None:
        palette = picture.getpalette()
        options["transparency"] = [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)].index(transparent)
    picture.save(path, "GIF", **options)
    mark_gif89a(path)


def canvas(w, h, background=WHITE):
    image = Image.new("RGB", (w, h), background)
    return image, ImageDraw.Draw(image)


def arrow(name, w, h, down, transparent=None):
    image, d = canvas(w, h)
    if down:
        d.polygon([(0, 0), (w - 1, 0), ((w - 1) // 2, h - 1)], fill=BLUE)
    else:
        d.polygon([(0, 0), (w - 1, (h - 1) // 2), (0, h - 1)], fill=BLUE)
    save(name, image, transparent)


def plus_minus(name, plus):
    image, d = canvas(9, 9)
    d.rectangle([0, 0, 8, 8], outline=GREY)
    d.line([2, 4, 6, 4], fill=BLUE)
    if plus:
        d.line([4, 2, 4, 6], fill=BLUE)
    save(name, image)


def disc(name, size, colour, mark=None):
    image, d = canvas(size, size)
    d.ellipse([0, 0, size - 1, size - 1], fill=colour)
    if mark == "tick":
        d.line([size * 0.25, size * 0.5, size * 0.45, size * 0.72, size * 0.78, size * 0.28],
               fill=WHITE, width=2)
    elif mark == "cross":
        d.line([size * 0.3, size * 0.3, size * 0.7, size * 0.7], fill=WHITE, width=2)
        d.line([size * 0.7, size * 0.3, size * 0.3, size * 0.7], fill=WHITE, width=2)
    elif mark == "bang":
        d.line([size / 2, size * 0.2, size / 2, size * 0.6], fill=WHITE, width=2)
        d.point([size / 2, size * 0.78], fill=WHITE)
    save(name, image)


def header(name, w, h, colour):
    image, d = canvas(w, h, LIGHT)
    d.ellipse([4, 4, w - 5, h - 5], fill=colour)
    d.rectangle([w // 3, h // 3, 2 * w // 3, 2 * h // 3], fill=WHITE)
    save(name, image)


def tile(name, colour, disabled=False):
    image, d = canvas(32, 32)
    fill = GREY if disabled else colour
    d.rounded_rectangle([2, 2, 29, 29], radius=5, fill=fill)
    d.rectangle([10, 10, 21, 21], fill=WHITE)
    save(name, image)


def strip(name, w, h, top, bottom):
    image, d = canvas(w, h)
    for y in range(h):
        t = y / max(h - 1, 1)
        d.line([0, y, w - 1, y], fill=tuple(int(a + (b - a) * t) for a, b in zip(top, bottom)))
    save(name, image)


def gauge(name, w, filled, left=False, right=False):
    image, d = canvas(w, 9, WHITE)
    d.rectangle([0, 1, w - 1, 7], fill=GREEN if filled else LIGHTGREY)
    d.line([0, 0, w - 1, 0], fill=GREY)
    d.line([0, 8, w - 1, 8], fill=GREY)
    if left:
        d.line([0, 0, 0, 8], fill=GREY)
    if right:
        d.line([w - 1, 0, w - 1, 8], fill=GREY)
    save(name, image)


def lettering(name, w, h, words, size, colour, background, transparent=False):
    # The pages hide the words of the links these pictures stand for, so the
    # picture itself has to say them.
    image, d = canvas(w, h, background)
    font = ImageFont.truetype(BOLD_FONT, size)
    left, top, right, bottom = d.textbbox((0, 0), words, font=font)
    d.text(((w - (right - left)) // 2 - left, (h - (bottom - top)) // 2 - top), words, font=font, fill=colour)
    save(name, image, background if transparent else None)


def indicator():
    frames = []
    for step in range(12):
        image, d = canvas(16, 16)
        for i in range(12):
            angle = 2 * math.pi * i / 12
            x, y = 8 + 5.5 * math.cos(angle), 8 + 5.5 * math.sin(angle)
            shade = 60 + ((i - step) % 12) * 15
            d.ellipse([x - 1.5, y - 1.5, x + 1.5, y + 1.5], fill=(shade, shade, shade))
        frames.append(image.convert("P", palette=Image.ADAPTIVE, colors=16))
    frames[0].save(os.path.join(HERE, "images", "indicator.gif"), "GIF", save_all=True,
                   append_images=frames[1:], duration=80, loop=0)
    mark_gif89a(os.path.join(HERE, "images", "indicator.gif"))


def button():
    image, d = canvas(91, 42)
    for y in range(21):
        d.line([0, y, 90, y], fill=(235 - y * 3, 240 - y * 2, 250))
        d.line([0, 21 + y, 90, 21 + y], fill=(220, 220, 220))
    d.rectangle([0, 0, 90, 20], outline=BLUE)
    d.rectangle([0, 21, 90, 41], outline=GREY)
    save("btn_bg.gif", image)


def login_art():
    image = Image.new("RGBA", (134, 189), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    d.ellipse([10, 20, 124, 134], fill=BLUE + (255,))
    d.ellipse([40, 50, 94, 104], fill=LIGHT + (255,))
    d.rectangle([30, 150, 104, 170], fill=ORANGE + (255,))
    path = os.path.join(HERE, "images", "header_login_bg.png")
    image.convert("P", palette=Image.ADAPTIVE, colors=16).save(path, "PNG", transparency=0)
    # Palette entry 0 is the transparent background: make sure it is.
    image = Image.open(path)
    assert image.mode == "P"


def main():
    # The group arrows lie on the coloured heading bar.
    arrow("arr_collapse.gif", 7, 6, True, WHITE)
    arrow("arr_expand.gif", 6, 7, False, WHITE)
    disc("att_small.gif", 14, YELLOW, "bang")
    button()
    plus_minus("collapse.gif", False)
    disc("error.gif", 16, RED, "cross")
    plus_minus("expand.gif", True)
    for name, w, h, colour in [("header_add_remove_components_bg.gif", 62, 55, GREEN),
                               ("header_install_upgrade_product_bg.gif", 66, 61, BLUE),
                               ("header_main_bg.gif", 72, 68, BLUE),
                               ("header_repair_products_bg.gif", 58, 60, ORANGE),
                               ("header_uninstall_patch_bg.gif", 67, 60, RED),
                               ("header_uninstall_product_bg.gif", 63, 62, RED),
                               ("header_update_components_bg.gif", 62, 62, GREEN)]:
        header(name, w, h, colour)
    for base, colour in [("add_remove_components", GREEN), ("install_upgrade_product", BLUE),
                         ("repair_product", ORANGE), ("uninstall_patch", RED),
                         ("uninstall_product", RED), ("update_components", GREEN)]:
        tile("icon_%s_bg.gif" % base, colour)
        tile("icon_%s_disabled_bg.gif" % base, colour, disabled=True)
    arrow("icon_arrow.gif", 13, 13, False)
    image, d = canvas(13, 13)
    d.polygon([(0, 0), (12, 6), (0, 12)], fill=GREY)
    save("icon_arrow_disabled_bg.gif", image)
    tile("icon_default_bg.gif", LIGHT)
    tile("icon_default_product.gif", BLUE)
    tile("icon_default_product_disabled.gif", BLUE, disabled=True)
    disc("icon_installed_bg.gif", 14, GREEN, "tick")
    disc("icon_not_installed_bg.gif", 14, GREY)
    disc("icon_partly_installed_bg.gif", 14, YELLOW)
    tile("icon_qalm.gif", ORANGE)
    tile("icon_qalm_disabled.gif", ORANGE, disabled=True)
    tile("icon_qals.gif", YELLOW)
    disc("icon_updates_available_bg.gif", 14, BLUE, "bang")
    indicator()
    disc("ok.gif", 16, GREEN, "tick")
    # The login page's name may lie on the end of its background strip.
    lettering("holvantis.gif", 90, 19, "Holvantis", 13, BLUE, WHITE, transparent=True)
    lettering("holvantis_logo.gif", 113, 35, "Holvantis", 18, WHITE, BLUE)
    strip("top_bg.gif", 5, 74, LIGHT, WHITE)
    strip("top_login_bg.gif", 5, 300, BLUE, LIGHT)
    gauge("gauge/begin-empty.gif", 4, False, left=True)
    gauge("gauge/begin-filled.gif", 4, True, left=True)
    gauge("gauge/empty.gif", 2, False)
    gauge("gauge/end-empty.gif", 3, False, right=True)
    gauge("gauge/end-filled.gif", 3, True, right=True)
    gauge("gauge/fill.gif", 2, True)
    login_art()


if __name__ == "__main__":
    main()
