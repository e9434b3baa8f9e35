#!/usr/bin/env python3
"""Writes looks/catalogue_data.cpp, the compiled-in palette catalogue.

The catalogue is edited here, not in the generated file. Each look and slot is a grid
of shade keys: one row per skin tone (fair, medium, dark) and, within a row, four hair
colours (blonde, brown, black, red) of three eye colours each (blue, green, brown) --
exactly the order of the profile type, so cell n of a grid serves profile type n.

Usage: tools/make_catalogue.py [output]   (default: looks/catalogue_data.cpp)
"""

import sys
from pathlib import Path

LOOKS = ("Daytime", "Glamour", "ClassicBerry")
SLOTS = ("Foundation", "EyeLid", "EyeCrease", "EyeLiner", "Mascara", "Cheeks",
         "LipLiner", "LipGloss", "Lipstick")

# ---- the shop ---------------------------------------------------------------------
# One web shop sells every product; a product page is addressed by its product number.
SHOP = "www.corallo-beauty.example/shop/item.jsp"

# Product lines: display prefix, shop category, first product number, and how many
# shades one product page of the line offers.
LINES = {
    "found":   ("Maison Veyra Silk Foundation", "foundation", 104100, 3),
    "primer":  ("Halden Rue Lid Primer", "eye-primer", 104200, 2),
    "satin":   ("Maison Veyra Satin Eye Shadow", "eye-shadow", 104300, 3),
    "mono":    ("Tavi & Lark Mono Shadow", "eye-shadow", 104400, 3),
    "smoke":   ("Nimbra Smoke Eye Palette", "eye-palettes", 104500, 1),
    "palette": ("Tavi & Lark Eye Palette", "eye-palettes", 104550, 1),
    "gel":     ("Nimbra Gel Liner", "eye-liner", 104600, 2),
    "kohl":    ("Halden Rue Soft Kohl Pencil", "eye-liner", 104650, 2),
    "mascara": ("Halden Rue Studio Mascara", "mascara", 104700, 2),
    "tint":    ("Tavi & Lark Cheek Tint", "cheeks", 104800, 3),
    "blush":   ("Nimbra Powder Blush", "cheeks", 104850, 3),
    "pencil":  ("Halden Rue Lip Pencil", "lip-liner", 104900, 4),
    "lacquer": ("Maison Veyra Lacquer Gloss", "lip-gloss", 105000, 4),
    "sheerg":  ("Tavi & Lark Sheer Gloss", "lip-gloss", 105050, 3),
    "velvet":  ("Maison Veyra Velvet Lipstick", "lipstick", 105100, 3),
    "matte":   ("Nimbra Matte Lipstick", "lipstick", 105200, 4),
    "sheerl":  ("Tavi & Lark Sheer Lipstick", "lipstick", 105300, 3),
}

# ---- shades -----------------------------------------------------------------------
# key: (colour name, colour value, product line[, shade in the product name when it is
# not the colour name]). A colour value "=key" is the colour of that other shade: the
# shop lists several products in one colour. Keys are unique over all slots, so one key
# used in two slots is one product serving both.
SHADES = {}


def shades(line, rows):
    for key, name, value, *label in rows:
        assert key not in SHADES, key
        SHADES[key] = (name, value, line, label[0] if label else name)


