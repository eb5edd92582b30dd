// The page in headless chromium, driven as a person would: the downloaded WAV files against the
// native program's bytes, switching while it plays, the keyboard's pitch, the layout at a
// desktop's and a phone's size, and nothing asked of another origin.
// Environment: VELKARESONYTH_PAGE_DIR, VELKARESONYTH_BINARY, VELKARESONYTH_EXAMPLES,
// VELKARESONYTH_SCREENSHOTS (where the screenshots go).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { loadPuppeteer, findChromium, serve, launch, openPage, download, choose, openExample, openFile, renderChosen } from './browser_support.mjs';

const SkipCode = 77;
const chromium = findChromium();
const puppeteer = await loadPuppeteer();
if (!chromium || !puppeteer) {
  console.log(`skipped: ${!chromium ? 'no chromium on PATH nor in VELKARESONYTH_CHROMIUM' : 'puppeteer-core is not installed (npm ci in web/)'}`);
  process.exit(SkipCode);
}

const pageDir = path.resolve(process.env.VELKARESONYTH_PAGE_DIR);
const examples = path.resolve(process.env.VELKARESONYTH_EXAMPLES);
const screenshots = path.resolve(process.env.VELKARESONYTH_SCREENSHOTS);
const Seed = 20261226;
const synthesiser = path.resolve(process.env.VELKARESONYTH_BINARY);

let browser;
let served;
const opened = [];

before(async () => {
  served = await serve(pageDir);
  browser = await launch(puppeteer, chromium);
});

after(async () => {
  await browser?.close();
  served?.server.close();
});

async function pageAt(url, viewport) {
  const one = await openPage(browser, url, viewport);
  opened.push({ ...one, url });
  return one;
}

// The native program's WAV file for the same words, run beside a copy of the piece (a note list
// or a MIDI file) and the files they name.
function nativeWav(words, piece, files = []) {
  const scratch = mkdtempSync(path.join(tmpdir(), 'velkaresonyth-native-'));
  for (const file of [piece, ...files]) copyFileSync(file, path.join(scratch, path.basename(file)));
  const report = execFileSync(synthesiser, ['-q', ...words, path.basename(piece)], { cwd: scratch, stdio: 'pipe' });
  assert.equal(report.length, 0);
  return scratch;
}

// The piece is one of the bundled examples by its name, or a file of the disk opened through the
// picker; settings.words are the command line's words for the controls set in settings.more.
async function expectDownloadsAsNative(one, piece, settings) {
  const fromDisk = path.isAbsolute(piece);
  if (fromDisk) await openFile(one.page, piece);
  else await openExample(one.page, piece);
  await choose(one.page, settings);
  const status = await renderChosen(one.page);
  assert.match(status, /^Rendered/);
  assert.match(status, new RegExp(`seed ${settings.seed}`), 'the page shows the seed it used');
  const links = await one.page.$$eval('#downloads a', (all) => all.map((link) => link.download));
  const scala = settings.scala ?? [];
  const choices = [...settings.temperaments.map((word) => (word ? [word] : [])),
    ...(settings.library ?? []).map((name) => [`--temperament=${name}`]),
    ...(scala.length ? [scala.map((file) => `--${file.endsWith('.kbm') ? 'kbm' : 'scl'}=${path.basename(file)}`)] : [])];
  assert.equal(links.length, choices.length);
  const nativeByName = new Map();
  for (const choice of choices) {
    const words = [`--seed=${settings.seed}`, `--gain=${settings.gain ?? 'auto'}`, `--rate=${settings.rate}`,
      `--tone=${settings.tone}`, ...(settings.words ?? []), ...choice];
    const scratch = nativeWav(words, fromDisk ? piece : path.join(examples, piece), scala);
    for (const name of readdirSync(scratch).filter((file) => file.endsWith('.wav'))) {
      nativeByName.set(name, { bytes: readFileSync(path.join(scratch, name)), words });
    }
  }
  const downloads = [];
  for (let i = 0; i < links.length; i++) {
    const got = await download(one, `#downloads a:nth-of-type(${i + 1})`);
    const expected = nativeByName.get(got.name);
    assert.ok(expected, `the page's ${got.name} is none of the native names ${[...nativeByName.keys()].join(', ')}`);
    assert.ok(got.bytes.equals(expected.bytes),
      `${got.name}: ${got.bytes.length} bytes from the page, ${expected.bytes.length} native, words ${expected.words.join(' ')}`);
    nativeByName.delete(got.name);
    downloads.push(got);
  }
  return downloads;
}

test('the chorale in three temperaments and two tones downloads as the native bytes', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  for (const tone of ['organ', 'sine']) {
    await expectDownloadsAsNative(one, 'chorale.txt', { temperaments: ['W3', '', 'M'], tone, rate: 44100, seed: Seed });
  }
});

