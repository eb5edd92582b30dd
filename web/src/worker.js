// The worker: renders off the page's thread, one request at a time, over the core's interface.
import { loadCore, runSynthesiser, runCompanion, coreTables, checkWords, chordsOf } from './core_interface.js';

const ready = loadCore(self.createVelkaresonythCore);
const encoder = new TextEncoder();

// A scale of the user's own: the companion retunes the MIDI file into a note list in cents.
function retuned(core, scala) {
  const run = runCompanion(core, scala.options, scala.midiBytes, scala.midiName, scala.files, scala.notesName);
  return { run, noteBytes: run.notes, name: scala.notesName };
}

// One rendering per temperament of the same piece; progress after each.
function renderAll(core, id, { jobs, noteBytes, name }) {
  const results = [];
  const transfers = [];
  jobs.forEach((job, i) => {
    const piece = job.scala ? retuned(core, job.scala) : { noteBytes, name };
    if (!piece.noteBytes) {
      results.push({ status: piece.run.status, report: [], diagnostics: piece.run.diagnostics, wav: null, label: job.label });
      self.postMessage({ id, progress: (i + 1) / jobs.length });
      return;
    }
    const started = performance.now();
    const run = runSynthesiser(core, job.words, piece.noteBytes, piece.name);
    const milliseconds = performance.now() - started;
    const chords = run.wav ? chordsOf(core, job.chordWords, piece.noteBytes) : null;
    results.push({ ...run, label: job.label, milliseconds, chords });
    if (run.wav) transfers.push(run.wav.buffer);
    self.postMessage({ id, progress: (i + 1) / jobs.length });
  });
  return { results, transfers };
}

// A key of the keyboard: one note of 1.5 s in the settings' temperament and tone.
function renderKey(core, { words, note }) {
  const run = runSynthesiser(core, ['--quiet', ...words], encoder.encode(`0 ${note} 1500\n`), 'key.txt');
  return { result: run, transfers: run.wav ? [run.wav.buffer] : [] };
}

const Handlers = {
  tables: (core) => ({ result: coreTables(core) }),
  check: (core, request) => ({ result: checkWords(core, request.words) }),
  midi: (core, request) => ({ result: runCompanion(core, request.options, request.bytes, request.name) }),
  render: (core, request, id) => {
    const { results, transfers } = renderAll(core, id, request);
    return { result: results, transfers };
  },
  key: (core, request) => renderKey(core, request),
};

self.onmessage = async (event) => {
  const { id, kind } = event.data;
  try {
    const core = await ready;
    const { result, transfers = [] } = Handlers[kind](core, event.data, id);
    self.postMessage({ id, result }, transfers);
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};