shades("found", [
    ("fF", "Fair Porcelain", "0xf2d6c2", "Porcelain"),
    ("fM", "Medium Beige", "0xcf9f7c", "Beige"),
    ("fD", "Deep Espresso", "0x6e4330", "Espresso"),
])
shades("primer", [
    ("pri", "", "0xe3c9b2", "Sheer Nude"),
    ("gpr", "", "0xdcc0a8", "Luminous Nude"),
])
shades("satin", [
    ("ivo", "Ivory", "0xf5ecdc"), ("van", "Vanilla", "0xf3e5d0"),
    ("cha", "Champagne", "0xeed9b6"),
])
shades("mono", [
    ("fwn", "Fawn", "0xb8957a"),
])
# Daytime's eye palettes: each holds light lid shades and deeper crease shades.
shades("palette", [
    ("pch", "Soft Peach", "0xf1c9a8", "Sunrise"), ("apr", "Apricot", "0xe8b08a", "Sunrise"),
    ("gbg", "Golden Beige", "0xd9b98c", "Sunrise"), ("hon", "Warm Honey", "0xc99a5e", "Sunrise"),
    ("cin", "Cinnamon", "0xa0613a", "Sunrise"), ("ter", "Terracotta", "0xa5593b", "Sunrise"),
    ("tof", "Toffee", "0xa97b52", "Sunrise"),
    ("shl", "Shell Pink", "0xf2d4cc", "Rose Quartz"), ("ros", "Dusty Rose", "0xd6a9a0", "Rose Quartz"),
    ("mvt", "Mauve Taupe", "0x9a7f84", "Rose Quartz"), ("hth", "Heather", "0x8e7a8e", "Rose Quartz"),
    ("plb", "Plum Brown", "0x6e4a4f", "Rose Quartz"),
    ("lin", "Soft Linen", "0xeadbc8", "Driftwood"), ("bon", "Bone", "0xe9dcc9", "Driftwood"),
    ("snd", "Sand", "0xdcc3a1", "Driftwood"), ("tau", "Light Taupe", "0xc3ad9a", "Driftwood"),
    ("tpe", "Taupe", "0x9c8574", "Driftwood"), ("stn", "Stone", "0xb2a594", "Driftwood"),
    ("msh", "Mushroom", "0xa59585", "Driftwood"), ("sgy", "Soft Grey", "0x8f8d8c", "Driftwood"),
    ("mnk", "Mink", "0x8d7566", "Driftwood"), ("sbr", "Soft Brown", "0x9a7a62", "Driftwood"),
    ("gld", "Antique Gold", "0xbf9b5a", "Cocoa Bean"), ("car", "Caramel", "0xb07a4a", "Cocoa Bean"),
    ("bro", "Soft Bronze", "0xa8744a", "Cocoa Bean"), ("cop", "Copper Glow", "0xb0693c", "Cocoa Bean"),
    ("moc", "Mocha", "0x8c6650", "Cocoa Bean"), ("wbr", "Warm Brown", "0x8a5a3c", "Cocoa Bean"),
    ("cht", "Chestnut", "0x7b4a32", "Cocoa Bean"), ("coc", "Cocoa", "0x6f4b3a", "Cocoa Bean"),
    ("olv", "Soft Olive", "0x7d7a55", "Cocoa Bean"), ("cof", "Coffee", "0x5e4334", "Cocoa Bean"),
    ("dch", "Dark Chocolate", "0x4a3126", "Cocoa Bean"),
])
shades("satin", [
    ("prl", "Pearl", "0xf4eee6"), ("chs", "Champagne Glow", "0xecd5ae"),
    ("ivs", "Ivory Satin", "0xf5ecdc"), ("rgd", "Rose Gold", "0xd9a38c"),
    ("gdl", "Gold Leaf", "0xd4ae5f"), ("brz", "Bronze", "0xa06a3c"),
    ("cpr", "Copper", "0xb5643a"), ("slv", "Silver Mist", "0xc9cbd0"),
    ("pnk", "Pink Pearl", "0xf0cfd0"), ("tsh", "Taupe Shimmer", "0xa89584"),
    ("moS", "Mocha Satin", "0x7f5a48"), ("bgd", "Burnished Gold", "0xb8893f"),
    ("lil", "Lilac Haze", "0xcdb5cf"), ("mau", "Soft Mauve", "0xc39aa6"),
])
shades("smoke", [
    ("chr", "Charcoal", "0x3a3a3c", "Midnight"), ("gph", "Graphite", "0x4b4b4f", "Midnight"),
    ("smg", "Smoky Grey", "0x6b6b70", "Midnight"), ("slt", "Slate", "0x5b6470", "Midnight"),
    ("esp", "Espresso", "0x3b2417", "Ember"), ("gdc", "Dark Chocolate", "=dch", "Ember"),
    ("gco", "Cocoa", "=coc", "Ember"), ("gmk", "Mink", "=mnk", "Midnight"), ("dpl", "Deep Plum", "0x4e2a44", "Orchid Night"),
    ("aub", "Aubergine", "0x3f2438", "Orchid Night"), ("mnv", "Midnight Navy", "0x25304d", "Deep Sea"),
    ("fst", "Forest", "0x2f4a3a", "Evergreen"), ("smo", "Smoky Olive", "0x5b5a3a", "Evergreen"),
    ("bgy", "Burgundy", "0x5e1f2d", "Orchid Night"), ("stp", "Smoky Taupe", "0x7a6a60", "Ember"),
    ("gun", "Gunmetal", "0x5d5e62", "Midnight"), ("tel", "Deep Teal", "0x1f4f55", "Deep Sea"),
    ("vio", "Violet Smoke", "0x5a4270", "Orchid Night"), ("sto", "Storm", "0x4f5561", "Deep Sea"),
    ("mah", "Mahogany", "=wbr", "Ember"), ("spl", "Smoky Plum", "0x5c3a4e", "Orchid Night"),
    ("irn", "Iron", "0x434343", "Midnight"), ("sbw", "Smoky Brown", "=cof", "Ember"),
    ("stb", "Steel Blue", "0x4a5f7a", "Deep Sea"), ("mos", "Moss", "0x556b3f", "Evergreen"),
    ("bcp", "Burnt Copper", "0x8a4528", "Ember"), ("cpl", "Charcoal Plum", "0x3d2d3a", "Orchid Night"),
])
# Classic Berry's crease shades, in the colours of the berry lipsticks they go with.
shades("palette", [
    ("plm", "Plum", "=b09", "Plum Noir"), ("win", "Wine", "=b14", "Plum Noir"),
    ("rsn", "Raisin", "=b23", "Plum Noir"), ("mrl", "Merlot", "=b07", "Plum Noir"),
    ("mlb", "Mulberry", "=b01", "Wild Berry"), ("mve", "Mauve", "=gc5", "Wild Berry"),
    ("fig", "Fig", "=b22", "Wild Berry"), ("rsw", "Rosewood", "=p08", "Wild Berry"),
])
shades("gel", [
    ("LJ", "Jet Black", "0x111111"), ("LE", "Espresso", "0x3b2417"),
])
shades("kohl", [
    ("kT", "Soft Taupe", "0x8b7765"), ("kW", "Warm Brown", "0x6b4a35"),
    ("kS", "Slate Grey", "0x5a5f66"), ("kP", "Deep Plum", "0x4e2a3f"),
    ("kZ", "Bronze", "0x7a5230"),
])
shades("mascara", [
    ("mB", "Blackest Black", "0x111111"), ("mR", "Brown Black", "0x3a2a22"),
])
shades("tint", [
    ("c01", "Peach", "=d05"), ("c02", "Baby Pink", "0xf2b5b9"),
    ("c03", "Rose", "=l02"), ("c04", "Apricot", "=apr"),
    ("c05", "Coral", "0xf08a76"), ("c06", "Warm Rose", "0xc9767a"),
    ("c11", "Mauve Pink", "0xc98b98"), ("c12", "Berry Stain", "0x9c4a5e"),
])
shades("blush", [
    ("c07", "Sun Bronze", "0xb0764f"), ("c08", "Terracotta", "=ter"),
    ("c09", "Rosewood", "=d08"), ("c10", "Tawny", "0xb06a4c"),
    ("gc1", "Rose Petal", "0xe39aa3"), ("gc2", "Berry", "0xa8435e"),
    ("gc3", "Deep Rose", "=p17"), ("gc4", "Plum Blush", "0x8e4560"),
    ("gc5", "Mauve", "0xb07a8a"), ("gc6", "Cranberry", "=b06"),
    ("gc7", "Rosewood", "=p08"), ("gc8", "Pink Coral", "0xe88a8a"),
    ("gc9", "Raspberry", "=b05"), ("gcx", "Bronze Glow", "0xb5794a"),
])
shades("pencil", [
    ("l01", "Pink Nude", "0xd49a9a"), ("l02", "Rose", "0xd0808a"),
    ("l03", "Soft Coral", "0xe08a78"), ("l04", "Toffee", "0xb07860"),
    ("l05", "Mauve", "0xb0808a"), ("l06", "Rosewood", "0xa05a64"),
    ("l07", "Spice", "0xa85a44"), ("l08", "Cocoa", "0x8a5548"),
    ("l09", "Nude", "0xc49a86"), ("l10", "Peach Nude", "0xd9a58c"),
    ("l11", "Brick", "0x93402f"), ("l12", "Cinnamon", "0xa05b3f"),
    ("l13", "Chocolate", "0x6a3b2e"), ("l14", "Berry", "0x8e3b52"),
    ("l15", "Caramel", "0xa46a48"),
    ("p01", "Mulberry", "0x7b2d43"), ("p02", "Wine", "0x722f37"),
    ("p03", "Plum", "0x6e2f52"), ("p04", "Raspberry", "0xb03a5b"),
    ("p05", "Cranberry", "0x9b2335"), ("p06", "Merlot", "0x6b1f2e"),
    ("p07", "Rose Berry", "0xa8506a"), ("p08", "Rosewood", "0x8e4a58"),
    ("p09", "True Red", "0xc8102e"), ("p10", "Cherry Red", "0xb5122a"),
    ("p11", "Garnet", "0x7c1f2c"), ("p12", "Claret", "0x6a1b30"),
    ("p13", "Raisin", "0x5a2d3a"), ("p14", "Berry Crush", "0x9c3355"),
    ("p15", "Brick Red", "0x9c2f24"), ("p16", "Black Cherry", "0x5a1a2b"),
    ("p17", "Deep Rose", "0xa4475c"),
])
shades("sheerg", [
    ("s01", "Crystal", "0xf3e9e6"), ("s02", "Pink Sheer", "0xf0b8c0"),
    ("s03", "Peach Sheer", "0xf2c0a4"), ("s04", "Nude Shine", "0xd8ae9c"),
    ("s05", "Rose Tint", "0xe0a0a8"), ("s06", "Coral Tint", "0xf0a08c"),
    ("s07", "Honey Glaze", "=hon"), ("s08", "Caramel Shine", "=car"),
    ("s09", "Berry Tint", "0xc07088"), ("s10", "Mauve Sheer", "=d07"),
    ("s11", "Apricot Glow", "0xeaa882"), ("s12", "Toffee", "=d06"),
    ("s13", "Cocoa Shine", "=d10"), ("s14", "Bronze Glaze", "=bro"),
])
shades("lacquer", [
    ("q1", "Sheer Berry", "0xb4566e"), ("q2", "Plum Shine", "0x8e4a6a"),
    ("q3", "Wine Glaze", "0x7a2e44"), ("q4", "Rose Shine", "0xc87a8c"),
    ("q5", "Cherry Glaze", "0x8a2438"), ("q6", "Mulberry", "0x9a4a66"),
    ("r01", "Clear Shine", "0xf2e6e8"), ("r02", "Pink Sparkle", "0xe89ab4"),
    ("r03", "Coral Glow", "=d04"), ("r04", "Red Lacquer", "=g01"),
    ("r05", "Fuchsia Flash", "=g03"), ("r06", "Gold Shimmer", "=gdl"),
    ("r07", "Rose Gold", "=rgd"), ("r08", "Cherry Shine", "=g07"),
    ("r09", "Bronze Shine", "=brz"), ("r10", "Ruby Gloss", "=g08"),
])
shades("sheerl", [
    ("d01", "Nude Beige", "0xc9957f"), ("d02", "Pink Nude", "0xd49a9a"),
    ("d03", "Rose Petal", "0xd0808a"), ("d04", "Soft Coral", "0xe08a78"),
    ("d05", "Peach", "0xe0a080"), ("d06", "Toffee", "0xb07860"),
    ("d07", "Mauve", "0xb0808a"), ("d08", "Rosewood", "0xa05a64"),
    ("d09", "Spice", "0xa85a44"), ("d10", "Cocoa", "0x8a5548"),
    ("b05", "Raspberry", "0xb03a5b"), ("b10", "Boysenberry", "0x7d2f55"),
    ("b16", "Damson", "0x5e2a4a"), ("b17", "Berry Crush", "0x9c3355"),
    ("b18", "Rose Berry", "0xa8506a"), ("b22", "Fig", "0x6d3a4c"),
    ("b24", "Sloe", "0x4e2742"), ("b27", "Plum Jam", "0x7a3358"),
    ("b29", "Loganberry", "0x8f3450"), ("b31", "Huckleberry", "0x6a3a6a"),
    ("g03", "Fuchsia", "0xc2185b"), ("g04", "Hot Pink", "0xe0407a"),
    ("g12", "Orchid Pink", "0xd0508f"), ("g13", "Rose Red", "0xc0304a"),
])
shades("velvet", [
    ("b01", "Mulberry", "0x7b2d43"), ("b03", "Black Cherry", "0x5a1a2b"),
    ("b06", "Cranberry", "0x9b2335"), ("b07", "Merlot", "0x6b1f2e"),
    ("b09", "Plum", "0x6e2f52"), ("b12", "Garnet", "0x7c1f2c"),
    ("b14", "Wine", "0x722f37"), ("b20", "Elderberry", "0x553047"),
    ("b23", "Raisin", "0x5a2d3a"), ("b25", "Vintage Wine", "0x6e2634"),
    ("b28", "Ruby Wine", "0x7f1d33"),
    ("g01", "True Red", "0xc8102e"), ("g06", "Poppy", "0xe3352f"),
    ("g07", "Cherry Red", "0xb5122a"), ("g09", "Magenta", "0xa8175c"),
    ("g11", "Brick Red", "0x9c2f24"),
])
shades("matte", [
    ("b02", "Mulberry", "0x6f2a3f"), ("b04", "Dark Cherry", "0x5a1a2b"),
    ("b08", "Bordeaux", "0x5c1a28"), ("b11", "Sangria", "0x8e2a3a"),
    ("b13", "Claret", "0x6a1b30"), ("b15", "Blackberry", "0x4b2038"),
    ("b19", "Currant", "0x7a2840"), ("b21", "Cabernet", "0x5e1c2c"),
    ("b26", "Cherry Wine", "0x86213a"), ("b30", "Port", "0x5b1d33"),
    ("g02", "Scarlet", "0xd0202f"), ("g05", "Coral Red", "0xe04a3f"),
    ("g08", "Ruby", "0x9b1128"), ("g10", "Crimson", "0xa3142e"),
])