test('the chorale\'s MIDI file, opened from the disk, downloads as the synthesiser\'s own bytes for it', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  for (const tone of ['harpsichord', 'sine']) {
    await expectDownloadsAsNative(one, path.join(examples, 'chorale.mid'),
      { temperaments: ['W3', '', 'P'], tone, rate: 48000, seed: Seed + 1 });
  }
});

// A Standard MIDI File of one track (480 ticks a quarter, 120 quarters a minute: a tick is
// 1/960 s) from [tick, ...bytes] events in time order.
function midiFile(events) {
  const track = [];
  const varLen = (n) => {
    const out = [n & 0x7f];
    while ((n >>= 7)) out.unshift((n & 0x7f) | 0x80);
    return out;
  };
  let last = 0;
  for (const [tick, ...bytes] of [...events, [events.at(-1)[0], 0xff, 0x2f, 0]]) {
    track.push(...varLen(tick - last), ...bytes);
    last = tick;
  }
  const u32 = (n) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
  return Buffer.from([...Buffer.from('MThd'), ...u32(6), 0, 0, 0, 1, 1, 0xe0, ...Buffer.from('MTrk'), ...u32(track.length), ...track]);
}

// The largest sample's size, and the frequency from the upward zero crossings, of a mono WAV
// file's samples from one time to another.
function measured(wav, fromSeconds, toSeconds) {
  const rate = wav.readUInt32LE(24);
  const samples = [];
  for (let i = Math.round(fromSeconds * rate); i < Math.round(toSeconds * rate); i++) samples.push(wav.readInt16LE(44 + 2 * i));
  const crossings = [];
  for (let i = 1; i < samples.length; i++) {
    if (samples[i - 1] < 0 && samples[i] >= 0) crossings.push(i - 1 + samples[i - 1] / (samples[i - 1] - samples[i]));
  }
  const hz = ((crossings.length - 1) * rate) / (crossings.at(-1) - crossings[0]);
  return { peak: Math.max(...samples.map(Math.abs)), hz };
}

// The frequency the native program's report gives a key in a temperament.
function reportedHz(key, temperamentWords) {
  const scratch = mkdtempSync(path.join(tmpdir(), 'velkaresonyth-key-'));
  writeFileSync(path.join(scratch, 'key.txt'), `0 ${key} 100\n`);
  const report = execFileSync(synthesiser, ['--seed=1', ...temperamentWords, 'key.txt'], { cwd: scratch }).toString();
  return Number(report.match(/([0-9.]+) Hz/g).at(-1).replace(' Hz', ''));
}

// Velocities 127, 64 and 32 on A4, then E4 bent by a quarter of the range (+4096 of the default
// two semitones: +100 cents), each note 400 ms and 200 ms apart. The page's downloads are the
// synthesiser's, and in them the strengths and the bend are heard as the file gives them, the
// bend added to the temperament's own E4.
test('a MIDI file\'s velocities and pitch bend are kept, and --velocity=off evens them', async () => {
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'velkaresonyth-dynamics-')), 'dynamics.mid');
  const note = (tick, key, velocity) => [[tick, 0x90, key, velocity], [tick + 384, 0x80, key, 0]];
  writeFileSync(file, midiFile([...note(0, 69, 127), ...note(576, 69, 64), ...note(1152, 69, 32), [1728, 0xe0, 0x00, 0x60],
    ...note(1728, 64, 127)]));
  const starts = [0, 0.6, 1.2, 1.8];
  const one = await pageAt(`${served.origin}/index.html`);
  const settings = { temperaments: ['', 'W3'], tone: 'sine', rate: 44100, seed: Seed + 5 };
  const downloads = await expectDownloadsAsNative(one, file, settings);
  const bentHz = [];
  for (const [name, words] of [['dynamics_Equal-Temperament_sine_44100.wav', []], ['dynamics_KirnbergerIII(1808)_sine_44100.wav', ['W3']]]) {
    const wav = downloads.find((got) => got.name === name);
    assert.ok(wav, `${name} among ${downloads.map((got) => got.name).join(', ')}`);
    const notes = starts.map((start) => measured(wav.bytes, start + 0.05, start + 0.35));
    const strengths = notes.map((n) => n.peak / notes[0].peak);
    for (const [i, velocity] of [127, 64, 32, 127].entries()) {
      const expected = (velocity / 127) ** 2;
      assert.ok(Math.abs(strengths[i] - expected) < 2e-3, `${name}, velocity ${velocity}: ${strengths[i]} of the loudest, not ${expected}`);
    }
    const expectedHz = reportedHz(64, words) * 2 ** (100 / 1200);
    assert.ok(Math.abs(notes[3].hz - expectedHz) < 0.05, `${name}: the bent E4 at ${notes[3].hz} Hz, not ${expectedHz}`);
    bentHz.push(notes[3].hz);
  }
  assert.ok(Math.abs(bentHz[0] - bentHz[1]) > 0.5, 'the bend lies on each temperament\'s own E4');
  const shown = (await one.page.$eval('#command', (command) => command.textContent)).split('\n');
  assert.deepEqual(shown, [`velkaresonyth --seed=${Seed + 5} --gain=auto --rate=44100 dynamics.mid`,
    `velkaresonyth --seed=${Seed + 5} --gain=auto --rate=44100 W3 dynamics.mid`]);

  // The velocities off: every note at full strength, still as the synthesiser writes it.
  const [even] = await expectDownloadsAsNative(one, file, { ...settings, temperaments: [''], more: { velocity: false },
    words: ['--velocity=off'] });
  const peaks = starts.slice(0, 3).map((start) => measured(even.bytes, start + 0.05, start + 0.35).peak);
  assert.ok(peaks.every((peak) => Math.abs(peak - peaks[0]) <= 1), `peaks ${peaks.join(', ')} under --velocity=off`);
  assert.match(await one.page.$eval('#command', (command) => command.textContent), / --velocity=off dynamics\.mid$/);
});

