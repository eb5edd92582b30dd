// The one interface to the WebAssembly core: the synthesiser's own run over files held in memory,
// and the page's questions (the tables, what words do, the piece, the intervals). Runs inside the
// worker.

const PieceDir = '/piece';

// The length a WAV file's header gives for the whole file, or 0 where the bytes begin no WAV file.
function wavFileLength(contents, used) {
  if (used < 12) return 0;
  const tag = (at) => String.fromCharCode(...contents.subarray(at, at + 4));
  if (tag(0) !== 'RIFF' || tag(8) !== 'WAVE') return 0;
  return 8 + ((contents[4] | (contents[5] << 8) | (contents[6] << 16) | (contents[7] << 24)) >>> 0);
}

// Room for so many bytes, or null where the browser has none that large.
function roomFor(bytes) {
  try {
    return new Uint8Array(bytes);
  } catch {
    return null;
  }
}

// The memory file system grows a file past 1 MiB by an eighth at a time, copying it whole each
// time, and every copy is fresh memory, which costs more than rendering a WAV file of minutes. A
// WAV file gets the room its header gives at once, any other file grows by doubling.
function growFilesAtOnce(core) {
  const memfs = core.FS.filesystems && core.FS.filesystems.MEMFS;
  if (!memfs || typeof memfs.expandFileStorage !== 'function') return;
  memfs.expandFileStorage = (node, capacity) => {
    const previous = node.contents ? node.contents.length : 0;
    if (previous >= capacity) return;
    const whole = node.contents ? wavFileLength(node.contents, node.usedBytes) : 0;
    const contents = (whole >= capacity && roomFor(whole)) || new Uint8Array(Math.max(capacity, 2 * previous, 256));
    if (node.usedBytes > 0) contents.set(node.contents.subarray(0, node.usedBytes), 0);
    node.contents = contents;
  };
}

// Standard output and error kept as the bytes of each write, as files rather than terminals: the
// terminal the memory file system gives them takes a character at a time, and a terminal's
// standard error would get the progress line of a long rendering.
function keepStandardStreams(core, kept) {
  for (const [fd, chunks] of [[1, kept.out], [2, kept.err]]) {
    const stream = core.FS.getStream(fd);
    stream.tty = undefined;
    stream.stream_ops = {
      write: (_, buffer, offset, length) => {
        chunks.push(buffer.slice(offset, offset + length));
        return length;
      },
    };
  }
}

// The core's module, with what it writes on standard output and error kept for the run in
// progress (and the lines the module itself prints, as of a failure).
export async function loadCore(createCore) {
  const lines = { out: [], err: [], kept: { out: [], err: [] } };
  const core = await createCore({
    print: (line) => lines.out.push(line),
    printErr: (line) => lines.err.push(line),
  });
  core.FS.mkdir(PieceDir);
  core.FS.chdir(PieceDir);  // the files that options name lie beside the piece
  growFilesAtOnce(core);
  keepStandardStreams(core, lines.kept);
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

const decoder = new TextDecoder();

// The lines of what was written, the last one whether or not a line break ends it.
function linesOf(chunks) {
  const bytes = new Uint8Array(chunks.reduce((size, chunk) => size + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks.splice(0)) {
    bytes.set(chunk, at);
    at += chunk.length;
  }
  const lines = decoder.decode(bytes).split('\n');
  if (lines.at(-1) === '') lines.pop();
  return lines;
}

function takeLines(lines) {
  return {
    out: [...lines.out.splice(0), ...linesOf(lines.kept.out)],
    err: [...lines.err.splice(0), ...linesOf(lines.kept.err)],
  };
}

// The file the run wrote, whatever the permission bits it was given: its own storage where that
// holds nothing more, as a WAV file's does, else a copy.
function readWritten(core, path) {
  try {
    const { node } = core.FS.lookupPath(path);
    const used = node.usedBytes;
    const bytes = node.contents && node.contents.length === used ? node.contents : new Uint8Array(used);
    if (bytes !== node.contents && used > 0) bytes.set(node.contents.subarray(0, used));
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

// velkaresonyth with these words, the piece's name among them as the command shows it, the piece
// (a note list or a MIDI file) and the files the words name (Scala files) beside each other: its
// exit status, its report and diagnostics, and the WAV file under the name the program gave it.
export function runSynthesiser({ core, lines }, words, piece, files = []) {
  clearPieceDir(core);
  writeFiles(core, [piece, ...files]);
  takeLines(lines);
  const status = withArguments(core, ['velkaresonyth', ...words], core._vk_synthesiser);
  const said = takeLines(lines);
  const fileName = core.FS.readdir(PieceDir).find((entry) => entry.endsWith('.wav') && entry !== piece.name) || null;
  const wav = fileName ? readWritten(core, `${PieceDir}/${fileName}`) : null;
  return { status, report: said.out, diagnostics: said.err, wav, fileName };
}

export function coreTables({ core }) {
  return answerOf(core, core._vk_tables());
}

// What the command line makes of the words: an error, or the notes on words and the chart.
export function checkWords({ core }, words, files = []) {
  writeFiles(core, files);
  return answerOf(core, withArguments(core, ['velkaresonyth', ...words, 'notes.txt'], core._vk_check));
}

// A question about the piece, named by its word as the command shows it, beside the files the
// words name.
function askOfPiece(core, pointerOf, words, piece, word, files) {
  writeFiles(core, [piece, ...files]);
  const answer = answerOf(core, withArguments(core, ['velkaresonyth', ...words, word], pointerOf));
  core.FS.unlink(`${PieceDir}/${piece.name}`);
  return answer;
}

// Whether the synthesiser takes the piece for a MIDI file, and then the notes it reads of it or
// the lines that refuse it.
export function pieceOf({ core }, piece, word) {
  return askOfPiece(core, core._vk_piece, [], piece, word, []);
}

export function chordsOf({ core }, words, piece, word, files = []) {
  return askOfPiece(core, core._vk_chords, words, piece, word, files);
}
