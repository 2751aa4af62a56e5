// Makes the texts of the classical books in data/books/ from the chinese-poetry package's
// children's classics (traditional characters), then checks them (check.mjs). Run by hand from
// anywhere, never in the build or the tests:
//
//   apt-get install -y opencc python3-fonttools fonts-arphic-ukai fonts-arphic-uming fonts-wqy-zenhei
//   npm ci --prefix tools/books
//   npm ci --prefix tools/pinyin
//   node tools/books/prepare.mjs
//
// Every <n>.txt and <n>.pinyin.converter.txt is written again, byte for byte the same as long
// as the package, OpenCC, the converter and tables.mjs are. A <n>.pinyin.txt is the reviewed
// companion: it is made (from the converter's output and the reading fixes) only where it is
// missing, and never overwritten.
import { execFileSync, execFile } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, unlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import * as T from './tables.mjs';
import { checkBooks, numeral, MARKS, isHan } from './check.mjs';

const started = Date.now();
const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const sourceDir = join(here, 'node_modules', 'chinese-poetry', 'dist', 'mengxue');
const outDir = join(root, 'data', 'books');
const generator = join(root, 'tools', 'pinyin', 'generate.mjs');

class Stop extends Error {}
function stop(message) {
  throw new Stop(message);
}

function source(name) {
  const path = join(sourceDir, name);
  if (!existsSync(path))
    stop(`${path} is missing: run npm ci --prefix tools/books`);
  return JSON.parse(readFileSync(path, 'utf8'));
}

// One OpenCC run for many strings, one per line.
function toSimplified(strings) {
  for (const s of strings)
    if (/[\r\n]/.test(s))
      stop(`a source string holds a line break: ${s}`);
  let out;
  try {
    out = execFileSync('opencc', ['-c', 't2s.json'], { input: strings.join('\n') + '\n', encoding: 'utf8' });
  } catch (e) {
    stop(`OpenCC failed (apt-get install -y opencc): ${e.message}`);
  }
  const lines = out.replace(/\n$/, '').split('\n');
  if (lines.length !== strings.length)
    stop(`OpenCC gave ${lines.length} lines for ${strings.length}`);
  return lines;
}

// The phrases of a passage with the mark that ends each; text outside Han characters and marks
// (blanks, notes) stops the tool rather than slipping into a verse.
function phrases(text, where) {
  const out = [];
  let body = '';
  for (const c of text) {
    if (isHan(c)) {
      body += c;
    } else if (MARKS.includes(c)) {
      if (body === '')
        stop(`${where}: a mark without a phrase before it in ${text}`);
      out.push({ body, mark: c });
      body = '';
    } else {
      stop(`${where}: unexpected "${c}" in ${text}`);
    }
  }
  if (body !== '')
    stop(`${where}: the text does not end on a mark: ${text}`);
  return out;
}

// Cuts a list of units into pieces, each starting at the unit that holds one of `starts`.
function cutAt(units, starts, holds, where) {
  const pieces = [];
  let at = -1;
  for (const start of starts) {
    const found = units.findIndex((u, i) => i > at && holds(u, start));
    if (found < 0)
      stop(`${where}: no unit after the last cut holds ${start}`);
    if (pieces.length === 0 && found !== 0)
      stop(`${where}: the first piece must start with the first unit, not at ${start}`);
    if (pieces.length > 0)
      pieces[pieces.length - 1].end = found;
    pieces.push({ begin: found });
    at = found;
  }
  pieces[pieces.length - 1].end = units.length;
  return pieces.map(p => units.slice(p.begin, p.end));
}

// ---------------------------------------------------------------------------------------------
// 声律启蒙: the primer's shape, by character count.

const SHENGLV_FIXED = [[3, 3], [5], [5], [5], [3, 3], [5], [5], [5], [7], [7]];

function lineEnd(index) {
  return index === 10 ? '；' : index % 2 === 0 ? '，' : '。';
}

