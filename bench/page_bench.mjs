// The page against the native programs on a 90-second MIDI piece of 1416 notes at 44100 Hz with
// the organ tone, and how soon a switch between temperaments takes effect while it plays.
// Prints figures and ratios; asserts nothing. With OTHER_PAGE_DIR (the page of another build), the
// two pages render in turn in each run, for paired figures.
// usage: node bench/page_bench.mjs BUILD_DIR [RUNS] [OTHER_PAGE_DIR]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { loadPuppeteer, findChromium, serve, launch, openPage, choose, openFile, renderChosen } from '../web/tests/browser_support.mjs';

const build = path.resolve(process.argv[2] || 'build');
const runs = Number(process.argv[3] || 15);
const otherPage = process.argv[4] ? path.resolve(process.argv[4]) : null;

// Four voices, a chord every 244 ticks (480 a quarter, 120 quarters a minute), 1416 notes over
// about 90 s, format 0.
function pieceBytes() {
  const events = [];
  const degrees = [0, 2, 4, 5, 7, 9, 11];
  let count = 0;
  for (let beat = 0; count < 1416; beat++) {
    const root = degrees[(beat * 3) % 7];
    const chord = [48 + root, 55 + root, 60 + ((root + 4) % 12), 64 + ((root + 7) % 12)];
    chord.forEach((key, voice) => {
      const on = beat * 244 + voice * 7;
      events.push([on, 0x90, key, 80], [on + 220, 0x80, key, 0]);
      count++;
    });
  }
  events.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const track = [];
  const varLen = (n) => {
    const out = [n & 0x7f];
    while ((n >>= 7)) out.unshift((n & 0x7f) | 0x80);
    return out;
  };
  let last = 0;
  track.push(0, 0xff, 0x51, 3, 0x07, 0xa1, 0x20);  // 500000 µs a quarter
  for (const [tick, status, key, velocity] of events) {
    track.push(...varLen(tick - last), status, key, velocity);
    last = tick;
  }
  track.push(0, 0xff, 0x2f, 0);
  const u32 = (n) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
  return Buffer.from([...Buffer.from('MThd'), ...u32(6), 0, 0, 0, 1, 1, 0xe0, ...Buffer.from('MTrk'), ...u32(track.length), ...track]);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// The synthesiser's whole process on the note list the companion made of the piece.
function nativeMilliseconds(scratch) {
  const started = process.hrtime.bigint();
  execFileSync(path.join(build, 'velkaresonyth'), ['-q', '--seed=1', '--gain=auto', '--rate=44100', '--tone=organ', '--max-notes=1416', 'W3', 'piece.txt'],
    { cwd: scratch, stdio: 'pipe' });
  return Number(process.hrtime.bigint() - started) / 1e6;
}

const puppeteer = await loadPuppeteer();
const chromium = findChromium();
if (!puppeteer || !chromium) {
  console.log('needs chromium and puppeteer-core (npm ci --prefix web)');
  process.exit(1);
}
const scratch = mkdtempSync(path.join(tmpdir(), 'velkaresonyth-page-bench-'));
const midi = path.join(scratch, 'piece.mid');
writeFileSync(midi, pieceBytes());
execFileSync(path.join(build, 'velkaresonyth-midi'), ['--max-notes', '1416', '-o', 'piece.txt', 'piece.mid'], { cwd: scratch, stdio: 'pipe' });

const served = await serve(path.join(build, 'page'));
const otherServed = otherPage ? await serve(otherPage) : null;
const browser = await launch(puppeteer, chromium);

// A page with the piece open in Kirnberger III: the run in its worker and the click to playable.
async function benchedPage(origin) {
  const one = await openPage(browser, `${origin}/index.html`);
  await openFile(one.page, midi);
  await choose(one.page, { temperaments: ['W3'], tone: 'organ', rate: 44100, seed: 1 });
  const times = { core: [], page: [] };
  async function render() {
    await one.page.bringToFront();  // a page behind another gets no animation frames
    const started = Date.now();
    await renderChosen(one.page);
    times.page.push(Date.now() - started);
    times.core.push(await one.page.evaluate(() => window.velkaresonyth.lastRender.milliseconds));
  }
  return { ...one, times, render };
}

const one = await benchedPage(served.origin);
const other = otherServed ? await benchedPage(otherServed.origin) : null;
const native = [];
for (let run = 0; run < runs; run++) {
  native.push(nativeMilliseconds(scratch));
  const turns = other && run % 2 === 1 ? [other, one] : [one, other];
  for (const turn of turns.filter(Boolean)) await turn.render();
}
const core = one.times.core;
const page = one.times.page;

// While it plays in two temperaments: from the key press to the new rendering's full level.
await one.page.bringToFront();
await choose(one.page, { temperaments: ['W3', ''], tone: 'organ', rate: 44100, seed: 1 });
await renderChosen(one.page);
await one.page.click('#play');
const switches = [];
for (let k = 0; k < 20; k++) {
  await new Promise((resolve) => setTimeout(resolve, 150));
  switches.push(await one.page.evaluate(async (target) => {
    const { player } = window.velkaresonyth;
    const started = performance.now();
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: String(target + 1), bubbles: true }));
    const settled = () => player.levels().every((level, i) => Math.abs(level - (i === target ? 1 : 0)) < 1e-3);
    let heard = null;
    while (player.playing() && !settled()) {
      if (heard === null && player.levels()[target] > 0.01) heard = performance.now() - started;
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
    const done = player.playing() ? performance.now() - started : Infinity;
    return { heard: heard ?? done, done };
  }, k % 2 === 0 ? 1 : 0));
}
await browser.close();
served.server.close();
otherServed?.server.close();

const notes = execFileSync(path.join(build, 'velkaresonyth-midi'), ['--max-notes', '1416', midi]).toString().trim().split('\n').length;
console.log(`piece: ${notes} notes, 90 s, 44100 Hz, organ, Kirnberger III; median of ${runs}`);
console.log(`native synthesiser, the whole process:              ${median(native).toFixed(1)} ms`);
const paired = (a, b) => median(a.map((x, i) => x / b[i])).toFixed(2);
console.log(`page, the synthesiser's run in the worker:          ${median(core).toFixed(1)} ms  (${(median(core) / median(native)).toFixed(2)} × native; run by run ${paired(core, native)})`);
console.log(`page, from the click to the rendering playable:     ${median(page).toFixed(1)} ms  (${(median(page) / median(native)).toFixed(2)} × native)`);
if (other) {
  const { core: otherCore, page: otherPageTimes } = other.times;
  console.log(`the other page (${otherPage}):`);
  console.log(`  the synthesiser's run in the worker:              ${median(otherCore).toFixed(1)} ms  (${(median(otherCore) / median(native)).toFixed(2)} × native; run by run ${paired(otherCore, native)})`);
  console.log(`  from the click to the rendering playable:         ${median(otherPageTimes).toFixed(1)} ms`);
  console.log(`  this page's run against the other's, run by run:  ${paired(core, otherCore)}; click to playable ${paired(page, otherPageTimes)}`);
}
const heard = switches.map((s) => s.heard);
const done = switches.map((s) => s.done);
console.log(`switch, key press to the other rising (audio clock): median ${median(heard).toFixed(1)} ms, most ${Math.max(...heard).toFixed(1)} ms`);
console.log(`switch, key press to the other at full level:        median ${median(done).toFixed(1)} ms, most ${Math.max(...done).toFixed(1)} ms`);
