#!/usr/bin/env python3
"""Checks that each of the program's own faces keeps what the licence of its source face asks of a
changed face: the source's copyright notice followed by a notice of how and when it was changed,
the source's licence text, and the source's embedding permissions.

Usage: check_faces.py --notice TEXT FACE SOURCE [FACE SOURCE ...]
(SOURCE is a .ttc; its first face is the one the program's face is cut from.)
"""

import argparse
import sys

from fontTools.ttLib import TTCollection, TTFont


def names(font, name_id):
    """The records of one name ID, by platform, encoding and language."""
    return {
        (r.platformID, r.platEncID, r.langID): r.toUnicode()
        for r in font["name"].names
        if r.nameID == name_id
    }


def problems_of(face_path, source_path, notice):
    face = TTFont(face_path)
    source = TTCollection(source_path).fonts[0]
    found = []
    if face["OS/2"].fsType != source["OS/2"].fsType:
        found.append(
            f"embedding permissions {face['OS/2'].fsType:#06x}, "
            f"the source's are {source['OS/2'].fsType:#06x}"
        )
    licences, source_licences = names(face, 13), names(source, 13)
    if not licences:
        found.append("no licence text (name 13)")
    for key, text in licences.items():
        if text != source_licences.get(key):
            found.append(f"the licence text (name 13, {key}) differs from the source's")
    copyrights, source_copyrights = names(face, 0), names(source, 0)
    if not copyrights:
        found.append("no copyright notice (name 0)")
    for key, text in copyrights.items():
        if not text.startswith(source_copyrights.get(key, "\0").rstrip()):
            found.append(f"the copyright notice ({key}) does not keep the source's")
        if notice not in text:
            found.append(f"the copyright notice ({key}) does not say how and when it was changed")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--notice", required=True)
    parser.add_argument("pairs", nargs="+")
    args = parser.parse_args()
    if len(args.pairs) % 2:
        parser.error("faces and sources come in pairs")
    failed = False
    for face, source in zip(args.pairs[::2], args.pairs[1::2]):
        for problem in problems_of(face, source, args.notice):
            print(f"{face}: {problem}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