function buildShenglv(notes) {
  const src = source('shenglvqimeng.json');
  const strings = [];
  for (const v of src.content) {
    strings.push(v.title);
    for (const c of v.content)
      strings.push(c.chapter, ...c.paragraphs);
  }
  const simple = toSimplified(strings);
  let k = 0;
  const volumes = [];
  for (const v of src.content) {
    const volume = { name: simple[k++], pieces: [] };
    for (const c of v.content) {
      const chapter = simple[k++].split(' ');
      if (chapter.length !== 2)
        stop(`声律启蒙: chapter "${chapter.join(' ')}" is not a numeral and a rhyme`);
      c.paragraphs.forEach((_, i) => {
        const heading = `${chapter[0]} ${chapter[1]} 其${numeral(i + 1)}`;
        const text = simple[k++];
        const where = `${volume.name} ${heading}`;
        volume.pieces.push({ heading, lines: cutShenglv(text, where, volume.pieces.length + 1, notes) });
      });
    }
    volumes.push(volume);
  }
  return volumes;
}

function cutShenglv(text, where, number, notes) {
  const said = phrases(text, where);
  const chars = said.flatMap(p => [...p.body]);
  const exception = T.shenglvLastPair[where];
  let last;
  if (exception) {
    last = exception.shape;
    exception.used = true;
  } else {
    const k = (chars.length - 64) / 2;
    if (k !== 6 && k !== 7)
      stop(`${where}: ${chars.length} characters do not fit the shape 3,3|5|5|5|3,3|5|5|5|7|7|4,k|4,k with k 6 or 7: ${text}`);
    last = [4, k];
  }
  const shape = [...SHENGLV_FIXED, last, last];
  const total = shape.flat().reduce((a, b) => a + b, 0);
  if (total !== chars.length)
    stop(`${where}: ${chars.length} characters for a shape of ${total}: ${text}`);

  // The source's mark after each character (or none), to compare with the cut.
  const sourceMark = new Array(chars.length).fill('');
  let at = 0;
  for (const p of said) {
    at += [...p.body].length;
    sourceMark[at - 1] = p.mark;
  }
  const lines = [];
  const differences = [];
  at = 0;
  shape.forEach((parts, index) => {
    let line = '';
    parts.forEach((length, j) => {
      const mark = j === parts.length - 1 ? lineEnd(index) : '，';
      line += chars.slice(at, at + length).join('') + mark;
      const sourceHas = sourceMark[at + length - 1];
      if (sourceHas !== mark)
        differences.push({ line: index + 1, after: chars[at + length - 1], source: sourceHas, mark });
      sourceMark[at + length - 1] = '';
      at += length;
    });
    lines.push(line);
  });
  sourceMark.forEach((mark, i) => {
    if (mark !== '')
      differences.push({ line: lineOf(shape, i), after: chars[i], source: mark, mark: '' });
  });
  if (exception && differences.length > 0)
    stop(`${where}: the source does not divide the last pair as ${exception.shape.join(' + ')}: ${text}`);
  if (exception)
    notes.lastPairs.push({ volume: where.split(' ')[0], number, heading: where.slice(where.indexOf(' ') + 1), lines: lines.slice(10), why: exception.why });
  if (differences.length > 0)
    notes.punctuation.push({ volume: where.split(' ')[0], number, heading: where.slice(where.indexOf(' ') + 1), differences });
  return lines;
}

function lineOf(shape, charIndex) {
  let at = 0;
  for (let i = 0; i < shape.length; ++i) {
    at += shape[i].reduce((a, b) => a + b, 0);
    if (charIndex < at)
      return i + 1;
  }
  return shape.length;
}

// ---------------------------------------------------------------------------------------------
// 三字经: a stanza of four phrases is a pair of lines, two phrases each.

