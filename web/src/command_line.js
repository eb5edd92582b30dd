// The program's words as the page runs them and as it shows them to be typed in a shell.

// A file's name as a word that no program takes for an option.
export function fileWord(name) {
  return name.startsWith('-') ? `./${name}` : name;
}

// A word as a POSIX shell reads it back: as it is where no character of it means anything to the
// shell, else in single quotes.
export function shellWord(word) {
  if (/^[\w%+,./:=@-][\w%+,./:=@#-]*$/.test(word)) return word;
  return `'${word.replaceAll("'", "'\\''")}'`;
}

export function shellLine(program, words) {
  return [program, ...words].map(shellWord).join(' ');
}