// A MIDI file whose header promises a track that is not there: the page refuses it in the
// program's own words, as the command line does.
test('a MIDI file the program refuses is refused on the page in the program\'s words', async () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'velkaresonyth-cut-'));
  writeFileSync(path.join(scratch, 'cut.mid'), Buffer.from([...Buffer.from('MThd'), 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xe0]));
  const said = spawnSync(synthesiser, ['-q', '--seed=1', 'cut.mid'], { cwd: scratch });
  assert.equal(said.status, 1);
  const lines = said.stderr.toString().trimEnd().split('\n').map((line) => line.replace(/^velkaresonyth: /, ''));
  const one = await pageAt(`${served.origin}/index.html`);
  await one.page.$('#file').then((picker) => picker.uploadFile(path.join(scratch, 'cut.mid')));
  await one.page.waitForFunction(() => /could not/.test(document.getElementById('piece-status').textContent), { timeout: 20000 });
  assert.equal(await one.page.$eval('#piece-status', (status) => status.textContent), 'cut.mid could not be read as a MIDI file.');
  assert.equal(await one.page.$eval('#piece-notes', (notes) => notes.textContent), lines.join(' '));
  assert.ok(await one.page.$eval('#render', (render) => render.disabled), 'nothing to render');
});

// Note values the browser's own C library would read otherwise: letters where glibc stops,
// hexadecimal, exponents, leading zeros and signs, and cents just above a midpoint between two
// floats, which round up on their 35th digit (at the midpoint itself they would round down).
test('a note list of awkward numbers, opened from the disk, downloads as the native bytes', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'velkaresonyth-awkward-')), 'awkward.txt');
  writeFileSync(file, '0 60e 500\n500 0x1p6 500\n1000 +6.9e3 250\n1250 -6.4E+1 250\n1500 0x1.0cp6 250\n'
    + '1750 52e+ 250\n2000 0x4.3p4 250\n0002250 0069.000 250\n2500 6900.00024414062500000000000000001 2000\n');
  await expectDownloadsAsNative(one, file, { temperaments: ['W3', ''], tone: 'organ', rate: 44100, seed: Seed + 3 });
});

test('temperaments of the library and a Scala scale of the user\'s own download as the native bytes', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  const scl = path.join(path.dirname(examples), 'docs', 'scl');
  await expectDownloadsAsNative(one, 'chorale.txt', {
    temperaments: [], library: ['meantone-1-6', 'equal-19'], scala: [path.join(scl, 'Vallotti-1781.scl'), path.join(scl, 'a4-440.kbm')],
    tone: 'organ', rate: 44100, seed: Seed + 2,
  });
});

test('a page opened from file:// renders and downloads the native bytes, the voicing by loudness included', async () => {
  const one = await pageAt(pathToFileURL(path.join(pageDir, 'index.html')).href);
  await expectDownloadsAsNative(one, 'chorale.txt', { temperaments: ['W3'], tone: 'organ', rate: 22050, gain: '-6', seed: 7,
    more: { voicing: 'equal-loudness' }, words: ['--voicing=equal-loudness'] });
  // What the program says of the voicing, beside its control.
  const said = await one.page.$eval('#voicing-notes', (notes) => notes.textContent);
  assert.match(said, /^voicing equal-loudness: by A-weighting, the notes from -\d+\.\d\d dB to \+0\.00 dB$/);
});

