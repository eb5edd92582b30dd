// The worker: renders off the page's thread, one request at a time, over the core's interface.
import { loadCore, runSynthesiser, coreTables, checkWords, pieceOf, chordsOf } from './core_interface.js';

const ready = loadCore(self.createVelkaresonythCore);
const encoder = new TextEncoder();

// One rendering per temperament of the same piece; progress after each.
function renderAll(core, id, { jobs, piece, word }) {
  const results = [];
  const transfers = [];
  jobs.forEach((job, i) => {
    const started = performance.now();
    const run = runSynthesiser(core, job.words, piece, job.files);
    const milliseconds = performance.now() - started;
    const chords = run.wav ? chordsOf(core, job.chordWords, piece, word, job.files) : null;
    results.push({ ...run, label: job.label, milliseconds, chords });
    if (run.wav) transfers.push(run.wav.buffer);
    self.postMessage({ id, progress: (i + 1) / jobs.length });
  });
  return { results, transfers };
}

// A key of the keyboard: one note of 1.5 s in the settings' temperament and tone.
function renderKey(core, { words, note }) {
  const run = runSynthesiser(core, ['--quiet', ...words, 'key.txt'], { name: 'key.txt', bytes: encoder.encode(`0 ${note} 1500\n`) });
  return { result: run, transfers: run.wav ? [run.wav.buffer] : [] };
}

const Handlers = {
  tables: (core) => ({ result: coreTables(core) }),
  check: (core, request) => ({ result: checkWords(core, request.words, request.files) }),
  piece: (core, request) => ({ result: pieceOf(core, request.piece, request.word) }),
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
