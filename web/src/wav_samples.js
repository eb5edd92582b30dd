// The samples of a 16-bit PCM WAV file as the program writes it, for Web Audio.

// An AudioBuffer holding the file's samples, read straight into its channels.
export function audioBufferOf(context, bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const channels = view.getUint16(22, true);
  const rate = view.getUint32(24, true);
  const frames = Math.floor((bytes.byteLength - 44) / (2 * channels));
  const buffer = context.createBuffer(channels, Math.max(1, frames), rate);
  for (let c = 0; c < channels; c++) {
    const samples = buffer.getChannelData(c);
    for (let i = 0, at = 44 + 2 * c; i < frames; i++, at += 2 * channels) samples[i] = view.getInt16(at, true) / 32768;
  }
  return buffer;
}