# ---- grids ------------------------------------------------------------------------
# Rows: fair, medium, dark. Columns: blonde | brown | black | red hair, each with
# blue, green and brown eyes.
SAME_EVERYWHERE = {
    "Foundation": """
        fF fF fF | fF fF fF | fF fF fF | fF fF fF
        fM fM fM | fM fM fM | fM fM fM | fM fM fM
        fD fD fD | fD fD fD | fD fD fD | fD fD fD""",
}

# Glamour and Classic Berry agree on these slots for every profile type.
GLAMOUR_AND_BERRY = {
    "EyeLiner": """
        LE LE LE | LJ LJ LJ | LJ LJ LJ | LE LE LE
        LE LJ LJ | LJ LJ LJ | LJ LJ LJ | LJ LJ LJ
        LJ LJ LJ | LJ LJ LJ | LJ LJ LJ | LJ LJ LJ""",
    "Mascara": """
        mB mB mB | mB mB mB | mB mB mB | mB mB mB
        mB mB mB | mB mB mB | mB mB mB | mB mB mB
        mB mB mB | mB mB mB | mB mB mB | mB mB mB""",
    "LipLiner": """
        p04 p07 p14 | p09 p05 p14 | p09 p01 p10 | p05 p17 p04
        p05 p03 p02 | p10 p08 p11 | p11 p17 p02 | p15 p03 p06
        p16 p13 p06 | p12 p13 p16 | p16 p12 p06 | p15 p01 p12""",
}

