// The one interface to the WebAssembly core: both programs' own runs over files held in memory,
// and the page's questions (the tables, what words do, the chords). Runs inside the worker.

const PieceDir = '/piece';

// The memory file system grows a file past 1 MiB by an eighth at a time, copying it whole each
// time, which costs more than rendering a WAV file of minutes; it grows by doubling instead.
function growFilesByDoubling(core) {
  const memfs = core.FS.filesystems && core.FS.filesystems.MEMFS;
  if (!memfs || typeof memfs.expandFileStorage !== 'function') return;
  memfs.expandFileStorage = (node, capacity) => {
    const previous = node.contents ? node.contents.length : 0;
    if (previous >= capacity) return;
    const contents = new Uint8Array(Math.max(capacity, 2 * previous, 256));
    if (node.usedBytes > 0) contents.set(node.contents.subarray(0, node.usedBytes), 0);
    node.contents = contents;
  };
}

// The core's module, with its output lines gathered for the run in progress.
export async function loadCore(createCore) {
  const lines = { out: [], err: [] };
  const core = await createCore({
    print: (line) => lines.out.push(line),
    printErr: (line) => lines.err.push(line),
  });
  core.FS.mkdir(PieceDir);
  core.FS.chdir(PieceDir);  // the files that options name lie beside the piece
  growFilesByDoubling(core);
  return { core, lines };
}

function withArguments(core, words, call) {
  const pointers = words.map((word) => {
    const size = core.lengthBytesUTF8(word) + 1;
    const pointer = core._malloc(size);
    core.stringToUTF8(word, pointer, size);
    return pointer;
  });
  const argv = core._malloc(4 * (pointers.length + 1));
  pointers.forEach((pointer, i) => core.setValue(argv + 4 * i, pointer, 'i32'));
  core.setValue(argv + 4 * pointers.length, 0, 'i32');
  try {
    return call(pointers.length, argv);
  } finally {
    pointers.forEach((pointer) => core._free(pointer));
    core._free(argv);
  }
}

function answerOf(core, pointer) {
  const text = core.UTF8ToString(pointer);
  core._free(pointer);
  return JSON.parse(text);
}

function takeLines(lines) {
  const taken = { out: lines.out.splice(0), err: lines.err.splice(0) };
  return taken;
}

// The file the run wrote, whatever the permission bits it was given.
function readWritten(core, path) {
  try {
    core.FS.chmod(path, 0o644);
    const bytes = core.FS.readFile(path);
    core.FS.unlink(path);
    return bytes;
  } catch {
    return null;
  }
}

function clearPieceDir(core) {
  for (const name of core.FS.readdir(PieceDir)) {
    if (name !== '.' && name !== '..') core.FS.unlink(`${PieceDir}/${name}`);
  }
}

function writeFiles(core, files) {
  for (const file of files) core.FS.writeFile(`${PieceDir}/${file.name}`, file.bytes);
}

// velkaresonyth with these words (options and argument words) on a note list, with the files
// they name (Scala files) beside it: its exit status, its report and diagnostics, and the WAV file
// under the name the program gave it.
export function runSynthesiser({ core, lines }, words, noteBytes, name = 'notes.txt', files = []) {
  clearPieceDir(core);
  const notes = `${PieceDir}/${name}`;
  core.FS.writeFile(notes, noteBytes);
  writeFiles(core, files);
  takeLines(lines);
  const status = withArguments(core, ['velkaresonyth', ...words, notes], core._vk_synthesiser);
  const said = takeLines(lines);
  const fileName = core.FS.readdir(PieceDir).find((entry) => entry.endsWith('.wav')) || null;
  const wav = fileName ? readWritten(core, `${PieceDir}/${fileName}`) : null;
  return { status, report: said.out, diagnostics: said.err, wav, fileName };
}

// velkaresonyth-midi with these options on a MIDI file: its status, diagnostics and note list.
export function runCompanion({ core, lines }, options, midiBytes, name = 'piece.mid') {
  clearPieceDir(core);
  const midi = `${PieceDir}/${name}`;
  const notes = `${PieceDir}/${name.replace(/\.[^.]*$/, '')}.txt`;
  core.FS.writeFile(midi, midiBytes);
  takeLines(lines);
  const status = withArguments(core, ['velkaresonyth-midi', ...options, '-o', notes, midi], core._vk_companion);
  const said = takeLines(lines);
  return { status, diagnostics: said.err, notes: readWritten(core, notes) };
}

export function coreTables({ core }) {
  return answerOf(core, core._vk_tables());
}

// What the command line makes of the words: an error, or the notes on words and the chart.
export function checkWords({ core }, words, files = []) {
  writeFiles(core, files);
  return answerOf(core, withArguments(core, ['velkaresonyth', ...words, 'notes.txt'], core._vk_check));
}

export function chordsOf({ core }, words, noteBytes, files = []) {
  writeFiles(core, files);
  const notes = `${PieceDir}/chords.txt`;
  core.FS.writeFile(notes, noteBytes);
  const answer = answerOf(core, withArguments(core, ['velkaresonyth', ...words, notes], core._vk_chords));
  core.FS.unlink(notes);
  return answer;
}