function stanzaLines(said, where) {
  for (const p of said)
    if ([...p.body].length !== 3)
      stop(`${where}: "${p.body}" is not a three-character phrase`);
  const end = '。？！'.includes(said[said.length - 1].mark) ? said[said.length - 1].mark : '。';
  if (said.length === 4)
    return [`${said[0].body}，${said[1].body}，`, `${said[2].body}，${said[3].body}${end}`];
  // A stanza of two phrases still makes a whole pair: one phrase a line.
  if (said.length === 2)
    return [`${said[0].body}，`, `${said[1].body}${end}`];
  stop(`${where}: a stanza of ${said.length} phrases`);
}

function buildSanzijing() {
  const src = source('sanzijing-traditional.json');
  const stanzas = toSimplified(src.paragraphs).map((s, i) => phrases(s, `三字经 stanza ${i + 1}`));
  const pieces = cutAt(stanzas, T.sanzijingStarts, (s, start) => s.some(p => p.body === start), '三字经');
  return [{
    name: '全文',
    pieces: pieces.map((group, i) => ({
      heading: `三字经 其${numeral(i + 1)}`,
      lines: group.flatMap(s => stanzaLines(s, '三字经')),
    })),
  }];
}

// ---------------------------------------------------------------------------------------------
// 弟子规: the source writes blanks between phrases; a stanza of four is a pair of lines.

function buildDizigui() {
  const src = source('dizigui.json');
  const strings = [];
  for (const c of src.content)
    strings.push(c.chapter, ...c.paragraphs);
  const simple = toSimplified(strings);
  let k = 0;
  const pieces = [];
  for (const c of src.content) {
    const chapter = simple[k++];
    const starts = T.diziguiStarts[chapter];
    if (!starts)
      stop(`弟子规: no cut for the chapter ${chapter}`);
    const stanzas = c.paragraphs.map(() => {
      const text = simple[k++];
      const parts = text.trim().split(/\s+/);
      if (parts.length !== 4)
        stop(`弟子规 ${chapter}: a stanza of ${parts.length} phrases: ${text}`);
      return parts.map((body, j) => ({ body, mark: j === 3 ? '。' : '，' }));
    });
    const groups = cutAt(stanzas, starts, (s, start) => s[0].body === start, `弟子规 ${chapter}`);
    groups.forEach((group, i) => pieces.push({
      heading: groups.length === 1 ? chapter : `${chapter} 其${numeral(i + 1)}`,
      lines: group.flatMap(s => stanzaLines(s, `弟子规 ${chapter}`)),
    }));
  }
  return [{ name: '全文', pieces }];
}

// ---------------------------------------------------------------------------------------------
// 千字文: one four-character phrase a line, so that each pair is a rhyming couplet.

function buildQianziwen() {
  const src = source('qianziwen.json');
  const said = toSimplified(src.paragraphs);
  if (said.length % 2 !== 0)
    stop('千字文: an odd number of phrases');
  const couplets = [];
  for (let i = 0; i < said.length; i += 2) {
    for (const p of [said[i], said[i + 1]])
      if (!/^\p{Script=Han}{4}$/u.test(p))
        stop(`千字文: "${p}" is not a four-character phrase`);
    couplets.push([`${said[i]}，`, `${said[i + 1]}。`]);
  }
  const groups = cutAt(couplets, T.qianziwenStarts, (c, start) => c[0] === `${start}，`, '千字文');
  return [{
    name: '全文',
    pieces: groups.map((group, i) => ({ heading: `千字文 其${numeral(i + 1)}`, lines: group.flat() })),
  }];
}

// ---------------------------------------------------------------------------------------------
// 千家诗 and 唐诗三百首: the 绝句 and 律诗, one volume per form, split where a form has more than
// 45 poems.

const FORMS = ['五言绝句', '七言绝句', '五言律诗', '七言律诗'];

