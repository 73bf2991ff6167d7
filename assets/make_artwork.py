#!/usr/bin/python3
"""Draws the program's artwork and writes it in the formats the windows use.

Run with Debian's python3 and python3-pil:  /usr/bin/python3 assets/make_artwork.py
Writes, next to this script:
  background.jpg   1152 x 864 progressive JPEG, the main window's background
  main.ico         32 x 32, 256 colours: the main window's icon
  folder.ico       32 x 32, 256 colours: the folder options window's icon
  program.ico      16 to 256 pixels, full colour: the Windows program file's icon
  NAME@2x.png      main, folder and folderopt drawn at 64 x 64 on no ground, for screens of
                   twice the density
  folderopt.bmp    32 x 32, 256 colours, Windows bitmap: the "Folder options" button picture
  icons/NNxNN.png  the main icon drawn again at larger sizes, for desktop menus
"""
import math
import os
import random
import struct

from PIL import Image, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
SUPER = 8  # draw large, then scale down: smooth edges at any size


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def background():
    w, h = 1152, 864
    top_left, bottom_right = (14, 32, 58), (28, 78, 96)
    img = Image.new("RGB", (w, h))
    px = img.load()
    for y in range(h):
        for x in range(w):
            t = (x / w * 0.55 + y / h * 0.45)
            px[x, y] = lerp(top_left, bottom_right, t)

    # Soft circles of light, blurred so they stay calm behind the controls.
    glow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(glow)
    rng = random.Random(1152864)
    for _ in range(38):
        r = rng.randint(18, 90)
        cx, cy = rng.randint(0, w), rng.randint(0, h)
        colour = rng.choice([(120, 200, 220), (255, 214, 102), (160, 140, 230)])
        d.ellipse((cx - r, cy - r, cx + r, cy + r), fill=colour + (rng.randint(14, 34),))
    glow = glow.filter(ImageFilter.GaussianBlur(14))
    img = Image.alpha_composite(img.convert("RGBA"), glow)

    # A faint grid of tag brackets, like source text seen from afar.
    marks = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(marks)
    for row, y in enumerate(range(30, h, 64)):
        for x in range(20 + (row % 2) * 40, w, 80):
            c = (255, 255, 255, 16)
            d.line([(x + 10, y), (x, y + 8), (x + 10, y + 16)], fill=c, width=2)
            d.line([(x + 22, y), (x + 32, y + 8), (x + 22, y + 16)], fill=c, width=2)
    img = Image.alpha_composite(img, marks)

    # A gentle shadow behind where the text box sits, so it reads as lifted.
    shadow = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(shadow).rounded_rectangle((150, 104, 700, 534), 12, fill=(0, 0, 0, 110))
    shadow = shadow.filter(ImageFilter.GaussianBlur(10))
    img = Image.alpha_composite(img, shadow).convert("RGB")
    img.save(os.path.join(HERE, "background.jpg"), "JPEG", quality=88, progressive=True,
             optimize=True)


def rounded_tile(size, fill, outline):
    s = size * SUPER
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    m = s * 0.06
    d.rounded_rectangle((m, m, s - m, s - m), radius=s * 0.2, fill=fill, outline=outline,
                        width=max(1, int(s * 0.04)))
    return img, d, s


def main_icon(size):
    """Yellow code brackets on black: the text box the program is about."""
    img, d, s = rounded_tile(size, (12, 12, 16, 255), (255, 214, 0, 255))
    lw = int(s * 0.09)
    yellow = (255, 236, 0, 255)
    d.line([(s * 0.36, s * 0.30), (s * 0.20, s * 0.50), (s * 0.36, s * 0.70)], fill=yellow,
           width=lw, joint="curve")
    d.line([(s * 0.64, s * 0.30), (s * 0.80, s * 0.50), (s * 0.64, s * 0.70)], fill=yellow,
           width=lw, joint="curve")
    d.line([(s * 0.56, s * 0.24), (s * 0.44, s * 0.76)], fill=(120, 220, 255, 255),
           width=int(lw * 0.8))
    return img.resize((size, size), Image.LANCZOS)


def folder_shape(d, s, x0, y0, x1, y1):
    tab_w = (x1 - x0) * 0.42
    back = (222, 150, 30, 255)
    front = (255, 196, 64, 255)
    edge = (120, 72, 10, 255)
    lw = max(1, int(s * 0.03))
    d.rounded_rectangle((x0, y0, x0 + tab_w, y0 + (y1 - y0) * 0.3), radius=s * 0.04, fill=back,
                        outline=edge, width=lw)
    d.rounded_rectangle((x0, y0 + (y1 - y0) * 0.16, x1, y1), radius=s * 0.05, fill=back,
                        outline=edge, width=lw)
    d.rounded_rectangle((x0, y0 + (y1 - y0) * 0.32, x1, y1), radius=s * 0.05, fill=front,
                        outline=edge, width=lw)


