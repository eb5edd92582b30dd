// The chord that sounds under the playhead: its notes and every pair of them against pure, with
// the beat of their partials, as the program's --intervals=FILE gives them.

// The first count fields of one CSV line, a quoted field's doubled quotes read as one.
function fieldsOf(line, count = Infinity) {
  const fields = [];
  let at = 0;
  while (at <= line.length && fields.length < count) {
    if (line[at] === '"') {
      let field = '';
      for (at++; at < line.length; at++) {
        if (line[at] !== '"') field += line[at];
        else if (line[at + 1] === '"') field += line[++at];
        else break;
      }
      fields.push(field);
      at += 2;  // the closing quote and the comma
    } else {
      const comma = line.indexOf(',', at);
      const end = comma === -1 ? line.length : comma;
      fields.push(line.slice(at, end));
      at = end + 1;
    }
  }
  return fields;
}

// The spans of the CSV in time order, in seconds, each with its lines; a span's pairs and notes
// are read when it is shown.
export function spansOfCsv(text) {
  const [header, ...lines] = text.split('\n').filter((line) => line !== '');
  const names = fieldsOf(header);
  const spans = [];
  for (const line of lines) {
    const [, startMs, endMs] = fieldsOf(line, 3);
    const last = spans.at(-1);
    if (last && last.startMs === startMs && last.endMs === endMs) {
      last.lines.push(line);
    } else {
      spans.push({ startMs, endMs, start: Number(startMs) / 1000, end: Number(endMs) / 1000, names, lines: [line] });
    }
  }
  return spans;
}

// A span's pairs, each by the CSV's column names, every figure the text the program wrote, and
// its notes with their cents, lowest first: the first pairs are the lowest note's with each above it.
function readSpan(span) {
  if (span.pairs) return span;
  span.pairs = span.lines.map((line) => {
    const fields = fieldsOf(line);
    return Object.fromEntries(span.names.map((name, i) => [name, fields[i]]));
  });
  const [first] = span.pairs;
  span.notes = [{ name: first.lower, cents: first.lower_cents },
    ...span.pairs.slice(0, first.notes.split(' ').length - 1).map((pair) => ({ name: pair.upper, cents: pair.upper_cents }))];
  return span;
}

export function chordAt(spans, seconds) {
  let low = 0;
  let high = spans.length - 1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (spans[mid].end <= seconds) low = mid + 1;
    else if (spans[mid].start > seconds) high = mid - 1;
    else return spans[mid];
  }
  return null;
}

// The beat in Hz where the partials meet, else what the program says of them.
function beatOf(pair) {
  return pair.beat_hz !== '' ? pair.beat_hz : pair.beat;
}

function cell(text) {
  const td = document.createElement('td');
  td.textContent = text;
  return td;
}

export function showChord(container, shown, label) {
  if (!shown) {
    container.innerHTML = '<p class="hint">No two notes sound together here.</p>';
    return;
  }
  const span = readSpan(shown);
  const status = document.createElement('p');
  status.className = 'status';
  status.textContent = `${label}: ${span.notes.map((note) => `${note.name} (${note.cents})`).join(', ')}`;
  const table = document.createElement('table');
  table.innerHTML = '<thead><tr><th>Notes</th><th>Cents</th><th>Just</th><th>From just, cents</th><th>Beats, Hz</th>' +
    '<th>Partials p, q</th></tr></thead>';
  const body = document.createElement('tbody');
  for (const pair of span.pairs) {
    const row = document.createElement('tr');
    row.append(cell(`${pair.lower}–${pair.upper}`), cell(pair.interval_cents), cell(pair.just), cell(pair.deviation_cents),
      cell(beatOf(pair)), cell(pair.p !== '' ? `${pair.p}, ${pair.q}` : ''));
    body.append(row);
  }
  table.append(body);
  container.replaceChildren(status, table);
}