// Each command the page shows, run in a shell beside a copy of the files it names, makes the
// page's download under the same name and with the same bytes.
async function expectCommandsMakeDownloads(one, files) {
  const commands = (await one.page.$eval('#command', (shown) => shown.textContent)).split('\n');
  const count = await one.page.$$eval('#downloads a', (all) => all.length);
  assert.equal(commands.length, count);
  const names = [];
  for (let i = 0; i < count; i++) {
    const scratch = mkdtempSync(path.join(tmpdir(), 'velkaresonyth-command-'));
    for (const file of files) copyFileSync(file, path.join(scratch, path.basename(file)));
    execFileSync('sh', ['-c', commands[i]], { cwd: scratch, stdio: 'pipe', env: { ...process.env, PATH: `${path.dirname(synthesiser)}${path.delimiter}${process.env.PATH}` } });
    const made = readdirSync(scratch).filter((file) => file.endsWith('.wav'));
    assert.equal(made.length, 1, `${commands[i]} made ${made.join(', ')}`);
    const got = await download(one, `#downloads a:nth-of-type(${i + 1})`);
    assert.equal(got.name, made[0], commands[i]);
    assert.ok(got.bytes.equals(readFileSync(path.join(scratch, made[0]))), `${got.name} is not what ${commands[i]} makes`);
    names.push(got.name);
  }
  return { commands, names };
}

test('the commands the page shows make its downloads byte for byte, under the same names', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  // The command line's own tone and rate: no word for them, and the names of the plain command.
  await openExample(one.page, 'chorale.txt');
  await choose(one.page, { temperaments: ['W3', ''], tone: 'sine', rate: 4000, gain: 'full', seed: Seed });
  assert.match(await renderChosen(one.page), /^Rendered/);
  const plain = await expectCommandsMakeDownloads(one, [path.join(examples, 'chorale.txt')]);
  assert.deepEqual(plain.commands, [`velkaresonyth --seed=${Seed} chorale.txt`, `velkaresonyth --seed=${Seed} W3 chorale.txt`]);
  assert.deepEqual(plain.names, ['chorale_Equal-Temperament.wav', 'chorale_KirnbergerIII(1808).wav']);

  // Files whose names the shell must be given in quotes, every argument word, the library and a
  // Scala scale; then a MIDI file, which the synthesiser reads itself.
  const scratch = mkdtempSync(path.join(tmpdir(), 'velkaresonyth-names-'));
  const noteList = path.join(scratch, "the chorale's notes.txt");
  const scale = path.join(scratch, 'Vallotti 1781.scl');
  const midi = path.join(scratch, '-chorale in C.mid');
  copyFileSync(path.join(examples, 'chorale.txt'), noteList);
  copyFileSync(path.join(path.dirname(examples), 'docs', 'scl', 'Vallotti-1781.scl'), scale);
  copyFileSync(path.join(examples, 'chorale.mid'), midi);
  await openFile(one.page, noteList);
  await choose(one.page, {
    temperaments: ['M'], library: ['meantone-1-6'], scala: [scale], tone: 'organ', rate: 22050, gain: '-6', seed: Seed + 3,
    more: { pitch: '415', key: 'Eb', stretch: '1.5', tempo: '3/2' },
  });
  assert.match(await renderChosen(one.page), /^Rendered/);
  const quoted = await expectCommandsMakeDownloads(one, [noteList, scale]);
  for (const command of quoted.commands) assert.ok(command.includes(' --gain=-6 --rate=22050 --tone=organ 415 Eb 1.5 3/2 '), command);
  assert.deepEqual(quoted.commands.map((command) => command.split(' 3/2 ')[1]),
    ["M 'the chorale'\\''s notes.txt'", "--temperament=meantone-1-6 'the chorale'\\''s notes.txt'",
      "'--scl=Vallotti 1781.scl' 'the chorale'\\''s notes.txt'"]);
  const other = await pageAt(`${served.origin}/index.html`);
  await openFile(other.page, midi);
  await choose(other.page, { temperaments: ['W3'], tone: 'harpsichord', rate: 48000, seed: Seed + 4 });
  assert.match(await renderChosen(other.page), /^Rendered/);
  const fromMidi = await expectCommandsMakeDownloads(other, [midi]);
  assert.deepEqual(fromMidi.commands, [`velkaresonyth --seed=${Seed + 4} --gain=auto --rate=48000 --tone=harpsichord W3 './-chorale in C.mid'`]);
  assert.deepEqual(fromMidi.names, ['-chorale in C_KirnbergerIII(1808)_harpsichord_48000.wav']);
});

