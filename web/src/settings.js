// The settings panel: controls built from the core's tables, read back as the command line's
// words, each control's words checked by the core and what it says shown beside the control.

// A Scala scale and keyboard mapping of the user's own, as their files were read.
const scala = { scl: null, kbm: null };

const Keys = ['C', 'C#', 'Db', 'D', 'D#', 'Eb', 'E', 'F', 'F#', 'Gb', 'G', 'G#', 'Ab', 'A', 'A#', 'Bb', 'B'];
const DefaultChosen = ['', 'M', 'W3'];

function element(id) {
  return document.getElementById(id);
}

function option(select, value, text, selected = false) {
  const choice = document.createElement('option');
  choice.value = value;
  choice.textContent = text;
  choice.selected = selected;
  select.append(choice);
}

// onChange runs once a chosen file has been read.
export function watchScala(onChange) {
  for (const kind of ['scl', 'kbm']) {
    element(kind).addEventListener('change', async () => {
      const file = element(kind).files[0];
      scala[kind] = file ? { name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) } : null;
      onChange();
    });
  }
}

export function buildSettings(tables) {
  const library = element('library');
  tables.library.forEach((entry) => {
    const choice = document.createElement('option');
    choice.value = entry.name;
    choice.textContent = entry.title;
    choice.title = entry.about;
    library.append(choice);
  });
  const box = element('temperaments');
  tables.temperaments.forEach((row, i) => {
    const label = document.createElement('label');
    const check = document.createElement('input');
    check.type = 'checkbox';
    check.value = String(i);
    check.checked = DefaultChosen.includes(row.word);
    check.dataset.word = row.word;
    label.append(check, ` ${row.title}${row.word ? ` (${row.word})` : ''}`);
    box.append(label);
  });
  Keys.forEach((key) => option(element('key'), key, key, key === 'C'));
  for (let n = 1; n <= 9; n++) {
    for (let d = 1; d <= 9; d++) option(element('tempo'), `${n}/${d}`, `${n}/${d}`, n === 1 && d === 1);
  }
  tables.tones.forEach((tone) => option(element('tone'), tone, tone, tone === 'organ'));
  tables.rates.forEach((rate) => option(element('rate'), String(rate), String(rate), rate === 44100));
  tables.voicings.forEach((voicing, i) => option(element('voicing'), voicing, voicing, i === 0));
  newSeed();
}

export function newSeed() {
  const draw = new Uint32Array(1);
  crypto.getRandomValues(draw);
  element('seed').value = String(draw[0]);
}

// Each temperament chosen: its title, the words that choose it, and the files they name.
export function chosenTemperaments(tables) {
  const rows = [...element('temperaments').querySelectorAll('input:checked')].map((check) => {
    const row = tables.temperaments[Number(check.value)];
    return { title: row.title, words: row.word ? [row.word] : [], files: [] };
  });
  const library = [...element('library').selectedOptions].map((choice) => ({
    title: choice.textContent, words: [`--temperament=${choice.value}`], files: [],
  }));
  const own = scala.scl ? [{
    title: `${scala.scl.name}${scala.kbm ? ` on ${scala.kbm.name}` : ''}`,
    words: [`--scl=${scala.scl.name}`, ...(scala.kbm ? [`--kbm=${scala.kbm.name}`] : [])],
    files: [scala.scl, ...(scala.kbm ? [scala.kbm] : [])],
  }] : [];
  return [...rows, ...library, ...own];
}

// What the keyboard can play in: every row and every temperament of the library, by its words.
export function keyboardChoices(tables) {
  return [
    ...tables.temperaments.map((row) => ({ title: row.title, words: row.word ? [row.word] : [] })),
    ...tables.library.map((entry) => ({ title: entry.title, words: [`--temperament=${entry.name}`] })),
  ];
}

// Each control's words as the command line takes them; a default gives no word.
export function controlWords() {
  const pitch = element('pitch').value.trim();
  const stretch = element('stretch').value.trim();
  const gain = element('gain').value;
  const notes = element('notes').value.trim();
  const voicing = element('voicing');
  return {
    pitch: pitch === '' || Number(pitch) === 440 ? [] : [pitch],
    key: element('key').value === 'C' ? [] : [element('key').value],
    stretch: stretch === '' || Number(stretch) === 0 ? [] : [stretch],
    tempo: element('tempo').value === '1/1' ? [] : [element('tempo').value],
    tone: element('tone').value === 'sine' ? [] : [`--tone=${element('tone').value}`],
    rate: element('rate').value === '4000' ? [] : [`--rate=${element('rate').value}`],
    gain: gain === 'full' ? [] : [`--gain=${gain}`],
    voicing: voicing.selectedIndex <= 0 ? [] : [`--voicing=${voicing.value}`],
    notes: notes === '' || Number(notes) === 1024 ? [] : [`--max-notes=${notes}`],
    seed: [`--seed=${element('seed').value.trim()}`],
    velocity: element('velocity').checked ? [] : ['--velocity=off'],
    'file-tuning': element('file-tuning').checked ? [] : ['--file-tuning=off'],
  };
}

// The words that only a MIDI file takes; with a note list the program refuses them.
function midiWords(words, midi) {
  return midi ? [...words.velocity, ...words['file-tuning']] : [];
}

// The options first, then the argument words, then the temperament's words, as a user types them.
export function commandWords(words, temperamentWords, midi = false) {
  const options = [...words.seed, ...words.gain, ...words.rate, ...words.tone, ...words.voicing, ...words.notes,
    ...midiWords(words, midi)];
  const argumentWords = [...words.pitch, ...words.key, ...words.stretch, ...words.tempo];
  return [...options, ...argumentWords, ...temperamentWords];
}

// The words the chords and the keyboard need: the pitch and the rate, not the seed, the gain nor
// the strengths; of a MIDI file's, the tuning it carries.
export function pitchWords(words, temperamentWords, midi = false) {
  return [...words.rate, ...words.tone, ...words.notes, ...(midi ? words['file-tuning'] : []), ...words.pitch, ...words.key,
    ...words.stretch, ...words.tempo, ...temperamentWords];
}

// The choices that only a MIDI file takes, open to change while one is the piece.
export function offerMidiChoices(midi) {
  for (const id of ['velocity', 'file-tuning']) element(id).disabled = !midi;
}

export function showControlNotes(control, lines) {
  const notes = element(`${control}-notes`);
  if (notes) notes.textContent = lines.join(' ');
}

export function controlIds() {
  return ['pitch', 'key', 'stretch', 'tempo', 'tone', 'rate', 'gain', 'voicing', 'notes', 'seed', 'velocity', 'file-tuning'];
}
