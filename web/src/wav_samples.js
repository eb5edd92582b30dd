// The samples of a 16-bit PCM WAV file as the program writes it, for Web Audio.

export function readWav(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const channels = view.getUint16(22, true);
  const rate = view.getUint32(24, true);
  const frames = Math.floor((bytes.byteLength - 44) / (2 * channels));
  const data = Array.from({ length: channels }, () => new Float32Array(frames));
  for (let i = 0; i < frames; i++) {
    for (let c = 0; c < channels; c++) data[c][i] = view.getInt16(44 + 2 * (i * channels + c), true) / 32768;
  }
  return { rate, channels, frames, data };
}

export function audioBufferOf(context, wav) {
  const buffer = context.createBuffer(wav.channels, Math.max(1, wav.frames), wav.rate);
  wav.data.forEach((samples, c) => buffer.copyToChannel(samples, c));
  return buffer;
}
