"""Lists the characters of the text on standard input (UTF-8) that the program could not show:
those GBK cannot encode (the volume files the program reads are GBK) and those missing from any
of the three fonts it draws with. One line per such character: the character, then what lacks it.

Needs fontTools (Debian: python3-fonttools) and the fonts (fonts-arphic-ukai,
fonts-arphic-uming, fonts-wqy-zenhei). Each .ttc is checked in its first face, the one the
program loads.
"""
import sys

from fontTools.ttLib import TTFont

FONTS = {
    'ukai': '/usr/share/fonts/truetype/arphic/ukai.ttc',
    'uming': '/usr/share/fonts/truetype/arphic/uming.ttc',
    'wqy-zenhei': '/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc',
}


def main():
    text = sys.stdin.buffer.read().decode('utf-8')
    chars = sorted(set(c for c in text if not c.isspace()))
    cmaps = {}
    for name, path in FONTS.items():
        try:
            cmaps[name] = TTFont(path, fontNumber=0, lazy=True).getBestCmap()
        except OSError as e:
            sys.exit(f'cannot read the font {path}: {e}')
    for c in chars:
        lacks = []
        try:
            c.encode('gbk')
        except UnicodeEncodeError:
            lacks.append('gbk')
        lacks += [name for name, cmap in cmaps.items() if ord(c) not in cmap]
        if lacks:
            print(c, ' '.join(lacks))


if __name__ == '__main__':
    main()
