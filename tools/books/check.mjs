// Checks the book texts in data/books/ as the program and the narration will take them, and
// lists the rhyme readings to look at (data/books/<key>/rhymes.md). prepare.mjs runs it after
// writing; on its own, after editing a text or a companion by hand:
//
//   node tools/books/check.mjs
//
// Exits non-zero when any file breaks a rule; the rhyme list is advice and never fails the run.
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import * as T from './tables.mjs';

export const MARKS = '，；。！？：、';
const MAX_PIECES = 45;
const SYLLABLE = /[a-zü]+[1-5]=?/g;

export function isHan(c) {
  return /\p{Script=Han}/u.test(c);
}

export function numeral(n) {
  const digits = '零一二三四五六七八九';
  if (n < 1 || n > 99)
    throw new Error(`no numeral for ${n}`);
  if (n < 10)
    return digits[n];
  const tens = Math.floor(n / 10);
  return (tens === 1 ? '' : digits[tens]) + '十' + (n % 10 === 0 ? '' : digits[n % 10]);
}

// ---------------------------------------------------------------------------------------------
// Reading the files.

// The text of a data file if it is UTF-8 without a byte-order mark, with LF line ends and a
// final newline; otherwise null, with the reason in problems.
function readDataFile(path, problems) {
  if (!existsSync(path)) {
    problems.push(`${path}: missing`);
    return null;
  }
  const bytes = readFileSync(path);
  if (bytes.length >= 3 && bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf)
    problems.push(`${path}: starts with a byte-order mark`);
  let text;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    problems.push(`${path}: not UTF-8`);
    return null;
  }
  text = text.replace(/^\uFEFF/, '');
  if (text.includes('\r'))
    problems.push(`${path}: has CR line ends (LF only)`);
  if (!text.endsWith('\n'))
    problems.push(`${path}: no newline at the end`);
  return text.replace(/\r/g, '');
}

function fileLines(text) {
  return text.replace(/\n$/, '').split('\n');
}

// The records of a volume file: [{ number, heading, lines, at }] (at: 1-based line of the number).
function parseVolume(text, name, problems) {
  const lines = fileLines(text);
  const pieces = [];
  let i = 0;
  const where = n => `${name}:${n + 1}`;
  while (i < lines.length) {
    const numberLine = lines[i];
    if (!/^[0-9]+$/.test(numberLine)) {
      problems.push(`${where(i)}: "${numberLine}" where the number of piece ${pieces.length + 1} belongs`);
      return pieces;
    }
    if (Number(numberLine) !== pieces.length + 1 || numberLine !== String(pieces.length + 1))
      problems.push(`${where(i)}: piece number ${numberLine}, expected ${pieces.length + 1}`);
    const piece = { number: pieces.length + 1, heading: lines[i + 1] ?? '', lines: [], at: i + 1 };
    if (i + 1 >= lines.length || /^[0-9]+$/.test(piece.heading))
      problems.push(`${where(i)}: piece ${piece.number} has no heading`);
    i += 2;
    while (i < lines.length && !/^[0-9]+$/.test(lines[i]))
      piece.lines.push(lines[i++]);
    pieces.push(piece);
  }
  return pieces;
}

// Rules every line of a volume file keeps, whatever the book.
function checkLine(line, where, problems) {
  if (line === '')
    problems.push(`${where}: empty line`);
  if (/^\s|\s$/.test(line))
    problems.push(`${where}: blank at the start or end of "${line}"`);
  if (line.includes(','))
    problems.push(`${where}: ASCII comma in "${line}"`);
  if (line.startsWith('"'))
    problems.push(`${where}: starts with a double quote: "${line}"`);
}

