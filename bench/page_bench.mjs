// The page against the native program on a 90-second MIDI piece of 1416 notes at 44100 Hz with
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

// The synthesiser's whole process on the MIDI file, as the page renders it.
function nativeMilliseconds(scratch) {
  const started = process.hrtime.bigint();
  execFileSync(path.join(build, 'velkaresonyth'), ['-q', '--seed=1', '--gain=auto', '--rate=44100', '--tone=organ', 'W3', 'piece.mid'],
    { cwd: scratch, stdio: 'pipe' });
  return Number(process.hrtime.bigint() - started) / 1e6;
}

// An audio worklet on the page's output that tells, on the audio thread, where a crossfade
// between two steady levels (1 and 0.5) begins and ends: the frame and the wall clock (Date.now,
// to the millisecond) at which the audio thread rendered it.
const ProbeScript = `
class CrossfadeProbe extends AudioWorkletProcessor {
  constructor() {
    super();
    this.level = null;
    this.moving = false;
  }
  process(inputs) {
    const samples = inputs[0][0];
    if (!samples) return true;
    for (let i = 0; i < samples.length; i++) {
      const x = samples[i];
      const steady = Math.abs(x - 1) < 1e-5 || Math.abs(x - 0.5) < 1e-5;
      if (this.level === null) {
        if (steady) this.level = x;
      } else if (!this.moving && Math.abs(x - this.level) > 1e-4) {
        this.moving = true;
        this.port.postMessage({ kind: 'start', frame: currentFrame + i, wall: Date.now() });
      } else if (this.moving && steady) {
        this.moving = false;
        this.level = x;
        this.port.postMessage({ kind: 'end', frame: currentFrame + i, wall: Date.now() });
      }
    }
    return true;
  }
}
registerProcessor('crossfade-probe', CrossfadeProbe);
`;

// Number keys pressed as a listener presses them, through the page's own handler, while the
// page's player plays two steady levels in place of the renderings: for each press, when the
// audio thread rendered the crossfade's first and last samples, where on the audio clock the
// crossfade began against the clock the page read at the press, and, as the benchmark measured
// before, when the main thread, polling the gains, saw the change.
async function measureSwitches(page, presses) {
  return page.evaluate(async (probeScript, count) => {
    const { context, analyser, player } = window.velkaresonyth;
    await context.resume();
    await context.audioWorklet.addModule(URL.createObjectURL(new Blob([probeScript], { type: 'text/javascript' })));
    const probe = new AudioWorkletNode(context, 'crossfade-probe');
    const silent = context.createGain();
    silent.gain.value = 0;
    analyser.connect(probe).connect(silent).connect(context.destination);
    const events = [];
    probe.port.onmessage = (event) => events.push(event.data);
    const rate = context.sampleRate;
    const steady = (value) => {
      const buffer = context.createBuffer(1, 60 * rate, rate);
      buffer.getChannelData(0).fill(value);
      return buffer;
    };
    player.load([steady(1), steady(0.5)]);
    player.play();
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    await sleep(500);
    const pressed = [];
    for (let k = 0; k < count; k++) {
      await sleep(150 + 20 * Math.random());
      const target = k % 2 === 0 ? 1 : 0;
      const wall = performance.timeOrigin + performance.now();
      const clock = context.currentTime;
      const started = performance.now();
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: String(target + 1), bubbles: true }));
      const settled = () => player.levels().every((level, i) => Math.abs(level - (i === target ? 1 : 0)) < 1e-3);
      let seenRising = null;
      while (player.playing() && !settled()) {
        if (seenRising === null && player.levels()[target] > 0.01) seenRising = performance.now() - started;
        await sleep(0);
      }
      const seenDone = player.playing() ? performance.now() - started : Infinity;
      pressed.push({ wall, clock, seenRising: seenRising ?? seenDone, seenDone });
    }
    await sleep(300);
    player.pause();
    probe.disconnect();
    return pressed.map((press, k) => {
      const next = pressed[k + 1]?.wall ?? Infinity;
      const start = events.find((e) => e.kind === 'start' && e.wall >= Math.floor(press.wall) && e.wall < next);
      const end = start && events.find((e) => e.kind === 'end' && e.frame > start.frame);
      if (!end) return { ...press, lost: true };
      return {
        ...press,
        rendered: start.wall - press.wall,
        renderedEnd: end.wall - press.wall,
        fromClock: 1000 * (start.frame / rate - press.clock),
        fade: (1000 * (end.frame - start.frame)) / rate,
      };
    });
  }, ProbeScript, presses);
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

// While it plays in two temperaments, the number keys pressed.
await one.page.bringToFront();
await choose(one.page, { temperaments: ['W3', ''], tone: 'organ', rate: 44100, seed: 1 });
await renderChosen(one.page);
const latencies = await one.page.evaluate(() => ({ base: window.velkaresonyth.context.baseLatency, output: window.velkaresonyth.context.outputLatency }));
const switches = await measureSwitches(one.page, 40);
await browser.close();
served.server.close();
otherServed?.server.close();

console.log(`piece: 1416 notes, 90 s, 44100 Hz, organ, Kirnberger III; median of ${runs}`);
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
const measured = switches.filter((s) => !s.lost);
const figures = (values, digits = 1) => `median ${median(values).toFixed(digits)} ms, least ${Math.min(...values).toFixed(digits)}, most ${Math.max(...values).toFixed(digits)}`;
console.log(`switch, ${measured.length} of ${switches.length} presses seen by the probe; the audio output's block ${(1000 * latencies.base).toFixed(1)} ms, its device latency ${(1000 * latencies.output).toFixed(1)} ms (not counted below)`);
console.log(`  key press to the crossfade's first sample rendered (wall clock, to 1 ms):  ${figures(measured.map((s) => s.rendered))}`);
console.log(`  key press to the crossfade's last sample rendered (wall clock, to 1 ms):   ${figures(measured.map((s) => s.renderedEnd))}`);
console.log(`  the crossfade's start against the audio clock the page read at the press: ${figures(measured.map((s) => s.fromClock), 2)}`);
console.log(`  the crossfade's length on the audio clock:                                ${figures(measured.map((s) => s.fade), 2)}`);
console.log(`  the main thread polling the gains, the other rising:                      ${figures(measured.map((s) => s.seenRising))}`);
console.log(`  the main thread polling the gains, the other at full level:               ${figures(measured.map((s) => s.seenDone))}`);