# Where the looks meet: for one profile type Daytime agrees with the others only on the
# foundation and the mascara (brown-black only for fair skin, blonde or red hair and
# light eyes).
# Glamour and Classic Berry part on the eye lid only for brown hair with green eyes,
# and on the cheeks only for dark skin, brown hair and blue eyes; they meet on five
# smoky-plum creases and on nine berry glosses, never on the lipstick.
GRIDS = {
    "Daytime": {
        "EyeLid": """
            pch shl van | apr ros cha | lin shl bon | cha ros ivo
            apr gbg cha | pch ros snd | tau gld snd | hon gbg cha
            pri gld car | cop hon bro | car gld pri | cop gld moc""",
        "EyeCrease": """
            tpe mvt stn | fwn hth msh | sgy mvt tpe | tof plb msh
            cin plb tof | wbr mvt olv | mnk hth sbr | ter plb bro
            car plb cht | coc cof olv | dch plb cof | ter moc cht""",
        "EyeLiner": """
            kT kP kW | kS kP kW | kS kP kW | kT kP kZ
            kW kP kZ | kS kP kZ | LE kP kZ | kW kP kZ
            LE kP kZ | LE kP kZ | LE kP LE | LE kP kZ""",
        "Mascara": """
            mR mR mB | mB mB mB | mB mB mB | mR mR mB
            mB mB mB | mB mB mB | mB mB mB | mB mB mB
            mB mB mB | mB mB mB | mB mB mB | mB mB mB""",
        "Cheeks": """
            c02 c01 c03 | c01 c03 c11 | c02 c11 c03 | c01 c04 c02
            c04 c06 c05 | c05 c06 c04 | c03 c06 c11 | c04 c05 c10
            c08 c07 c09 | c10 c09 c07 | c12 c09 c08 | c08 c10 c07""",
        "LipLiner": """
            l01 l10 l09 | l02 l05 l09 | l02 l05 l01 | l10 l03 l09
            l03 l02 l04 | l06 l05 l15 | l06 l14 l07 | l12 l03 l04
            l11 l06 l13 | l08 l14 l15 | l13 l06 l11 | l07 l08 l12""",
        "LipGloss": """
            s02 s03 s01 | s05 s02 s04 | s05 s10 s01 | s03 s11 s04
            s06 s05 s07 | s04 s10 s08 | s09 s05 s12 | s11 s06 s07
            s14 s09 s13 | s08 s09 s12 | s13 s09 s14 | s07 s13 s14""",
        "Lipstick": """
            d02 d05 d01 | d03 d07 d01 | d03 d07 d02 | d05 d04 d01
            d04 d03 d06 | d08 d07 d06 | d08 d03 d09 | d09 d04 d06
            d09 d08 d10 | d10 d08 d06 | d10 d08 d09 | d09 d10 d06""",
    },
    "Glamour": {
        "EyeLid": """
            chs pnk prl | chs gdl ivs | slv pnk chs | chs rgd prl
            gdl rgd chs | rgd brz gdl | slv tsh gdl | cpr rgd chs
            gdl cpr brz | cpr bgd brz | gpr gdl moS | cpr rgd brz""",
        "EyeCrease": """
            stb gmk stp | smg dpl sbw | chr vio gph | bcp mos mah
            slt spl sbw | gun aub cpr | irn fst esp | brz mos gco
            sto bgy gdc | mnv cpl esp | chr tel aub | bcp smo mah""",
        "Cheeks": """
            gc1 gc8 gc1 | gc3 gc5 gc1 | gc3 gc5 gc9 | gc8 gc5 gc1
            gc9 gc3 gc8 | gc3 gc5 gc9 | gc2 gc4 gc6 | gc8 gc5 gc9
            gc6 gc4 gc2 | gcx gc4 gc7 | gc6 gc4 gc2 | gc7 gc4 gc6""",
        "LipGloss": """
            r02 r01 q4  | r04 r07 r03 | r04 q1  r05 | r03 r02 q1
            q1  r05 r03 | r07 q2  r06 | r08 r05 q3  | r09 q2  r06
            q3  r10 r06 | r09 r08 q2  | r08 r10 r09 | r09 r08 r06""",
        "Lipstick": """
            g06 g04 g13 | g01 g12 g05 | g01 g03 g07 | g05 g13 g06
            g02 g03 g05 | g07 g09 g11 | g10 g09 g01 | g11 g13 g02
            g08 g09 g10 | g10 g03 g08 | g08 g09 g07 | g11 g10 g08""",
    },
    "ClassicBerry": {
        "EyeLid": """
            chs pnk prl | chs lil ivs | slv pnk chs | chs rgd prl
            gdl rgd chs | rgd mau gdl | slv tsh gdl | cpr rgd chs
            gdl cpr brz | cpr rgd brz | gpr gdl moS | cpr rgd brz""",
        "EyeCrease": """
            mve plm rsw | fig dpl mve | plm mlb rsn | rsw mve fig
            plm spl mlb | fig win plb | mlb plm rsn | rsw win fig
            mrl bgy win | plm cpl rsn | mrl win aub | mlb mrl rsn""",
        "Cheeks": """
            gc1 gc8 gc1 | gc3 gc5 gc1 | gc3 gc5 gc9 | gc8 gc5 gc1
            gc9 gc3 gc8 | gc3 gc5 gc9 | gc2 gc4 gc6 | gc8 gc5 gc9
            gc6 gc4 gc2 | gc7 gc4 gc7 | gc6 gc4 gc2 | gc7 gc4 gc6""",
        "LipGloss": """
            q4 q1 q4 | q1 q4 q5 | q5 q1 q2 | q4 q6 q1
            q1 q6 q5 | q6 q2 q5 | q2 q6 q3 | q1 q2 q6
            q3 q2 q5 | q3 q6 q2 | q3 q5 q2 | q6 q2 q3""",
        "Lipstick": """
            b05 b18 b17 | b10 b29 b06 | b11 b27 b26 | b19 b31 b01
            b06 b09 b14 | b02 b16 b12 | b28 b22 b25 | b13 b27 b07
            b03 b20 b08 | b15 b24 b21 | b04 b23 b30 | b07 b15 b01""",
    },
}