test('switching during playback keeps the position within one audio block', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  await openExample(one.page, 'chorale.txt');
  await choose(one.page, { temperaments: ['W3', ''], tone: 'organ', rate: 44100, seed: Seed });
  await renderChosen(one.page);
  await one.page.click('#play');
  await one.page.waitForFunction(() => window.velkaresonyth.player.position() > 0.5, { timeout: 10000 });
  const reading = () => one.page.evaluate(() => {
    const { context, player } = window.velkaresonyth;
    return { clock: context.currentTime, position: player.position(), active: player.active(), rate: context.sampleRate };
  });
  const before = await reading();
  await one.page.keyboard.press('2');
  // On a busy machine the audio clock may stand for a while; the reading waits for its next block.
  await one.page.waitForFunction((clock) => window.velkaresonyth.context.currentTime > clock, { timeout: 10000 }, before.clock);
  const afterKey = await reading();
  assert.equal(before.active, 0);
  assert.equal(afterKey.active, 1);
  const drift = (afterKey.position - before.position) - (afterKey.clock - before.clock);
  assert.ok(Math.abs(drift) <= 128 / before.rate, `the position moved ${drift} s beside the clock`);
  assert.ok(afterKey.position > before.position, 'the music went on');
  const pressed = await one.page.$$eval('#switches button', (all) => all.map((b) => b.getAttribute('aria-pressed')));
  assert.deepEqual(pressed, ['false', 'true']);
  // A switch by its button from the keyboard leaves the focus on that button.
  await one.page.focus('#switches button:first-child');
  await one.page.keyboard.press('Enter');
  const focused = await one.page.evaluate(() => ({
    active: window.velkaresonyth.player.active(),
    onButton: document.activeElement === document.querySelector('#switches button:first-child'),
  }));
  assert.deepEqual(focused, { active: 0, onButton: true });
  await one.page.click('#play');
});

// The native program's --intervals=FILE for the same words on a copy of the piece (an example by
// its name, or a file of the disk), its rows by span: each a list of the figures the panel shows
// for a pair (notes, cents, just, from just, beats, partials).
function nativeIntervals(words, piece) {
  const scratch = mkdtempSync(path.join(tmpdir(), 'velkaresonyth-intervals-'));
  const from = path.isAbsolute(piece) ? piece : path.join(examples, piece);
  copyFileSync(from, path.join(scratch, path.basename(piece)));
  execFileSync(synthesiser, ['-q', '--seed=1', ...words, '--intervals=intervals.csv', path.basename(piece)], { cwd: scratch, stdio: 'pipe' });
  const [header, ...rows] = readFileSync(path.join(scratch, 'intervals.csv'), 'utf8').trimEnd().split('\n');
  assert.ok(!rows.some((row) => row.includes('"')), 'no field of these rows is quoted');
  const names = header.split(',');
  const spans = new Map();
  for (const row of rows) {
    const field = Object.fromEntries(row.split(',').map((value, i) => [names[i], value]));
    const key = `${field.start_ms}-${field.end_ms}`;
    if (!spans.has(key)) spans.set(key, { start: Number(field.start_ms), end: Number(field.end_ms), chord: field.notes, pairs: [] });
    spans.get(key).pairs.push([`${field.lower}–${field.upper}`, field.interval_cents, field.just, field.deviation_cents,
      field.beat_hz || field.beat, field.p ? `${field.p}, ${field.q}` : '']);
  }
  return [...spans.values()];
}

