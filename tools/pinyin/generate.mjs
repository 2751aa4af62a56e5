// Writes the converter's pinyin for a verse volume: the volume's text (UTF-8, one field per line)
// comes in on standard input, the companion goes out on standard output, line for line.
//
//   npm ci --prefix tools/pinyin
//   node tools/pinyin/generate.mjs < data/verse/上卷.txt > data/verse/上卷.pinyin.converter.txt
//
// Every Chinese character becomes one syllable with its tone as a digit (5 = neutral), in the
// converter's first choice for the phrase it stands in. Tones are citation tones: 一 and 不 are
// not changed by the syllable that follows, so the text says what the dictionary says and the
// speech engine is left to join the syllables. Blanks go; every other mark stays in its place,
// joined to the syllable before it. Number lines pass through unchanged.
import { pinyin } from 'pinyin-pro';
import { readFileSync } from 'node:fs';

const input = readFileSync(0, 'utf8').replace(/^\uFEFF/, '');
const lines = input.split(/\r\n|\r|\n/);
while (lines.length > 0 && lines[lines.length - 1].trim() === '')
  lines.pop();

function companionLine(line) {
  if (/^\s*[0-9]+\s*$/.test(line))
    return line.trim();
  let out = '';
  for (const item of pinyin(line, { toneType: 'num', type: 'all', toneSandhi: false })) {
    if (item.isZh) {
      // The converter writes 0 for the neutral tone.
      const syllable = item.pinyin.replace(/0$/, '5');
      if (!/^[a-zü]+[1-5]$/.test(syllable))
        throw new Error(`no reading for "${item.origin}" in: ${line}`);
      out += (out === '' || /[a-zü][1-5]$/.test(out) ? (out === '' ? '' : ' ') : '') + syllable;
    } else if (!/^\s+$/.test(item.origin)) {
      out += item.origin;
    }
  }
  return out;
}

process.stdout.write(lines.map(companionLine).join('\n') + '\n');
