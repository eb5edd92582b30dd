// The player: every rendering of the piece runs at once from the same moment, each through a
// gain of its own, and a switch crossfades the gains on the audio clock, so that the music goes
// on at the same sample, without a gap.

export const CrossfadeSeconds = 0.01;

export function createPlayer(context, output) {
  const state = { buffers: [], sources: [], gains: [], active: 0, playing: false, startedAt: 0, offset: 0 };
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
      gain.gain.value = i === state.active ? 1 : 0;
      source.connect(gain).connect(output);
      source.start(when, Math.min(state.offset, buffer.duration));
      state.sources.push(source);
      state.gains.push(gain);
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

  // The newly chosen rendering fades in as the other fades out, from the next audio block on.
  function switchTo(index) {
    if (index < 0 || index >= state.buffers.length) return null;
    state.active = index;
    const at = context.currentTime;
    state.gains.forEach((gain, i) => {
      gain.gain.cancelScheduledValues(at);
      gain.gain.setValueAtTime(gain.gain.value, at);
      gain.gain.linearRampToValueAtTime(i === index ? 1 : 0, at + CrossfadeSeconds);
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