function buildPoems(file, bookTitle, notes) {
  const src = source(file);
  // Flatten poems (a set under one title becomes its members, numbered 其一, 其二…).
  const raw = [];
  for (const section of src.content) {
    for (const poem of section.content) {
      const members = typeof poem.paragraphs[0] === 'string'
        ? [{ suffix: '', paragraphs: poem.paragraphs }]
        : poem.paragraphs.map(m => ({ suffix: `·${m.subchapter}`, paragraphs: m.paragraphs }));
      for (const m of members)
        raw.push({ type: section.type, title: poem.chapter, suffix: m.suffix, author: poem.author ?? '', text: m.paragraphs.join('') });
    }
  }
  const simple = toSimplified(raw.flatMap(p => [p.type, p.title + p.suffix, p.author, p.text]));
  const byForm = new Map(FORMS.map(f => [f, []]));
  raw.forEach((p, i) => {
    const [type, title, author, text] = simple.slice(4 * i, 4 * i + 4);
    if (!byForm.has(type))
      return; // 古诗 and 乐府 are not read in this program
    const poet = author.replace(/^（[^）]*）/, '').trim();
    // The source writes variant readings in brackets inside the verse: "(明年 一作：年年)".
    const verseText = text.replace(/[（(][^（）()]*[）)]/g, '').replace(/\s+/g, '');
    const where = `${bookTitle} ${type} ${title} ${poet}`;
    let said;
    try {
      said = phrases(verseText, where);
    } catch (e) {
      if (!(e instanceof Stop))
        throw e;
      notes.skipped.push({ book: bookTitle, form: type, title, poet, why: e.message });
      return;
    }
    const lines = type.endsWith('绝句') ? 4 : 8;
    const length = type.startsWith('五') ? 5 : 7;
    if (said.length !== lines || said.some(v => [...v.body].length !== length)) {
      notes.skipped.push({ book: bookTitle, form: type, title, poet,
        why: `${said.length} verses of ${[...new Set(said.map(v => [...v.body].length))].join('/')} characters` });
      return;
    }
    byForm.get(type).push({
      heading: `${title} ${poet}`,
      // Odd lines end the first half of a couplet, even lines close it; a question or an
      // exclamation keeps its own mark.
      lines: said.map((v, j) => v.body + ('？！'.includes(v.mark) ? v.mark : j % 2 === 0 ? '，' : '。')),
    });
  });
  const volumes = [];
  for (const form of FORMS) {
    const poems = byForm.get(form);
    if (poems.length === 0)
      continue;
    const count = Math.ceil(poems.length / 45);
    const base = Math.floor(poems.length / count);
    const larger = poems.length % count;
    let at = 0;
    for (let i = 0; i < count; ++i) {
      const size = base + (i < larger ? 1 : 0);
      volumes.push({ name: count === 1 ? form : `${form} ${numeral(i + 1)}`, pieces: poems.slice(at, at + size) });
      at += size;
    }
  }
  return volumes;
}

// ---------------------------------------------------------------------------------------------
// Mends and character choices, applied to the cut text so that each is listed where it stands.

// The piece itself is kept, not its heading, so that notes show the heading after every mend.
function where(bookTitle, volume, number, piece, line) {
  return { book: bookTitle, volume: volume.name, number, piece, line };
}

// Each mend's note opens with its kind, so that a reader of NOTES.md sees at once whether
// the source or the conversion erred.
const MEND_KINDS = { slip: 'misprint', opencc: 'conversion', variant: 'variant form', title: 'title', poet: 'poet' };