function checkVolume(pieces, name, text, problems) {
  if (pieces.length === 0)
    problems.push(`${name}: no pieces`);
  if (pieces.length > MAX_PIECES)
    problems.push(`${name}: ${pieces.length} pieces, more than ${MAX_PIECES}`);
  fileLines(text).forEach((line, i) => checkLine(line, `${name}:${i + 1}`, problems));
  for (const p of pieces) {
    const where = `${name} piece ${p.number}`;
    // A heading is words of Han characters (a title may carry ·) with single blanks between.
    if (!/^[\p{Script=Han}·]+( [\p{Script=Han}·]+)*$/u.test(p.heading))
      problems.push(`${where}: heading "${p.heading}" is not Han words separated by single blanks`);
    const count = p.lines.length;
    if (count < 2 || count > 12 || count % 2 !== 0)
      problems.push(`${where}: ${count} verse lines (an even number from 2 to 12)`);
    p.lines.forEach((line, j) => {
      if (!new RegExp(`^(\\p{Script=Han}+[${MARKS}])+$`, 'u').test(line))
        problems.push(`${where} line ${j + 1}: "${line}" is not phrases of Han characters each closed by one full-width mark`);
    });
  }
}

// A companion line must be its text line with each Han character turned into one syllable:
// syllables apart by one blank, marks kept in place and joined to the syllable before them.
function companionPattern(textLine) {
  if (/^[0-9]+$/.test(textLine))
    return new RegExp(`^${textLine}$`);
  let pattern = '';
  let lastWasSyllable = false;
  for (const c of textLine) {
    if (isHan(c)) {
      pattern += (lastWasSyllable ? ' ' : '') + '[a-zü]+[1-5]=?';
      lastWasSyllable = true;
    } else if (!/\s/.test(c)) {
      pattern += c.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
      lastWasSyllable = false;
    }
  }
  return new RegExp(`^${pattern}$`, 'u');
}

function checkCompanion(text, companion, name, problems) {
  const textLines = fileLines(text);
  const lines = fileLines(companion);
  if (lines.length !== textLines.length)
    problems.push(`${name}: ${lines.length} lines for the text's ${textLines.length}`);
  let bad = 0;
  textLines.forEach((t, i) => {
    if (i < lines.length && !companionPattern(t).test(lines[i])) {
      if (++bad <= 5)
        problems.push(`${name}:${i + 1}: "${lines[i]}" does not follow "${t}" syllable for character`);
    }
  });
  if (bad > 5)
    problems.push(`${name}: ${bad - 5} more lines that do not follow the text`);
  return bad === 0 && lines.length === textLines.length;
}

// ---------------------------------------------------------------------------------------------
// Book shapes, so that a hand edit cannot quietly break what the cut made.

const SHENGLV_SHAPE = [[3, 3], [5], [5], [5], [3, 3], [5], [5], [5], [7], [7]];

function phraseLengths(line) {
  return line.split(new RegExp(`[${MARKS}]`)).filter(Boolean).map(p => [...p].length);
}

