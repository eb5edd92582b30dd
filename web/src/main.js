// The page: wires the panels to the worker, the player and the keyboard.
import { startRenderer } from './renderer.js';
import { audioBufferOf } from './wav_samples.js';
import { createPlayer } from './player.js';
import { buildSettings, chosenTemperaments, keyboardChoices, watchScala, controlWords, commandWords, pitchWords, showControlNotes, controlIds, offerMidiChoices } from './settings.js';
import { watchFiles } from './files.js';
import { fileWord, shellLine } from './command_line.js';
import { drawChart } from './chart.js';
import { chordAt, showChord, spansOfCsv } from './chord_view.js';
import { createKeyboard } from './keyboard.js';
import { createListenPanel } from './listen_panel.js';

const element = (id) => document.getElementById(id);
const decoder = new TextDecoder();

// Which control a diagnostic of a run belongs beside, by what it speaks of.
const DiagnosticPlaces = [
  [/gain|clip|saturat/i, 'gain'],
  [/half the rate|folds|sample rate|--rate/i, 'rate'],
  [/--tone/i, 'tone'],
  [/--seed/i, 'seed'],
  [/voicing/i, 'voicing'],
];

function placeOf(line) {
  const found = DiagnosticPlaces.find(([pattern]) => pattern.test(line));
  return found ? found[1] : 'piece';
}

function clock(seconds) {
  const minutes = Math.floor(seconds / 60);
  return `${minutes}:${(seconds - 60 * minutes).toFixed(1).padStart(4, '0')}`;
}

