// The keyboard: keys on screen and on the computer's keyboard sound notes in the chosen
// temperament and tone, each note rendered by the core as the command line renders it.

import { audioBufferOf } from './wav_samples.js';

const First = 60;  // C4
const Count = 24;
const ComputerKeys = ['a', 'w', 's', 'e', 'd', 'f', 't', 'g', 'y', 'h', 'u', 'j', 'k', 'o', 'l', 'p', ';'];
const BlackDegrees = new Set([1, 3, 6, 8, 10]);
const Names = ['C', 'C#', 'D', 'Eb', 'E', 'F', 'F#', 'G', 'G#', 'A', 'Bb', 'B'];
const ReleaseSeconds = 0.03;

function keyName(note) {
  return `${Names[note % 12]}${Math.floor(note / 12) - 1}`;
}

function layKeys(container, onDown, onUp) {
  const whites = [];
  for (let note = First; note < First + Count; note++) if (!BlackDegrees.has(note % 12)) whites.push(note);
  const width = 100 / whites.length;
  const buttons = new Map();
  for (let note = First; note < First + Count; note++) {
    const key = document.createElement('button');
    key.type = 'button';
    const black = BlackDegrees.has(note % 12);
    key.className = black ? 'black' : 'white';
    const whitesBefore = whites.filter((w) => w < note).length;
    key.style.left = `${black ? whitesBefore * width - width * 0.3 : whitesBefore * width}%`;
    key.style.width = `${black ? width * 0.6 : width}%`;
    key.textContent = black ? '' : keyName(note);
    key.setAttribute('aria-label', keyName(note));
    key.dataset.note = String(note);
    key.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      onDown(note);
    });
    for (const end of ['pointerup', 'pointerleave', 'pointercancel']) key.addEventListener(end, () => onUp(note));
    key.addEventListener('keydown', (event) => {
      if ((event.key === 'Enter' || event.key === ' ') && !event.repeat) {
        event.preventDefault();
        onDown(note);
      }
    });
    key.addEventListener('keyup', (event) => {
      if (event.key === 'Enter' || event.key === ' ') onUp(note);
    });
    container.append(key);
    buttons.set(note, key);
  }
  return buttons;
}

// wordsOf() gives the words of the temperament and tone chosen for the keyboard.
export function createKeyboard({ context, output, renderer, wordsOf }) {
  const cache = new Map();
  const sounding = new Map();
  const buttons = layKeys(document.getElementById('keys'), down, up);

  async function bufferOf(note) {
    const words = wordsOf();
    const key = `${words.join(' ')}|${note}`;
    if (!cache.has(key)) {
      cache.set(key, renderer.ask('key', { words, note }).then((run) => audioBufferOf(context, run.wav)));
    }
    return cache.get(key);
  }

  async function down(note) {
    if (sounding.has(note)) return;
    sounding.set(note, null);
    buttons.get(note).classList.add('down');
    if (context.state === 'suspended') await context.resume();
    const buffer = await bufferOf(note);
    if (!sounding.has(note)) return;  // released while it was being rendered
    const source = context.createBufferSource();
    source.buffer = buffer;
    const gain = context.createGain();
    source.connect(gain).connect(output);
    source.start();
    sounding.set(note, { source, gain });
  }

  function up(note) {
    if (!sounding.has(note)) return;
    const voice = sounding.get(note);
    sounding.delete(note);
    buttons.get(note).classList.remove('down');
    if (!voice) return;
    const at = context.currentTime;
    voice.gain.gain.setValueAtTime(voice.gain.gain.value, at);
    voice.gain.gain.linearRampToValueAtTime(0, at + ReleaseSeconds);
    voice.source.stop(at + ReleaseSeconds);
  }

  function noteOfKey(event) {
    const index = ComputerKeys.indexOf(event.key.toLowerCase());
    return index < 0 ? null : First + index;
  }

  const typing = (event) => event.target instanceof Element && event.target.closest('input, select, textarea');
  window.addEventListener('keydown', (event) => {
    if (event.repeat || event.ctrlKey || event.metaKey || event.altKey || typing(event)) return;
    const note = noteOfKey(event);
    if (note !== null) down(note);
  });
  window.addEventListener('keyup', (event) => {
    const note = noteOfKey(event);
    if (note !== null) up(note);
  });
  return { down, up, bufferOf };
}