def gear(d, s, cx, cy, r):
    teeth = 8
    pts = []
    for i in range(teeth * 2):
        a = math.pi * i / teeth
        rr = r if i % 2 == 0 else r * 0.74
        for k in (-0.22, 0.22):
            pts.append((cx + rr * math.cos(a + k * math.pi / teeth),
                        cy + rr * math.sin(a + k * math.pi / teeth)))
    d.polygon(pts, fill=(70, 80, 96, 255), outline=(30, 34, 44, 255))
    hole = r * 0.32
    d.ellipse((cx - hole, cy - hole, cx + hole, cy + hole), fill=(235, 240, 245, 255))


def folder_icon(size):
    """A folder with a gear: the window that looks after the storage folder."""
    s = size * SUPER
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    folder_shape(d, s, s * 0.06, s * 0.12, s * 0.86, s * 0.82)
    gear(d, s, s * 0.70, s * 0.70, s * 0.26)
    return img.resize((size, size), Image.LANCZOS)


def folderopt_picture(size):
    """A folder with a small page in it, on the button's own grey."""
    s = size * SUPER
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rectangle((s * 0.30, s * 0.10, s * 0.74, s * 0.60), fill=(255, 255, 255, 255),
                outline=(90, 90, 90, 255), width=max(1, int(s * 0.03)))
    for i in range(4):
        y = s * (0.20 + i * 0.09)
        d.line([(s * 0.36, y), (s * 0.68, y)], fill=(40, 110, 200, 255), width=int(s * 0.03))
    folder_shape(d, s, s * 0.08, s * 0.30, s * 0.92, s * 0.90)
    return img.resize((size, size), Image.LANCZOS)


def to_256_colours(img):
    """Palette of at most 255 colours; index 255 is kept for transparent pixels."""
    rgb = Image.new("RGB", img.size, (0, 0, 0))
    rgb.paste(img, mask=img.split()[3])
    pal = rgb.quantize(colors=255, method=Image.MEDIANCUT, dither=Image.NONE)
    palette = pal.getpalette()[: 255 * 3]
    palette += [0] * (255 * 3 - len(palette)) + [0, 0, 0]
    indices = list(pal.getdata())
    alpha = list(img.split()[3].getdata())
    indices = [255 if a < 128 else i for i, a in zip(indices, alpha)]
    return indices, palette, [a < 128 for a in alpha]


def write_ico(img, path):
    """A Windows icon with one 32 x 32 image of 8 bits a pixel and its transparency mask."""
    w, h = img.size
    indices, palette, transparent = to_256_colours(img)
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 8, 0, 0, 0, 0, 256, 0)
    colours = b"".join(struct.pack("BBBB", palette[i * 3 + 2], palette[i * 3 + 1],
                                   palette[i * 3], 0) for i in range(256))
    rows = b""
    for y in range(h - 1, -1, -1):
        rows += bytes(indices[y * w:(y + 1) * w])
    mask_row_bytes = ((w + 31) // 32) * 4
    mask = b""
    for y in range(h - 1, -1, -1):
        row = bytearray(mask_row_bytes)
        for x in range(w):
            if transparent[y * w + x]:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(row)
    image = header + colours + rows + mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", w, h, 0, 0, 1, 8, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(icondir + entry + image)


def write_bmp(img, path):
    """An 8-bit Windows bitmap on the grey of a push button."""
    flat = Image.new("RGB", img.size, (239, 239, 239))
    flat.paste(img, mask=img.split()[3])
    flat.quantize(colors=256, method=Image.MEDIANCUT, dither=Image.NONE).save(path, "BMP")


def write_picture_2x(img, path):
    """A picture drawn at twice the size for screens of twice the density, on no ground: the
    button's face shows through."""
    img.save(path, "PNG")


def write_program_ico(path):
    """The program file's icon on Windows: the main icon drawn at each size Windows asks
    for (16 to 256 pixels), in full colour, each size stored as PNG."""
    sizes = (16, 24, 32, 48, 64, 256)
    images = [main_icon(size) for size in sizes]
    images[-1].save(path, format="ICO", sizes=[(s, s) for s in sizes],
                    append_images=images[:-1])


def main():
    background()
    write_ico(main_icon(32), os.path.join(HERE, "main.ico"))
    write_ico(folder_icon(32), os.path.join(HERE, "folder.ico"))
    write_program_ico(os.path.join(HERE, "program.ico"))
    write_picture_2x(main_icon(64), os.path.join(HERE, "main@2x.png"))
    write_picture_2x(folder_icon(64), os.path.join(HERE, "folder@2x.png"))
    write_picture_2x(folderopt_picture(64), os.path.join(HERE, "folderopt@2x.png"))
    write_bmp(folderopt_picture(32), os.path.join(HERE, "folderopt.bmp"))
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    for size in (32, 48, 64, 128, 256):
        main_icon(size).save(os.path.join(HERE, "icons", f"{size}x{size}.png"))


if __name__ == "__main__":
    main()
