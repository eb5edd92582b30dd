// Opening a piece: the file picker, dropping a file, or a bundled example.

export function bytesOfBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// Every way of opening a piece ends in onPiece({name, bytes}); the program tells a MIDI file by
// its bytes.
export function watchFiles(examples, onPiece) {
  const picker = document.getElementById('file');
  const drop = document.getElementById('drop');
  const select = document.getElementById('example');
  const open = async (file) => {
    const bytes = new Uint8Array(await file.arrayBuffer());
    onPiece({ name: file.name, bytes });
  };
  picker.addEventListener('change', () => picker.files[0] && open(picker.files[0]));
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    const file = event.dataTransfer.files[0];
    if (file) open(file);
  });
  drop.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') picker.click();
  });
  examples.forEach((example, i) => {
    const choice = document.createElement('option');
    choice.value = String(i);
    choice.textContent = example.name;
    select.append(choice);
  });
  select.addEventListener('change', () => {
    if (select.value === '') return;
    const example = examples[Number(select.value)];
    onPiece({ name: example.name, bytes: bytesOfBase64(example.base64) });
  });
}
