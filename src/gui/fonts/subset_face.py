#!/usr/bin/env python3
"""Cuts one of the free Chinese faces down to the characters the program can show and gives it
a family name of its own, so that it is loaded beside the full system face without being taken
for it.

Usage: subset_face.py FONT INDEX FAMILY OUTPUT --notice TEXT [--common] [--text PATH ...]

FONT and INDEX name the face (a .ttc holds several). Every character of the --text files is
kept, each file read as UTF-8 (source files: only their non-ASCII characters count); ASCII,
Latin-1, the pinyin tone letters and the common punctuation are always kept. --common adds the
3755 characters of the first level of GB 2312, the everyday characters a school's own text is
most likely to hold.

The licences of the faces ask that a modified face say how and when it was changed: TEXT (ASCII,
so that every platform's name records can hold it) is added to the face's copyright notice. The
licence, the embedding permissions and every other name are kept as the source face has them.
"""

import argparse
import sys

from fontTools import subset

# Tone-marked vowels of pinyin, as the reader writes them over the characters.
PINYIN = "āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜüĀÁǍÀĒÉĚÈĪÍǏÌŌÓǑÒŪÚǓÙǕǗǙǛÜńňǹḿ"


def always_kept():
    chars = {chr(c) for c in range(0x20, 0x7F)}
    chars |= {chr(c) for c in range(0xA0, 0x100)}
    chars |= {chr(c) for c in range(0x2010, 0x2027)}  # dashes, quotes, ellipsis
    chars |= {chr(c) for c in range(0x2030, 0x203B)}
    chars |= {chr(c) for c in range(0x3000, 0x3040)}  # CJK symbols and punctuation
    chars |= {chr(c) for c in range(0xFF01, 0xFF5F)}  # full-width forms
    chars |= set(PINYIN)
    return chars


def gb2312_level1():
    chars = set()
    for row in range(0xB0, 0xD8):
        for cell in range(0xA1, 0xFF):
            try:
                chars.add(bytes([row, cell]).decode("gb2312"))
            except UnicodeDecodeError:
                pass  # the five empty cells at the end of row 55
    return chars


def text_characters(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    source = path.endswith((".cpp", ".h"))
    return {c for c in text if (not source or ord(c) > 0x7F) and c.isprintable()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("font")
    parser.add_argument("index", type=int)
    parser.add_argument("family")
    parser.add_argument("output")
    parser.add_argument("--notice", required=True)
    parser.add_argument("--common", action="store_true")
    parser.add_argument("--text", nargs="*", default=[])
    args = parser.parse_args()

    chars = always_kept()
    if args.common:
        chars |= gb2312_level1()
    for path in args.text:
        chars |= text_characters(path)

    options = subset.Options()
    options.font_number = args.index
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.glyph_names = False
    font = subset.load_font(args.font, options)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(sorted(chars)))
    subsetter.subset(font)

    # Family, full and PostScript names of our own, in every language the face names itself in.
    for record in font["name"].names:
        if record.nameID in (1, 3, 4, 16):
            record.string = args.family
        elif record.nameID == 6:
            record.string = args.family.replace(" ", "")
        elif record.nameID == 0:
            record.string = record.toUnicode().rstrip() + "\n\n" + args.notice
    subset.save_font(font, args.output, options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