async function start() {
  const renderer = startRenderer(WorkerScript);
  const tables = await renderer.ask('tables');
  buildSettings(tables);

  const context = new AudioContext();
  const master = context.createGain();
  const analyser = context.createAnalyser();
  analyser.fftSize = 32768;
  master.connect(analyser).connect(context.destination);
  const player = createPlayer(context, master);

  const listen = createListenPanel(player);
  const page = { piece: null };

  const keyboardChoice = element('keyboard-temperament');
  keyboardChoices(tables).forEach((temperament) => {
    const choice = document.createElement('option');
    choice.value = JSON.stringify(temperament.words);
    choice.textContent = temperament.title;
    keyboardChoice.append(choice);
  });
  const keyboard = createKeyboard({
    context, output: master, renderer,
    wordsOf: () => pitchWords(controlWords(), JSON.parse(keyboardChoice.value)),
  });

  // ---- Settings: each control's words checked alone, the chart from the chosen temperaments
  async function checkControl(control) {
    const answer = await renderer.ask('check', { words: controlWords()[control] });
    showControlNotes(control, answer.error ? [answer.error] : answer.notes);
  }

  async function redrawChart() {
    const words = controlWords();
    const rows = [];
    const refused = [];
    for (const temperament of chosenTemperaments(tables)) {
      const answer = await renderer.ask('check', { words: pitchWords(words, temperament.words), files: temperament.files });
      if (answer.error) refused.push(answer.error);
      else rows.push({ label: temperament.title, chart: answer.chart });
    }
    element('scala-notes').textContent = refused.join(' ');
    drawChart(element('chart-view'), rows);
  }

  controlIds().forEach((control) => {
    element(control).addEventListener('change', () => {
      checkControl(control);
      redrawChart();
    });
  });
  element('temperaments').addEventListener('change', redrawChart);
  element('library').addEventListener('change', redrawChart);
  watchScala(redrawChart);
  redrawChart();

  // ---- The piece: a note list, or a MIDI file that the program reads itself
  async function openPiece({ name, bytes }) {
    element('piece-notes').textContent = '';
    const word = fileWord(name);
    const found = await renderer.ask('piece', { piece: { name, bytes }, word });
    if (found.error) {
      element('piece-status').textContent = `${name} could not be opened.`;
      return;
    }
    if (found.midi && found.refusal.length > 0) {
      element('piece-status').textContent = `${name} could not be read as a MIDI file.`;
      element('piece-notes').textContent = found.refusal.join(' ');
      return;
    }
    page.piece = { name, word, bytes, midi: found.midi };
    offerMidiChoices(found.midi);
    const lines = found.midi ? 0 : decoder.decode(bytes).split('\n').filter((line) => line.trim() !== '').length;
    element('piece-status').textContent = found.midi ? `${name} open (a MIDI file): ${found.notes} notes.` : `${name} open: ${lines} lines.`;
    element('render').disabled = false;
  }
  watchFiles(BundledExamples, openPiece);

  // ---- Rendering every chosen temperament at one gain
  function showDiagnostics(results) {
    const byPlace = new Map();
    results.forEach((result) => result.diagnostics.forEach((line) => {
      const place = placeOf(line);
      if (!byPlace.has(place)) byPlace.set(place, new Set());
      byPlace.get(place).add(line.replace(/^velkaresonyth: /, ''));
    }));
    ['gain', 'rate', 'tone', 'seed', 'voicing'].forEach((control) => {
      if (byPlace.has(control)) showControlNotes(control, [...byPlace.get(control)]);
    });
    element('piece-notes').textContent = [...(byPlace.get('piece') || [])].join(' ');
  }

  async function renderPiece() {
    if (!page.piece) return;
    const temperaments = chosenTemperaments(tables);
    if (temperaments.length === 0) {
      element('render-status').textContent = 'Choose at least one temperament.';
      return;
    }
    const words = controlWords();
    const { midi } = page.piece;
    const jobs = temperaments.map((t) => ({
      label: t.title, words: [...commandWords(words, t.words, midi), page.piece.word], chordWords: pitchWords(words, t.words, midi),
      files: t.files,
    }));
    // The command that makes the same file, for a MIDI file as for a note list.
    const commands = jobs.map((job) => shellLine('velkaresonyth', job.words));
    const titles = temperaments.map((t) => t.title);
    element('render').disabled = true;
    element('progress').value = 0;
    element('render-status').textContent = `Rendering ${jobs.length} temperaments…`;
    const started = performance.now();
    try {
      const results = await renderer.ask('render', { jobs, piece: { name: page.piece.name, bytes: page.piece.bytes }, word: page.piece.word },
        (share) => { element('progress').value = share; });
      window.velkaresonyth.lastRender = { milliseconds: results.reduce((sum, result) => sum + result.milliseconds, 0) };
      showDiagnostics(results);
      const failed = results.filter((result) => !result.wav);
      if (failed.length > 0) {
        element('render-status').textContent = `The program refused the piece: ${failed[0].report.concat(failed[0].diagnostics).join(' ')}`;
        return;
      }
      const renderings = results.map((result, i) => ({
        title: titles[i], wav: result.wav, fileName: result.fileName,
        chords: result.chords && !result.chords.error ? spansOfCsv(result.chords.csv) : [],
        command: commands[i],
      }));
      player.load(renderings.map((r) => audioBufferOf(context, r.wav)), true);
      listen.present(renderings);
      element('play').disabled = false;
      element('seek').disabled = false;
      const seconds = ((performance.now() - started) / 1000).toFixed(2);
      element('render-status').textContent = `Rendered ${results.length} in ${seconds} s with seed ${element('seed').value}.`;
    } catch (error) {
      element('render-status').textContent = `Rendering failed: ${error.message}`;
    } finally {
      element('render').disabled = false;
    }
  }
  element('render').addEventListener('click', renderPiece);

  // ---- Transport, switches and the chord under the playhead
  async function togglePlay() {
    if (context.state === 'suspended') await context.resume();
    if (player.playing()) player.pause();
    else player.play();
  }
  element('play').addEventListener('click', togglePlay);
  element('seek').addEventListener('input', () => player.seek(Number(element('seek').value) * player.duration()));
  player.onChange(() => {
    element('play').textContent = player.playing() ? 'Pause' : 'Play';
  });
  window.addEventListener('keydown', (event) => {
    if ((event.target instanceof Element && event.target.closest('input, select, textarea')) || event.ctrlKey || event.metaKey || event.altKey) return;
    if (/^[1-9]$/.test(event.key)) listen.choose(Number(event.key) - 1);
    if (event.key === ' ' && !(event.target instanceof Element && event.target.closest('button')) && listen.count() > 0) {
      event.preventDefault();
      togglePlay();
    }
  });

  let shownChord = null;
  function frame() {
    const duration = player.duration();
    const position = player.position();
    element('time').textContent = `${clock(position)} / ${clock(duration)}`;
    if (duration > 0 && document.activeElement !== element('seek')) element('seek').value = String(position / duration);
    const rendering = listen.playing();
    if (rendering) {
      const chord = chordAt(rendering.chords, position);
      if (chord !== shownChord) {
        shownChord = chord;
        showChord(element('chord-view'), chord, listen.blind() ? 'The rendering playing' : rendering.title);
      }
    }
    requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);

  // For scripts and the browser tests: the page's audio graph and player.
  window.velkaresonyth = { context, analyser, player, keyboard, renderer, choose: listen.choose, createPlayer };
  document.body.dataset.ready = 'true';
}

start();
