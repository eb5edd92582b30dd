// The chord that sounds under the playhead: its notes, and each note's interval above the
// lowest against pure, with its beats, from the core's placing of the notes.

const NoteNames = ['C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'G#', 'A', 'Bb', 'B'];

function nameOfCents(cents) {
  const n = Math.round(cents / 100);
  return `${NoteNames[((n % 12) + 12) % 12]}${Math.floor(n / 12) - 1}`;
}

export function chordAt(chords, seconds) {
  let low = 0;
  let high = chords.length - 1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (chords[mid].end <= seconds) low = mid + 1;
    else if (chords[mid].start > seconds) high = mid - 1;
    else return chords[mid];
  }
  return null;
}

export function showChord(container, chord, label) {
  if (!chord) {
    container.innerHTML = '<p class="hint">No note sounds here.</p>';
    return;
  }
  const notes = chord.notes.map((note) => `${nameOfCents(note.cents)} ${note.hz.toFixed(2)} Hz`).join(', ');
  const rows = chord.intervals.map((interval, i) => {
    const upper = nameOfCents(chord.notes[i + 1].cents);
    const deviation = `${interval.deviation >= 0 ? '+' : ''}${interval.deviation.toFixed(1)}`;
    const name = interval.name === 'unison' && interval.octaves > 0
      ? `${interval.octaves} octave${interval.octaves > 1 ? 's' : ''}`
      : `${interval.name}${interval.octaves ? ` + ${interval.octaves} oct.` : ''}`;
    return `<tr><td>${nameOfCents(chord.notes[0].cents)}–${upper}</td><td>${name}</td>` +
      `<td>${interval.cents.toFixed(1)}</td><td>${interval.pure}</td><td>${deviation}</td><td>${interval.beats.toFixed(2)}</td></tr>`;
  }).join('');
  container.innerHTML = `<p class="status">${label}: ${notes}</p>` +
    '<table><thead><tr><th>Notes</th><th>Interval</th><th>Cents</th><th>Pure</th><th>From pure</th><th>Beats/s</th></tr></thead>' +
    `<tbody>${rows}</tbody></table>`;
}