function applyMends(key, bookTitle, volumes, notes) {
  for (const mend of T.mends.filter(m => m.book === key)) {
    if (!(mend.kind in MEND_KINDS))
      stop(`mend ${mend.at}: no kind "${mend.kind}"`);
    if (!mend.at.includes(mend.from))
      stop(`mend ${mend.at}: "${mend.from}" is not in it`);
    const fixed = mend.at.replace(mend.from, mend.to);
    let found = 0;
    volumes.forEach(volume => volume.pieces.forEach((piece, p) => {
      const replace = (text, line) => {
        const times = text.split(mend.at).length - 1;
        for (let i = 0; i < times; ++i)
          notes.mends.push({ ...where(bookTitle, volume, p + 1, piece, line), from: mend.from, to: mend.to, kind: mend.kind, why: mend.why });
        found += times;
        return text.split(mend.at).join(fixed);
      };
      if (mend.heading)
        piece.heading = replace(piece.heading, 'heading');
      else
        piece.lines = piece.lines.map((l, i) => replace(l, i + 1));
    }));
    if (found !== (mend.count ?? 1))
      stop(`${bookTitle}: the mend of ${mend.at} applies ${found} times, not ${mend.count ?? 1}`);
  }
}

function applyGlyphChoices(bookTitle, volumes, notes) {
  for (const choice of T.glyphChoices) {
    volumes.forEach(volume => volume.pieces.forEach((piece, p) => {
      const replace = (text, line) => {
        const times = text.split(choice.from).length - 1;
        for (let i = 0; i < times; ++i) {
          notes.glyphs.push({ ...where(bookTitle, volume, p + 1, piece, line), from: choice.from, to: choice.to, why: choice.why });
          choice.used = true;
        }
        return text.split(choice.from).join(choice.to);
      };
      piece.heading = replace(piece.heading, 'heading');
      piece.lines = piece.lines.map((l, i) => replace(l, i + 1));
    }));
  }
}

// ---------------------------------------------------------------------------------------------
// Writing.

function volumeText(volume) {
  return volume.pieces.map((p, i) => [String(i + 1), p.heading, ...p.lines].join('\n')).join('\n') + '\n';
}

const execFileAsync = promisify(execFile);

async function converterOutput(text) {
  if (!existsSync(join(root, 'tools', 'pinyin', 'node_modules', 'pinyin-pro')))
    stop('the pinyin converter is not installed: run npm ci --prefix tools/pinyin');
  const child = execFileAsync(process.execPath, [generator], { encoding: 'utf8', maxBuffer: 64 << 20 });
  child.child.stdin.end(text);
  const { stdout } = await child;
  return stdout;
}

// The companion as first made: the converter's output with the reading fixes of tables.mjs.
function firstCompanion(key, volumeName, text, converter) {
  const textLines = text.split('\n');
  const lines = converter.split('\n');
  const fixes = T.readingFixes.filter(f => f.book === key && f.volume === volumeName);
  const applied = new Map(fixes.map(f => [f, 0]));
  let piece = 0;
  let field = 0; // 0 the heading, then the verse lines 1, 2, …
  for (let i = 0; i < textLines.length; ++i) {
    if (/^[0-9]+$/.test(textLines[i])) {
      piece = Number(textLines[i]);
      field = 0;
      continue;
    }
    const line = field === 0 ? 'heading' : field;
    ++field;
    for (const f of fixes) {
      if (f.piece !== piece || f.line !== line)
        continue;
      const han = [...textLines[i]].filter(isHan);
      const syllables = lines[i].match(/[a-zü]+[1-5]=?/g) ?? [];
      let seen = 0;
      const index = han.findIndex(c => c === f.char && ++seen === (f.nth ?? 1));
      if (index < 0 || syllables[index] !== f.from)
        stop(`reading fix ${volumeName} ${piece}/${f.line} ${f.char}: the converter does not read ${f.from} there`);
      let n = -1;
      lines[i] = lines[i].replace(/[a-zü]+[1-5]=?/g, s => (++n === index ? f.to : s));
      applied.set(f, applied.get(f) + 1);
    }
  }
  for (const [f, times] of applied)
    if (times !== 1)
      stop(`reading fix ${volumeName} ${f.piece}/${f.line} ${f.char} applies ${times} times`);
  return lines.join('\n');
}

