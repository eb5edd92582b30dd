// The player: every rendering of the piece runs at once from the same moment, each through a
// gain of its own, and a switch crossfades the gains on the audio clock, so that the music goes
// on at the same sample, without a gap.

export const CrossfadeSeconds = 0.01;
const RenderQuantumFrames = 128;  // the audio thread renders in blocks of this many frames

// A rendering's level as its gain was last told to move: from one level to another over a time.
function levelAt(fade, time) {
  if (time <= fade.start) return fade.from;
  if (time >= fade.end) return fade.to;
  return fade.from + ((fade.to - fade.from) * (time - fade.start)) / (fade.end - fade.start);
}

export function createPlayer(context, output) {
  const state = { buffers: [], sources: [], gains: [], fades: [], active: 0, playing: false, startedAt: 0, offset: 0 };
  const listeners = [];

  function duration() {
    return state.buffers.reduce((longest, buffer) => Math.max(longest, buffer.duration), 0);
  }

  function position() {
    if (!state.playing) return state.offset;
    return Math.min(duration(), state.offset + context.currentTime - state.startedAt);
  }

  function stopSources() {
    state.sources.forEach((source) => {
      source.onended = null;
      source.stop();
      source.disconnect();
    });
    state.gains.forEach((gain) => gain.disconnect());
    state.sources = [];
    state.gains = [];
    state.fades = [];
  }

  function tell() {
    listeners.forEach((listener) => listener());
  }

  function play() {
    if (state.playing || state.buffers.length === 0) return;
    if (state.offset >= duration()) state.offset = 0;
    const when = context.currentTime;
    state.buffers.forEach((buffer, i) => {
      const source = context.createBufferSource();
      source.buffer = buffer;
      const gain = context.createGain();
      const level = i === state.active ? 1 : 0;
      gain.gain.setValueAtTime(level, when);
      source.connect(gain).connect(output);
      source.start(when, Math.min(state.offset, buffer.duration));
      state.sources.push(source);
      state.gains.push(gain);
      state.fades.push({ from: level, to: level, start: when, end: when });
    });
    // The end is where every rendering has ended: one that ends a block early, as a muted one
    // may, stops none of the others.
    let ended = 0;
    state.sources.forEach((source) => {
      source.onended = () => {
        ended += 1;
        if (ended < state.sources.length) return;
        state.offset = duration();
        state.playing = false;
        stopSources();
        tell();
      };
    });
    state.startedAt = when;
    state.playing = true;
    tell();
  }

  function pause() {
    if (!state.playing) return;
    state.offset = position();
    state.playing = false;
    stopSources();
    tell();
  }

  function seek(seconds) {
    const wasPlaying = state.playing;
    pause();
    state.offset = Math.max(0, Math.min(seconds, duration()));
    if (wasPlaying) play();
    tell();
  }

  // The newly chosen rendering fades in as the other fades out, a block after the clock read
  // here: the audio thread may render a block while the fade is being set, and a fade set to
  // begin in a block already rendered would begin part way through, with a jump. A fade still
  // under way goes on along its own line up to that moment.
  function switchTo(index) {
    if (index < 0 || index >= state.buffers.length) return null;
    state.active = index;
    const at = context.currentTime + RenderQuantumFrames / context.sampleRate;
    state.gains.forEach((gain, i) => {
      const from = levelAt(state.fades[i], at);
      const to = i === index ? 1 : 0;
      gain.gain.cancelScheduledValues(at);
      gain.gain.linearRampToValueAtTime(from, at);
      gain.gain.linearRampToValueAtTime(to, at + CrossfadeSeconds);
      state.fades[i] = { from, to, start: at, end: at + CrossfadeSeconds };
    });
    tell();
    return { at, position: position() };
  }

  function load(buffers, keepPosition = false) {
    const wasPlaying = state.playing;
    const at = keepPosition ? position() : 0;
    pause();
    state.buffers = buffers;
    state.active = Math.min(state.active, buffers.length - 1);
    state.offset = Math.min(at, duration());
    if (wasPlaying && keepPosition) play();
    tell();
  }

  return {
    load, play, pause, seek, switchTo, position, duration,
    active: () => state.active,
    levels: () => state.gains.map((gain) => gain.gain.value),
    playing: () => state.playing,
    onChange: (listener) => listeners.push(listener),
  };
}