// What the panel under the playhead shows with the playhead at a moment: the notes, and the
// figures of each pair.
function chordShownAt(page, seconds) {
  return page.evaluate(async (at) => {
    window.velkaresonyth.player.seek(at);
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const view = document.getElementById('chord-view');
    return {
      notes: view.querySelector('.status')?.textContent ?? view.textContent,
      pairs: [...view.querySelectorAll('tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)),
    };
  }, seconds);
}

test('the chord under the playhead shows the intervals and beats that --intervals=FILE writes', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  await openExample(one.page, 'beats.txt');
  const temperaments = ['', 'J'];
  await choose(one.page, { temperaments, tone: 'organ', rate: 44100, seed: Seed });
  await renderChosen(one.page);
  const shownAt = (seconds) => chordShownAt(one.page, seconds);
  const shown = [];
  for (const [i, word] of temperaments.entries()) {
    await one.page.keyboard.press(String(i + 1));
    const spans = nativeIntervals(['--rate=44100', '--tone=organ', ...(word ? [word] : [])], 'beats.txt');
    assert.equal(spans.length, 3);
    for (const span of spans) {
      const here = await shownAt((span.start + span.end) / 2000);
      assert.deepEqual(here.pairs, span.pairs, `${word || 'ET'} at ${span.start} ms`);
      assert.match(here.notes, new RegExp(`: ${span.chord.split(' ').map((name) => `${name} \\(\\d+\\.\\d\\d\\)`).join(', ')}$`));
      shown.push(here.pairs);
    }
    const silent = await shownAt(6.5);
    assert.deepEqual(silent.pairs, [], 'no chord past the last note');
  }
  // C4-E4 and C4-G4: equal temperament's thirds beat fast, its fifths slowly, just intervals not at all.
  assert.deepEqual(shown[1][0], ['C4–E4', '400.00', '5/4', '13.69', '10.38', '5, 4']);
  assert.deepEqual(shown[2][0], ['C4–G4', '700.00', '3/2', '-1.96', '0.89', '3, 2']);
  assert.deepEqual(shown[4][0], ['C4–E4', '386.31', '5/4', '0.00', '0.00', '5, 4']);
});

// C4 on one channel and E4 on another bent down by a quarter of the range (-100 cents): the panel
// shows the chord as the synthesiser's --intervals=FILE gives it for the MIDI file, the bend in it.
test('the chord under the playhead of a MIDI file is the synthesiser\'s, its bend included', async () => {
  const file = path.join(mkdtempSync(path.join(tmpdir(), 'velkaresonyth-bent-chord-')), 'bent.mid');
  writeFileSync(file, midiFile([[0, 0xe1, 0x00, 0x20], [0, 0x90, 60, 100], [0, 0x91, 64, 100], [960, 0x80, 60, 0], [960, 0x81, 64, 0]]));
  const one = await pageAt(`${served.origin}/index.html`);
  await openFile(one.page, file);
  const temperaments = ['', 'W3'];
  await choose(one.page, { temperaments, tone: 'organ', rate: 44100, seed: Seed });
  assert.match(await renderChosen(one.page), /^Rendered/);
  const shown = [];
  for (const [i, word] of temperaments.entries()) {
    await one.page.keyboard.press(String(i + 1));
    const [span, ...more] = nativeIntervals(['--rate=44100', '--tone=organ', ...(word ? [word] : [])], file);
    assert.equal(more.length, 0);
    const here = await chordShownAt(one.page, 0.5);
    assert.deepEqual(here.pairs, span.pairs, word || 'ET');
    shown.push(here.pairs[0][1]);
  }
  assert.equal(shown[0], '300.00', 'C4 to E4 bent 100 cents down, in equal temperament');
  assert.notEqual(shown[1], shown[0], 'the bend lies on Kirnberger III\'s own E4');
});

// A control's value outside the command line's limits: beside it, the words the program says of
// the same word on standard error.
test('a control beyond its limits shows the program\'s own warning beside it', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  const scratch = mkdtempSync(path.join(tmpdir(), 'velkaresonyth-words-'));
  copyFileSync(path.join(examples, 'chorale.txt'), path.join(scratch, 'chorale.txt'));
  const cases = [{ control: 'pitch', value: '900', words: ['900'] }, { control: 'stretch', value: '12', words: ['12'] }];
  for (const c of cases) {
    await one.page.evaluate(({ control, value }) => {
      const input = document.getElementById(control);
      input.value = value;
      input.dispatchEvent(new Event('change'));
    }, c);
    await one.page.waitForFunction((id) => document.getElementById(id).textContent !== '', {}, `${c.control}-notes`);
    const shown = await one.page.$eval(`#${c.control}-notes`, (notes) => notes.textContent);
    const said = spawnSync(synthesiser, ['-q', '--seed=1', '-o', 'out.wav', ...c.words, 'chorale.txt'], { cwd: scratch })
      .stderr.toString();
    assert.ok(said.includes(`velkaresonyth: ${shown}`), `the page says "${shown}", the program "${said}"`);
  }
});

test('blind mode hides which rendering is which until the listener has chosen', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  await openExample(one.page, 'chorale.txt');
  await choose(one.page, { temperaments: ['W3', '', 'M'], tone: 'sine', rate: 8000, seed: Seed });
  await one.page.click('#blind');
  await renderChosen(one.page);
  const hidden = await one.page.evaluate(() => ({
    switches: [...document.querySelectorAll('#switches button')].map((b) => b.textContent),
    links: [...document.querySelectorAll('#downloads a')].map((a) => a.hasAttribute('href') || /\.wav/.test(a.textContent)),
    command: document.getElementById('command').textContent,
    chord: document.getElementById('chord-view').textContent,
  }));
  assert.deepEqual(hidden.switches, ['1: A', '2: B', '3: C']);
  assert.deepEqual(hidden.links, [false, false, false]);
  assert.equal(hidden.command, '');
  for (const title of ['equal', 'Pietro Aaron', 'Kirnberger III']) assert.ok(!hidden.chord.includes(title), hidden.chord);
  await one.page.keyboard.press('2');
  const playing = await one.page.evaluate(() => window.velkaresonyth.player.active());
  await one.page.click('#reveal');
  const told = await one.page.$eval('#blind-result', (result) => result.textContent);
  const titles = ['equal', 'Pietro Aaron', 'Kirnberger III'];  // the order of the page's list
  assert.match(told, new RegExp(`^You chose B: .*B was ${titles[playing]}`));
  const shown = await one.page.$$eval('#switches button', (all) => all.map((b) => b.textContent));
  assert.deepEqual(shown, titles.map((title, i) => `${i + 1}: ${title}`));
});