async function main() {
  const notes = { punctuation: [], lastPairs: [], skipped: [], mends: [], glyphs: [] };
  const books = [
    { ...T.shelf[0], volumes: buildShenglv(notes) },
    { ...T.shelf[1], volumes: buildSanzijing() },
    { ...T.shelf[2], volumes: buildDizigui() },
    { ...T.shelf[3], volumes: buildQianziwen() },
    { ...T.shelf[4], volumes: buildPoems('qianjiashi.json', '千家诗', notes) },
    { ...T.shelf[5], volumes: buildPoems('tangshisanbaishou.json', '唐诗三百首', notes) },
  ];
  for (const [where, e] of Object.entries(T.shenglvLastPair))
    if (!e.used)
      stop(`声律启蒙: no piece ${where} for its last-pair rule`);
  for (const book of books) {
    applyMends(book.key, book.title, book.volumes, notes);
    applyGlyphChoices(book.title, book.volumes, notes);
  }
  for (const choice of T.glyphChoices)
    if (!choice.used)
      stop(`the character choice ${choice.from} → ${choice.to} is no longer needed anywhere`);

  const jobs = [];
  for (const book of books) {
    const dir = join(outDir, book.key);
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, 'book.txt'), [book.title, ...book.volumes.map(v => v.name)].join('\n') + '\n');
    // Volumes that no longer exist lose their text and converter output; a reviewed companion
    // left behind is for a person to remove, and the check names it.
    for (const file of readdirSync(dir)) {
      const m = /^([0-9]+)\.(txt|pinyin\.converter\.txt)$/.exec(file);
      if (m && Number(m[1]) > book.volumes.length)
        unlinkSync(join(dir, file));
    }
    book.volumes.forEach((volume, i) => {
      const n = i + 1;
      const text = volumeText(volume);
      writeFileSync(join(dir, `${n}.txt`), text);
      jobs.push(converterOutput(text).then(converter => {
        writeFileSync(join(dir, `${n}.pinyin.converter.txt`), converter);
        const companion = join(dir, `${n}.pinyin.txt`);
        if (!existsSync(companion)) {
          writeFileSync(companion, firstCompanion(book.key, volume.name, text, converter));
          console.log(`made ${book.key}/${n}.pinyin.txt from the converter's output`);
        }
      }));
    });
  }
  await Promise.all(jobs);
  writeFileSync(join(outDir, 'NOTES.md'), notesText(books, notes));

  const ok = checkBooks(root);
  console.log(`prepare.mjs took ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exitCode = ok ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// NOTES.md

function place(n) {
  const line = n.line === 'heading' ? 'heading' : `line ${n.line}`;
  return `${n.book}, ${n.volume}, piece ${n.number} (${n.piece.heading}), ${line}`;
}

// One note per place and change: 摐摐 is one choice, not two.
function onePerPlace(list) {
  const seen = new Map();
  for (const n of list) {
    const key = `${place(n)}|${n.from}|${n.to}`;
    if (seen.has(key))
      seen.get(key).times++;
    else
      seen.set(key, { ...n, times: 1 });
  }
  return [...seen.values()];
}

function times(n) {
  return n.times === 1 ? '' : ` (${n.times} times)`;
}

function notesText(books, notes) {
  const out = [];
  const say = (...lines) => out.push(...lines);
  const count = key => books.find(b => b.key === key).volumes.reduce((n, v) => n + v.pieces.length, 0);
  say('# The classical books', '',
    'Made by `tools/books/prepare.mjs` from the npm package `chinese-poetry` 2.0.1 (MIT), its folder',
    '`dist/mengxue/`, which prints the texts in traditional characters. OpenCC (`t2s.json`) turns them',
    'into simplified characters; the tables of `tools/books/tables.mjs` then cut them into pieces and',
    'mend them. This file is written by the same run, so every list below is what the files hold.',
    'Everything here is a choice a reviewer may overturn: change the table, rerun the tool.', '');

  say('## Books and volumes', '', '| Book | Folder | Volumes (pieces) |', '|---|---|---|');
  for (const b of books)
    say(`| ${b.title} | \`${b.key}\` | ${b.volumes.map(v => `${v.name} (${v.pieces.length})`).join(', ')} |`);
  say('');

  say('## How each book is cut', '',
    '- **声律启蒙**: the rhymes of each half are the volumes 上卷 and 下卷; each rhyme\'s three',
    '  paragraphs are its pieces (`一 东 其一` …). Each piece is cut by character count into the',
    '  primer\'s shape, 3,3 | 5 | 5 | 5 | 3,3 | 5 | 5 | 5 | 7 | 7 | 4,k | 4,k (k 6 or 7), and punctuated as',
    '  the primer is, whatever marks the source printed; the pieces listed below differ.',
    '- **三字经**: the traditional edition (`sanzijing-traditional.json`, 96 stanzas), not the new one',
    '  (`sanzijing-new.json`, 131). The traditional text is the one children recite: 王应麟\'s lines',
    '  with the usual later continuation of the history to the Qing. The new edition is a twentieth-',
    '  century rewrite: it adds lines on the calendar, geography and the provinces (十干者，甲至癸；',
    '  我中华，在东北；称行省，三十五), the five colours, tastes and smells, drops and reorders classical',
    '  stanzas, and in this package carries slips of its own (酸甘甘 for 酸苦甘, 帷书学 for 惟书学).',
    '  One volume, `全文`. A stanza of four phrases is a pair of lines of two phrases each; the two',
    '  stanzas of only two phrases (此十义，人所同。 and 有为者，亦若是。) are a pair of one phrase a',
    `  line, and each closes the piece it ends. Pieces end where a theme ends (${count('sanzijing')} pieces).`,
    '- **弟子规**: one volume, `全文`, cut by the chapters 总叙, 入则孝, 出则弟, 谨, 信, 泛爱众, 亲仁,',
    '  余力学文; a chapter of more than twelve lines is cut into pieces of as even a length as the',
    '  sense allows (`入则孝 其一` …); a chapter of one piece is headed by its name alone (`总叙`, `亲仁`).',
    '  The source separates phrases with blanks; the lines get the marks (弟子规，圣人训，/ 首孝弟，次谨信。).',
    '- **千字文**: one volume, `全文`; one phrase a line, so each pair is a couplet. The pieces follow',
    '  the changes of rhyme (-ang, -ing, -i, -ing, entering tone, -iao, -ang, -iao); a run of one rhyme',
    `  longer than six couplets is cut where its subject changes (${count('qianziwen')} pieces).`,
    '- **千家诗** and **唐诗三百首**: only the 绝句 and 律诗, one volume per form in the order 五言绝句,',
    '  七言绝句, 五言律诗, 七言律诗 (千家诗 itself prints its 五言律诗 before its 七言绝句); a form of more',
    '  than 45 poems is split in source order into the fewest volumes of as even a size as possible',
    '  (`七言绝句 一` …). A set printed under one title (宫词, 雪梅, 曲江对酒, 秋兴八首, 携妓纳凉晚际遇雨)',
    '  gives one piece per poem, titled `宫词·其一` and so on. The heading is the title, a blank and',
    '  the poet without the dynasty the source puts before the name. The variant readings the source',
    '  writes in brackets inside the verses ("(明年 一作：年年)") are left out; odd lines end with ，',
    '  and even lines with 。 unless the verse asks a question or exclaims (？！ kept).',
    '');

  say('## 声律启蒙: pieces whose source punctuation differs from the cut', '');
  for (const p of notes.punctuation) {
    const what = p.differences.map(d => d.source === ''
      ? `line ${d.line}: after ${d.after} the source has no mark (the line has ${d.mark})`
      : d.mark === ''
        ? `line ${d.line}: after ${d.after} the source has ${d.source} inside a phrase (left out)`
        : `line ${d.line}: after ${d.after} the source has ${d.source} (the line has ${d.mark})`);
    say(`- 声律启蒙, ${p.volume}, piece ${p.number} (${p.heading}): ${what.join('; ')}.`);
  }
  say('');
  say('## 声律启蒙: last pairs that keep the source\'s division', '',
    'These pieces do not have the 4 + k last pair of the primer\'s shape. Their text is the usual one;',
    'the last two lines keep the source\'s phrases (all other lines do fit the shape):', '');
  for (const p of notes.lastPairs)
    say(`- 声律启蒙, ${p.volume}, piece ${p.number} (${p.heading}), lines 11–12: ${p.lines.join(' / ')} — ${p.why}.`);
  say('');

  say('## Poems left out', '');
  if (notes.skipped.length === 0)
    say('None: every poem of the 绝句 and 律诗 sections has four or eight verses of one length.');
  for (const s of notes.skipped)
    say(`- ${s.book}, ${s.form}: ${s.title} (${s.poet}) — ${s.why}.`);
  say('');

  say('## Long titles', '',
    'Titles of more than ten characters, kept as the source has them (the source itself already',
    'shortens some, such as 至德二载甫自京金光门, whose full title runs to 38 characters):', '');
  for (const b of books.filter(b => b.key === 'qianjiashi' || b.key === 'tangshi'))
    b.volumes.forEach(v => v.pieces.forEach((p, i) => {
      const title = p.heading.slice(0, p.heading.lastIndexOf(' '));
      if ([...title].length > 10)
        say(`- ${b.title}, ${v.name}, piece ${i + 1}: ${title} (${[...title].length} characters).`);
    }));
  say('');

  const mends = onePerPlace(notes.mends);
  const glyphs = onePerPlace(notes.glyphs);
  say(`## Mends (${mends.length})`, '',
    'Slips of the source (misprints, titles cut short, a poem under another poet\'s name) and a few of',
    'the conversion put right; each line says where, what and why.', '');
  for (const m of mends)
    say(`- ${place(m)}: ${m.from} → ${m.to}${times(m)} — ${MEND_KINDS[m.kind]}: ${m.why}.`);
  say('');
  say(`## Character choices (${glyphs.length})`, '',
    'These characters are missing from GBK (the program\'s file encoding) or from one of the three fonts',
    'it draws with (AR PL UKai, AR PL UMing, WenQuanYi Zen Hei): mostly forms of the newest standard that',
    'OpenCC writes, and a few simplified characters the two AR PL fonts (drawn for traditional text)',
    'lack. Each is kept in a form that GBK and all three fonts have: mostly the traditional character,',
    'which is also what simplified texts printed before the newest standard used.', '');
  for (const g of glyphs)
    say(`- ${place(g)}: ${g.from} (U+${g.from.codePointAt(0).toString(16).toUpperCase()}) → ${g.to}${times(g)} — ${g.why}.`);
  say('');
  say(`## Readings corrected in the first companions (${T.readingFixes.length})`, '',
    'Applied when a `<n>.pinyin.txt` is first made from the converter\'s output (a companion that',
    'exists is the reviewed one and is never rewritten).', '');
  for (const r of T.readingFixes) {
    const book = books.find(b => b.key === r.book);
    const heading = book.volumes.find(v => v.name === r.volume).pieces[r.piece - 1].heading;
    say(`- ${book.title}, ${r.volume}, piece ${r.piece} (${heading}), line ${r.line}: ${r.char} ${r.from} → ${r.to} — ${r.why}.`);
  }
  say('');
  return out.join('\n');
}

main().catch(e => {
  if (e instanceof Stop) {
    console.error(`prepare.mjs: ${e.message}`);
    process.exit(2);
  }
  throw e;
});