function checkShape(key, volumeName, pieces, name, problems) {
  for (const p of pieces) {
    const where = `${name} piece ${p.number}`;
    const shapes = p.lines.map(phraseLengths);
    if (key === 'shenglv') {
      if (!/^[一二三四五六七八九十]+ \p{Script=Han} 其[一二三]$/u.test(p.heading))
        problems.push(`${where}: heading "${p.heading}" is not like 一 东 其一`);
      if (p.lines.length !== 12) {
        problems.push(`${where}: 声律启蒙 pieces have twelve lines`);
        continue;
      }
      const exception = T.shenglvLastPair[`${volumeName} ${p.heading}`];
      const last = exception ? exception.shape : [4, shapes[10][1]];
      const expected = [...SHENGLV_SHAPE, last, last];
      if (!exception && last[1] !== 6 && last[1] !== 7)
        problems.push(`${where}: lines 11 and 12 are 4 + ${last[1]} characters (4 + 6 or 4 + 7)`);
      shapes.forEach((s, j) => {
        if (s.join(',') !== expected[j].join(','))
          problems.push(`${where} line ${j + 1}: phrases of ${s.join(',')} characters, the shape has ${expected[j].join(',')}`);
        const end = p.lines[j].slice(-1);
        const wanted = j === 10 ? '；' : j % 2 === 0 ? '，' : '。';
        if (end !== wanted)
          problems.push(`${where} line ${j + 1}: ends with ${end}, not ${wanted}`);
      });
    } else if (key === 'sanzijing' || key === 'dizigui') {
      shapes.forEach((s, j) => {
        if (s.some(n => n !== 3) || s.length > 2)
          problems.push(`${where} line ${j + 1}: not one or two three-character phrases`);
      });
    } else if (key === 'qianziwen') {
      shapes.forEach((s, j) => {
        if (s.join(',') !== '4')
          problems.push(`${where} line ${j + 1}: not one four-character phrase`);
      });
    } else {
      // The volume's name says the form: 五言/七言 the verse length, 绝句/律诗 the line count.
      const length = volumeName.startsWith('五言') ? 5 : volumeName.startsWith('七言') ? 7 : 0;
      const count = /^..绝句/.test(volumeName) ? 4 : /^..律诗/.test(volumeName) ? 8 : 0;
      if (length === 0 || count === 0)
        problems.push(`${name}: the volume name ${volumeName} names no form`);
      if (p.lines.length !== count)
        problems.push(`${where}: ${p.lines.length} lines in a volume of ${volumeName}`);
      shapes.forEach((s, j) => {
        if (s.join(',') !== String(length))
          problems.push(`${where} line ${j + 1}: not one verse of ${length} characters`);
      });
      if (p.heading.split(' ').length < 2)
        problems.push(`${where}: heading "${p.heading}" has no poet after the title`);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Characters the program cannot show.

function pythonWithFontTools() {
  for (const python of [process.env.BOOKS_PYTHON, '/usr/bin/python3', 'python3'].filter(Boolean)) {
    try {
      execFileSync(python, ['-c', 'import fontTools'], { stdio: 'ignore' });
      return python;
    } catch {
      // try the next
    }
  }
  return null;
}

function glyphProblems(texts, problems) {
  const python = pythonWithFontTools();
  if (!python) {
    problems.push('no Python with fontTools to check the characters (apt-get install -y python3-fonttools, or set BOOKS_PYTHON)');
    return;
  }
  const all = texts.map(t => t.text).join('\n');
  const out = execFileSync(python, [join(dirname(fileURLToPath(import.meta.url)), 'glyphs.py')], { input: all, encoding: 'utf8' });
  for (const line of out.split('\n').filter(Boolean)) {
    const [c, ...lacks] = line.split(' ');
    const first = texts.find(t => t.text.includes(c));
    const lineNo = fileLines(first.text).findIndex(l => l.includes(c)) + 1;
    problems.push(`${first.name}:${lineNo}: ${c} (U+${c.codePointAt(0).toString(16).toUpperCase()}) is missing from ${lacks.join(', ')}`);
  }
}

// ---------------------------------------------------------------------------------------------
// Rhymes.

const INITIALS = ['zh', 'ch', 'sh', 'b', 'p', 'm', 'f', 'd', 't', 'n', 'l', 'g', 'k', 'h', 'j', 'q', 'x', 'r', 'z', 'c', 's'];

function finalOf(syllable) {
  let s = syllable.replace(/[1-5]=?$/, '').replace(/v/g, 'ü');
  if (s.startsWith('y')) {
    s = s.slice(1);
    if (s.startsWith('u'))
      return 'ü' + s.slice(1); // yu yue yuan yun
    return s.startsWith('i') ? s : 'i' + s; // yi yin ying / ya ye yao you yan yang yong
  }
  if (s.startsWith('w')) {
    s = s.slice(1);
    return s.startsWith('u') ? s : 'u' + s; // wu / wa wo wai wei wan wen wang weng
  }
  const initial = INITIALS.find(i => s.startsWith(i)) ?? '';
  let f = s.slice(initial.length);
  if (['j', 'q', 'x'].includes(initial) && f.startsWith('u'))
    f = 'ü' + f.slice(1);
  if (f === 'i' && ['zh', 'ch', 'sh', 'r', 'z', 'c', 's'].includes(initial))
    return '-i';
  return f;
}

// Mandarin rhyme groups, loose as in recitation: finals that differ only in their medial rhyme.
const GROUPS = {
  A: ['a', 'ia', 'ua'],
  O: ['o', 'uo', 'e'],
  E: ['ie', 'üe', 'ue', 'ê'],
  I: ['i', '-i', 'er'],
  EI: ['ei', 'ui', 'uei'],
  U: ['u', 'ü'],
  AI: ['ai', 'uai'],
  AO: ['ao', 'iao'],
  OU: ['ou', 'iu', 'iou'],
  AN: ['an', 'ian', 'uan', 'üan'],
  EN: ['en', 'in', 'un', 'uen', 'ün'],
  ANG: ['ang', 'iang', 'uang'],
  ONG: ['eng', 'ing', 'ong', 'iong', 'ueng'],
};
const GROUP_NAMES = Object.fromEntries(Object.entries(GROUPS).map(([g, finals]) =>
  [g, [...new Set(finals.filter(f => f !== 'ue' && f !== 'uei').map(f => (f.startsWith('-') ? f : `-${f}`)))].join('/')]));

export function groupOf(syllable) {
  const f = finalOf(syllable);
  return Object.keys(GROUPS).find(g => GROUPS[g].includes(f)) ?? `?${f}`;
}

function toneClass(syllable) {
  const tone = /([1-5])=?$/.exec(syllable)?.[1];
  return tone === '1' || tone === '2' ? 'level' : tone === '3' || tone === '4' ? 'oblique' : 'neutral';
}

function lastSyllable(companionLine) {
  const all = companionLine.match(SYLLABLE) ?? [];
  return all[all.length - 1];
}

function describe(syllable) {
  return `${GROUP_NAMES[groupOf(syllable)] ?? groupOf(syllable)}, ${toneClass(syllable)}`;
}

function manualDecision(key, volume, number, line, reading) {
  const d = T.rhymeDecisions.find(r => r.book === key && r.volume === volume && r.piece === number && r.line === line && r.reading === reading);
  return d ? `${d.decision} (decided)` : '';
}

// The flagged line-final readings of one volume: [{ number, heading, line, text, reading, expect, decision }].
function rhymeFlags(key, volume, pieces, companionPieces) {
  const flags = [];
  pieces.forEach((p, i) => {
    const cp = companionPieces[i];
    const finals = p.lines.map((_, j) => lastSyllable(cp.lines[j]));
    const flag = (j, expect, decision) => flags.push({
      number: p.number, heading: p.heading, line: j + 1, text: p.lines[j], reading: finals[j], expect,
      decision: decision ? `${decision} (decided)` : manualDecision(key, volume, p.number, j + 1, finals[j]),
    });
    if (key === 'shenglv') {
      const [numberWord, rhymeChar] = p.heading.split(' ');
      const rhymeReading = cp.heading.match(SYLLABLE)[[...numberWord].length];
      const group = groupOf(rhymeReading);
      const old = T.shenglvOldRhymes[rhymeChar] ?? [];
      for (let j = 1; j < p.lines.length; j += 2) {
        const g = groupOf(finals[j]);
        const tone = toneClass(finals[j]);
        if (g === group && tone === 'level')
          continue;
        const decision = tone === 'level' && old.includes(g)
          ? `old rhyme: the ${rhymeChar} rhyme holds ${GROUP_NAMES[g]} words; the reading stands`
          : '';
        flag(j, `${rhymeChar} ${rhymeReading} (${GROUP_NAMES[group]}, level)`, decision);
      }
    } else {
      const even = [];
      for (let j = 1; j < p.lines.length; j += 2)
        even.push(j);
      const majority = (values, tieBreak) => {
        const counts = new Map();
        for (const v of values)
          counts.set(v, (counts.get(v) ?? 0) + 1);
        const best = Math.max(...counts.values());
        const top = [...counts].filter(([, n]) => n === best).map(([v]) => v);
        return top.length === 1 ? top[0] : top.includes(tieBreak) ? tieBreak : null;
      };
      // A tie of tone classes goes to the level tone, the rhyme of nearly every regulated poem.
      // The first line often rhymes too: in the rhyme's tone class it settles a tie of groups.
      const tone = majority(even.map(j => toneClass(finals[j])), null) ?? 'level';
      const firstFits = toneClass(finals[0]) === tone;
      const group = majority(even.map(j => groupOf(finals[j])), firstFits ? groupOf(finals[0]) : null);
      const oldPair = (a, b) => T.poemOldRhymes.some(([x, y]) => (x === a && y === b) || (x === b && y === a));
      const expect = group === null
        ? `the other rhyme line${even.length > 2 ? 's' : ''} (${even.map(j => finals[j]).join(', ')})`
        : `${GROUP_NAMES[group]}, ${tone}`;
      for (const j of even) {
        const g = groupOf(finals[j]);
        const t = toneClass(finals[j]);
        if (g === group && t === tone)
          continue;
        // With no group in the majority, a line is an old rhyme when every other rhyme line is
        // of its group or of one that rhymed with it.
        const old = t === tone && (group !== null
          ? oldPair(g, group)
          : even.every(k => groupOf(finals[k]) === g || oldPair(groupOf(finals[k]), g)));
        const others = group !== null ? GROUP_NAMES[group] : 'the other rhyme lines';
        flag(j, expect, old ? `old rhyme: ${GROUP_NAMES[g]} rhymed with ${others}; the reading stands` : '');
      }
    }
  });
  return flags;
}

function cell(s) {
  return String(s).replace(/\|/g, '/');
}

// Decisions a reviewer wrote into rhymes.md, by row, so that a rerun keeps them.
function writtenDecisions(path) {
  const decisions = new Map();
  if (!existsSync(path))
    return decisions;
  for (const row of readFileSync(path, 'utf8').split('\n')) {
    const cells = row.split('|').map(c => c.trim());
    if (cells.length < 9 || !/^[0-9]+/.test(cells[2]) || !/^[0-9]+$/.test(cells[3]))
      continue;
    const decision = cells.slice(7, -1).join('|').trim();
    // The check's own decisions end in "(decided)" and are made afresh on every run.
    if (decision !== '' && !decision.endsWith('(decided)'))
      decisions.set([cells[1], cells[2].split(' ')[0], cells[3], cells[4], cells[5]].join('|'), decision);
  }
  return decisions;
}

function writeRhymes(dir, title, volumes) {
  const path = join(dir, 'rhymes.md');
  const written = writtenDecisions(path);
  const out = [`# ${title}: line-final readings that break the rhyme`, '',
    'Made by `tools/books/check.mjs` from the companions (`<n>.pinyin.txt`). Each row is a reading at the',
    'end of a rhyming line whose final, taken loosely as a Mandarin rhyme group, or whose tone class',
    '(level: tones 1 and 2; oblique: 3 and 4) differs from the rhyme it stands in. A wrong reading of',
    'a character with several readings shows here; so do true rhymes of the old sound system and',
    'entering-tone words whose Mandarin tone moved. Write the decision in the last column (for',
    'example "stands", or the corrected reading once the companion has it); a rerun keeps what is',
    'written there. Rows that end in "(decided)" were settled by a rule or by the preparer and are',
    'made afresh on each run.', ''];
  let total = 0;
  let decided = 0;
  for (const v of volumes) {
    if (v.flags.length === 0)
      continue;
    out.push(`## ${v.name}`, '', '| Volume | Piece | Line | Text | Reading | Rhymes with | Decision |', '|---|---|---|---|---|---|---|');
    for (const f of v.flags) {
      const piece = `${f.number} ${f.heading}`;
      const key = [v.name, String(f.number), String(f.line), f.text, f.reading].join('|');
      const decision = written.get(key) ?? f.decision;
      total++;
      if (decision !== '')
        decided++;
      out.push(`| ${cell(v.name)} | ${cell(piece)} | ${f.line} | ${cell(f.text)} | ${f.reading} | ${cell(f.expect)} | ${cell(decision)} |`);
    }
    out.push('');
  }
  if (total === 0)
    out.push('Every line-final reading keeps its rhyme.', '');
  writeFileSync(path, out.join('\n'));
  return { total, decided };
}

// ---------------------------------------------------------------------------------------------

export function checkBooks(root) {
  const problems = [];
  const texts = [];
  const summary = [];
  for (const { key, title } of T.shelf) {
    const dir = join(root, 'data', 'books', key);
    const bookFile = readDataFile(join(dir, 'book.txt'), problems);
    if (bookFile === null)
      continue;
    const [bookTitle, ...names] = fileLines(bookFile);
    if (bookTitle !== title)
      problems.push(`${key}/book.txt: title "${bookTitle}", expected ${title}`);
    if (names.length === 0)
      problems.push(`${key}/book.txt: no volumes`);
    names.forEach((n, i) => checkLine(n, `${key}/book.txt:${i + 2}`, problems));
    if (new Set(names).size !== names.length)
      problems.push(`${key}/book.txt: two volumes of one name`);
    texts.push({ name: `${key}/book.txt`, text: bookFile });

    // review.md is the reviewer's account of the companions, written by hand beside them.
    const expectedFiles = new Set(['book.txt', 'rhymes.md', 'review.md']);
    names.forEach((_, i) => ['txt', 'pinyin.txt', 'pinyin.converter.txt'].forEach(ext => expectedFiles.add(`${i + 1}.${ext}`)));
    for (const file of existsSync(dir) ? readdirSync(dir) : [])
      if (!expectedFiles.has(file))
        problems.push(`${key}/${file}: not a file of this book (book.txt names ${names.length} volumes)`);

    let pieceCount = 0;
    const rhymeVolumes = [];
    names.forEach((volumeName, i) => {
      const name = `${key}/${i + 1}.txt`;
      const text = readDataFile(join(dir, `${i + 1}.txt`), problems);
      if (text === null)
        return;
      texts.push({ name, text });
      const pieces = parseVolume(text, name, problems);
      pieceCount += pieces.length;
      checkVolume(pieces, name, text, problems);
      checkShape(key, volumeName, pieces, name, problems);
      let reviewed = null;
      for (const ext of ['pinyin.converter.txt', 'pinyin.txt']) {
        const companionName = `${key}/${i + 1}.${ext}`;
        const companion = readDataFile(join(dir, `${i + 1}.${ext}`), problems);
        if (companion !== null && checkCompanion(text, companion, companionName, problems) && ext === 'pinyin.txt')
          reviewed = companion;
      }
      if (reviewed !== null && (key === 'shenglv' || key === 'qianjiashi' || key === 'tangshi'))
        rhymeVolumes.push({ name: volumeName, flags: rhymeFlags(key, volumeName, pieces, parseVolume(reviewed, `${key}/${i + 1}.pinyin.txt`, [])) });
    });
    let rhymes = '';
    if (rhymeVolumes.length > 0) {
      const { total, decided } = writeRhymes(dir, title, rhymeVolumes);
      rhymes = `; rhymes: ${total} flagged, ${decided} decided, ${total - decided} for the reviewer`;
    }
    summary.push(`${key} ${title}: ${names.length} volume${names.length === 1 ? '' : 's'}, ${pieceCount} pieces${rhymes}`);
  }
  glyphProblems(texts, problems);
  for (const line of summary)
    console.log(line);
  for (const p of problems)
    console.log(`problem: ${p}`);
  console.log(problems.length === 0 ? 'all book files keep the rules' : `${problems.length} problems`);
  return problems.length === 0;
}

if (resolve(process.argv[1] ?? '') === fileURLToPath(import.meta.url)) {
  const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
  process.exitCode = checkBooks(root) ? 0 : 1;
}