// The page's player in an OfflineAudioContext over two steady signals, 1 and 0.5: a switch at
// 0.5 s goes from one to the other in 10 ms, whole, and the sound never drops below the quieter;
// at 0.7 s a switch back, and another halfway through its fade, turn the fade round where it
// stands, without a jump.
test('a switch crossfades in 10 ms, without a gap, and turns round mid-fade without a jump', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  const result = await one.page.evaluate(async () => {
    const rate = 48000;
    const context = new OfflineAudioContext(1, rate, rate);
    const steady = (value) => {
      const buffer = context.createBuffer(1, rate, rate);
      buffer.getChannelData(0).fill(value);
      return buffer;
    };
    const player = window.velkaresonyth.createPlayer(context, context.destination);
    player.load([steady(1), steady(0.5)]);
    player.play();
    const switchAt = (seconds, index) => context.suspend(seconds).then(() => {
      player.switchTo(index);
      context.resume();
    });
    switchAt(0.5, 1);
    switchAt(0.7, 0);
    switchAt(0.705, 1);
    const out = (await context.startRendering()).getChannelData(0);
    const first = out.findIndex((x) => x < 1 - 1e-6);
    const settled = out.findIndex((x, i) => i > first && Math.abs(x - 0.5) < 1e-6);
    const turned = out.findIndex((x, i) => i > 0.7 * rate && x > 0.5 + 1e-6);
    let steepest = 0;
    for (let i = 1; i < rate - 1; i++) steepest = Math.max(steepest, Math.abs(out[i] - out[i - 1]));
    return {
      first: first / rate, frames: settled - first, turned: turned / rate, steepest, linearStep: 0.5 / (0.01 * rate),
      lowest: Math.min(...out.subarray(0, rate - 1)), end: out[rate - 2],
    };
  });
  assert.ok(result.first >= 0.5 && result.first < 0.51, `the fade began at ${result.first} s`);
  assert.ok(Math.abs(result.frames - 480) <= 1, `the fade took ${result.frames} frames, not 480`);
  assert.ok(result.turned >= 0.7 && result.turned < 0.71, `the fade back began at ${result.turned} s`);
  assert.ok(result.steepest <= result.linearStep * 1.001, `a step of ${result.steepest}, the fade's own ${result.linearStep}`);
  assert.ok(result.lowest >= 0.5 - 1e-6, `the sound fell to ${result.lowest}`);
  assert.ok(Math.abs(result.end - 0.5) < 1e-6, `the sound ended at ${result.end}, not the second rendering's 0.5`);
});

// The rendering that ends first, here a muted one half a second long, stops none of the others:
// the one playing goes on to its own end, heard after the other's end has been told to the page.
test('playback goes on until every rendering has ended', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  const heard = await one.page.evaluate(async () => {
    const rate = 48000;
    const context = new OfflineAudioContext(1, rate, rate);
    const steady = (value, seconds) => {
      const buffer = context.createBuffer(1, seconds * rate, rate);
      buffer.getChannelData(0).fill(value);
      return buffer;
    };
    const player = window.velkaresonyth.createPlayer(context, context.destination);
    player.load([steady(1, 0.5), steady(0.5, 1)]);
    player.switchTo(1);
    player.play();
    context.suspend(0.75).then(async () => {
      await new Promise((resolve) => setTimeout(resolve, 100));
      context.resume();
    });
    const out = (await context.startRendering()).getChannelData(0);
    return { early: out[rate / 4], late: Math.min(...out.subarray(rate / 2, rate - 128)) };
  });
  assert.deepEqual(heard, { early: 0.5, late: 0.5 });
});

// The period of what the page's analyser hears, from its zero crossings. A real-time context on
// a busy machine may drop a block now and then; the periods that a drop cuts are left out.
async function heardFrequency(page) {
  return page.evaluate(() => {
    const { analyser, context } = window.velkaresonyth;
    const samples = new Float32Array(analyser.fftSize);
    analyser.getFloatTimeDomainData(samples);
    const crossings = [];
    for (let i = 1; i < samples.length; i++) {
      if (samples[i - 1] < 0 && samples[i] >= 0) crossings.push(i - 1 + samples[i - 1] / (samples[i - 1] - samples[i]));
    }
    const periods = crossings.slice(1).map((c, i) => c - crossings[i]);
    const median = [...periods].sort((a, b) => a - b)[periods.length >> 1];
    const whole = periods.filter((p) => Math.abs(p - median) < 0.01 * median);
    const hz = (whole.length * context.sampleRate) / whole.reduce((sum, p) => sum + p, 0);
    return { hz, periods: periods.length, cut: periods.length - whole.length };
  });
}