# ---- tips -------------------------------------------------------------------------
TIPS = {
    "Daytime": (
        "Warm a pea-sized drop between your fingers and press it in from the centre out.",
        "Sweep the lid shade from lash line to crease with a flat brush for an even wash.",
        "Blend the crease shade with small windscreen-wiper strokes so no edge is left.",
        "Keep the line close to the upper lashes and smudge it softly with a cotton bud.",
        "One coat is enough by day: wiggle the brush at the roots, then comb to the tips.",
        "Smile and dab the colour on the apples of the cheeks, then blend up to the ears.",
        "Trace just inside your natural lip line; it keeps the colour from feathering.",
        "Dab gloss on the centre of the lower lip only for a fresh, natural shine.",
        "Apply straight from the bullet, blot once on a tissue and add a second thin layer.",
    ),
    "Glamour": (
        "Build coverage in thin layers and set the T-zone with a little loose powder.",
        "Pat the shimmer shade onto the lid with a fingertip; it makes the sparkle pop.",
        "Deepen the crease in a sideways V from the outer corner for a smoky finish.",
        "Wing the liner out along the line of the lower lashes, then fill it in.",
        "Apply two coats, letting the first dry, and finish with the lower lashes.",
        "Sweep the colour along the cheekbones and blend upwards for lift under lights.",
        "Line the whole lip and fill it in so a bold lipstick stays put all evening.",
        "Add gloss on top of lipstick at the centre of both lips for a fuller pout.",
        "Use a lip brush for crisp edges and clean any slip with a little concealer.",
    ),
    "ClassicBerry": (
        "Match the shade to your jaw line so the deep lip colour looks polished, not heavy.",
        "Keep the lid soft and neutral; with a berry lip the eyes should only glow.",
        "Press the plum shade into the crease and blend it out towards the brow bone.",
        "Keep the liner fine and close to the lashes so the berry lip takes the lead.",
        "Curl the lashes first, then add one full coat for open, defined eyes.",
        "Use a light touch of berry on the cheeks so it echoes the lip colour.",
        "Line and fill the lips with the pencil; it stops dark colour from bleeding.",
        "Top the centre of the lips with the berry gloss for a juicy, stained finish.",
        "Blot after the first coat and reapply; deep berry shades last longer that way.",
    ),
}


# ---- assembly ---------------------------------------------------------------------
def cells(grid):
    keys = grid.replace("|", " ").split()
    assert len(keys) == 36, grid
    return keys


def grid_of(look, slot):
    if slot in SAME_EVERYWHERE:
        return SAME_EVERYWHERE[slot]
    if look != "Daytime" and slot in GLAMOUR_AND_BERRY:
        return GLAMOUR_AND_BERRY[slot]
    return GRIDS[look][slot]


def colour_value(key):
    value = SHADES[key][1]
    return colour_value(value[1:]) if value.startswith("=") else value


def product_name(key):
    name, _, line, label = SHADES[key]
    return f"{LINES[line][0]} {label}"


def product_pages():
    """Product name -> (product number of its page, category). The products of a line
    share pages in groups, in the order they are listed."""
    pages, seen, counts = {}, set(), {}
    for key, (_, _, line, _) in SHADES.items():
        product = product_name(key)
        if product in seen:
            continue
        seen.add(product)
        _, category, first_number, per_page = LINES[line]
        index = counts.get(line, 0)
        counts[line] = index + 1
        pages[product] = (first_number + index // per_page, category)
    return pages


def visit_code(number):
    # A fixed arithmetic scramble of the product number: stable between runs.
    alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789"
    value, code = number * 2654435761 % 2**40, ""
    for _ in range(8):
        value, digit = divmod(value, len(alphabet))
        code += alphabet[digit]
    return code


def link_for(number, category):
    # Pages alternate between the shop's two query forms; every third carries a visit.
    path = SHOP + (f";visit={visit_code(number)}" if number % 3 == 0 else "")
    if number % 2 == 0:
        return f"{path}?prodNo={number}&cat={category}"
    return f"{path}?prodNo={number}&src=lumesca&medium=app"


def build():
    """Look -> list of 36 entries, each a list of nine (name, value, product, link)."""
    pages = product_pages()
    table = {}
    for look in LOOKS:
        columns = [cells(grid_of(look, slot)) for slot in SLOTS]
        entries = []
        for number in range(36):
            entry = []
            for keys in columns:
                key = keys[number]
                product = product_name(key)
                entry.append((SHADES[key][0], colour_value(key), product, link_for(*pages[product])))
            entries.append(entry)
        table[look] = entries
    return table


def literal(text):
    assert '"' not in text and "\\" not in text, text
    return f'"{text}"'


def render(table):
    out = [
        "// Generated by tools/make_catalogue.py: edit the script, then run it again.",
        '#include "looks/catalogue.h"',
        "",
        "namespace lumesca::catalogue {",
        "",
        "namespace {",
        "",
        "constexpr std::array<std::array<Entry, kEntriesPerLook>, kLooks> kEntries{{",
    ]
    for look in LOOKS:
        out.append(f"    // {look}")
        out.append("    {{")
        for number, entry in enumerate(table[look], start=1):
            out.append(f"        // {look} {number:03d}")
            out.append("        Entry{{{")
            for slot, data in zip(SLOTS, entry):
                fields = ", ".join(literal(field) for field in data)
                out.append(f"            SlotData{{{fields}}},  // {slot}")
            out.append("        }}},")
        out.append("    }},")
    out.append("}};")
    out.append("")
    out.append("constexpr std::array<std::array<std::string_view, kSlots>, kLooks> kTips{{")
    for look in LOOKS:
        out.append(f"    {{{{  // {look}")
        out.extend(f"        {literal(tip)}," for tip in TIPS[look])
        out.append("    }},")
    out.append("}};")
    out += [
        "",
        "}  // namespace",
        "",
        "const Entry& entry(LookId look, int number) {",
        "    return kEntries[static_cast<std::size_t>(look)][static_cast<std::size_t>(number - 1)];",
        "}",
        "",
        "const std::array<std::string_view, kSlots>& tips(LookId look) {",
        "    return kTips[static_cast<std::size_t>(look)];",
        "}",
        "",
        "}  // namespace lumesca::catalogue",
        "",
    ]
    return "\n".join(out)


def main():
    root = Path(__file__).resolve().parent.parent
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else root / "looks" / "catalogue_data.cpp"
    target.write_text(render(build()))


if __name__ == "__main__":
    main()