test('a key of the on-screen keyboard sounds its temperament\'s frequency', async () => {
  const one = await pageAt(`${served.origin}/index.html`);
  await choose(one.page, { temperaments: ['M'], tone: 'sine', rate: 44100, seed: Seed });
  const cases = [
    { word: 'M', note: 80, title: 'meantone' },  // G#5, far from its equal-tempered pitch in meantone
    { word: '', note: 80, title: 'equal temperament' },
  ];
  const heard = [];
  for (const c of cases) {
    await one.page.evaluate((words) => {
      document.getElementById('keyboard-temperament').value = JSON.stringify(words);
    }, c.word ? [c.word] : []);
    const key = await one.page.$(`#keys button[data-note="${c.note}"]`);
    await key.scrollIntoView();
    const box = await key.boundingBox();
    await one.page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.3);
    await one.page.mouse.down();
    await one.page.waitForFunction(() => {
      const samples = new Float32Array(window.velkaresonyth.analyser.fftSize);
      window.velkaresonyth.analyser.getFloatTimeDomainData(samples);
      const loud = (part) => part.reduce((most, x) => Math.max(most, Math.abs(x)), 0) > 0.2;
      return loud(samples.subarray(0, 1000)) && loud(samples.subarray(samples.length - 1000));
    }, { timeout: 10000 });
    // The analyser holds the last 0.74 s: the note alone, well inside its 1.5 s.
    await new Promise((resolve) => setTimeout(resolve, 800));
    const heardNow = await heardFrequency(one.page);
    const hz = heardNow.hz;
    await one.page.mouse.up();
    await new Promise((resolve) => setTimeout(resolve, 100));
    // The native program's report gives the note's frequency in its temperament.
    const expected = reportedHz(c.note, c.word ? [c.word] : []);
    assert.ok(heardNow.cut < heardNow.periods / 10, `too many periods cut: ${JSON.stringify(heardNow)}`);
    assert.ok(Math.abs(hz - expected) < 0.1, `${c.title} G#5: heard ${hz} Hz, the program says ${expected} Hz (${JSON.stringify(heardNow)})`);
    heard.push(hz);
  }
  assert.ok(Math.abs(heard[0] - heard[1]) > 5, 'meantone and equal temperament sound apart');
});

// Every control shown, inside the page's width, reachable at its own centre and clear of the others.
async function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const controls = [...document.querySelectorAll('button, input, select, a[href], output, progress')];
    const width = document.documentElement.clientWidth;
    const rects = controls.map((control) => ({ control, rect: control.getBoundingClientRect() }));
    const name = (control) => control.id || control.getAttribute('aria-label') || control.textContent.trim().slice(0, 30) || control.tagName;
    for (const { control, rect } of rects) {
      if (rect.width === 0 || rect.height === 0) faults.push(`${name(control)} is not shown`);
      if (rect.left < 0 || rect.right > width + 0.5) faults.push(`${name(control)} lies outside the page's width`);
    }
    for (let i = 0; i < rects.length; i++) {
      for (let j = i + 1; j < rects.length; j++) {
        const a = rects[i].rect;
        const b = rects[j].rect;
        const keys = rects[i].control.closest('#keys') && rects[j].control.closest('#keys');
        if (keys) continue;  // a piano's black keys lie over its white ones; each is checked for a free spot below
        if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5) {
          faults.push(`${name(rects[i].control)} overlaps ${name(rects[j].control)}`);
        }
      }
    }
    for (const { control, rect } of rects) {
      if (!control.closest('#keys')) continue;
      const x = rect.left + rect.width / 2;
      const y = rect.top + (control.classList.contains('white') ? 0.85 : 0.4) * rect.height;
      control.scrollIntoView({ block: 'center' });
      const again = control.getBoundingClientRect();
      const hit = document.elementFromPoint(again.left + (x - rect.left), again.top + (y - rect.top));
      if (hit !== control) faults.push(`key ${name(control)} is covered at its free spot`);
    }
    window.scrollTo(0, 0);
    return faults;
  });
}

test('at 1280×800 and 390×844 every control is visible and none overlaps another', async () => {
  mkdirSync(screenshots, { recursive: true });
  for (const viewport of [{ width: 1280, height: 800 }, { width: 390, height: 844, isMobile: true, hasTouch: true }]) {
    const one = await pageAt(`${served.origin}/index.html`, viewport);
    await openExample(one.page, 'chorale.txt');
    await choose(one.page, { temperaments: ['W3', '', 'M'], tone: 'organ', rate: 44100, seed: Seed });
    await renderChosen(one.page);
    await one.page.evaluate(() => window.velkaresonyth.player.seek(4.2));
    await new Promise((resolve) => setTimeout(resolve, 200));
    assert.deepEqual(await layoutFaults(one.page), [], `${viewport.width}×${viewport.height}`);
    await one.page.screenshot({ path: path.join(screenshots, `page-${viewport.width}x${viewport.height}.png`), fullPage: true });
  }
});

test('no console error and no request outside the page\'s origin', () => {
  assert.ok(opened.length > 0);
  for (const one of opened) {
    assert.deepEqual(one.seen.errors, [], one.url);
    const origin = one.url.startsWith('file:') ? 'file://' : served.origin;
    const outside = one.seen.requests.filter((url) => !url.startsWith(origin) && !url.startsWith('blob:') && !url.startsWith('data:'));
    assert.deepEqual(outside, [], one.url);
  }
});
