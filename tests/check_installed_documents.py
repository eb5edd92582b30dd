#!/usr/bin/env python3
"""Checks the documents of an installation against the installation itself.

usage: check_installed_documents.py PREFIX

Every path that an installed README or manual names exists in the installed tree: an absolute
path under the prefix as it stands, a relative one as the end of some installed file's path. Then
the commands of the installed README (its sh blocks, in order) and of examples/README.md (its
inline commands) run from a scratch folder with nothing but the prefix's programs, and succeed.
"""
import gzip
import os
import re
import subprocess
import sys
import tempfile

# Files that stand for the reader's own or that the documents' commands write.
NOT_INSTALLED = {
    "notes.txt", "piece.txt", "song.mid", "song.txt", "scores/fugue.txt", "chorale_midi.txt",
    "chorale_scl.txt", "table.csv", "song_W.mid", "song_W_mts.mid",
}
EXTENSIONS = "txt|mid|midi|rmi|scl|kbm|png|csv|py|md|1"
RELATIVE_PATH = re.compile(r"(?<![\w./-])((?:[\w.-]+/)*[\w-][\w.()-]*\.(?:%s))(?![\w/])" % EXTENSIONS)


def roff_text(source):
    """The words of a manual page's source, its escapes for dashes and backslashes undone."""
    text = re.sub(r"\\f[BIRP]|\\\(\w\w|\\&", "", source)
    return text.replace("\\-", "-").replace("\\e", "\\")


def installed_documents(prefix):
    docs = os.path.join(prefix, "share/doc/velkaresonyth")
    documents = {}
    for path in (os.path.join(docs, "README.md"), os.path.join(docs, "examples/README.md")):
        with open(path, encoding="utf-8") as text:
            documents[path] = text.read()
    for page in ("velkaresonyth.1.gz", "velkaresonyth-midi.1.gz"):
        path = os.path.join(prefix, "share/man/man1", page)
        with gzip.open(path, "rt", encoding="utf-8") as text:
            documents[path] = roff_text(text.read())
    return documents


def installed_files(prefix):
    files = set()
    for folder, _, names in os.walk(prefix):
        files.update(os.path.join(folder, name) for name in names)
    return files


def missing_paths(prefix, text, files):
    absolute = re.compile(re.escape(prefix) + r"(?:/[\w.+-]+)+")
    missing = [path for path in absolute.findall(text) if not os.path.exists(path)]
    without_absolute = absolute.sub(" ", text)
    for path in RELATIVE_PATH.findall(without_absolute):
        if path in NOT_INSTALLED or path.startswith("."):
            continue
        if not any(file.endswith("/" + path) for file in files):
            missing.append(path)
    return missing


def shell_blocks(markdown):
    return re.findall(r"^```sh\n(.*?)^```", markdown, re.M | re.S)


def inline_commands(markdown):
    return [code for code in re.findall(r"`([^`\n]+)`", markdown)
            if re.match(r"velkaresonyth(-midi)? ", code)]


def run(script, folder, prefix):
    environment = dict(os.environ, PATH=os.path.join(prefix, "bin") + ":/usr/bin:/bin", HOME=folder)
    return subprocess.run(["sh", "-e", "-c", script], cwd=folder, env=environment,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)


def main():
    prefix = os.path.abspath(sys.argv[1])
    files = installed_files(prefix)
    documents = installed_documents(prefix)
    failures = []
    for path, text in documents.items():
        for missing in missing_paths(prefix, text, files):
            failures.append("%s names %s, which is not installed" % (path, missing))
        if re.search(r"(?<![\w/])(docs|build)/", text):
            failures.append("%s names a folder of the repository" % path)

    readme = documents[os.path.join(prefix, "share/doc/velkaresonyth/README.md")]
    examples = documents[os.path.join(prefix, "share/doc/velkaresonyth/examples/README.md")]
    commands = 0
    with tempfile.TemporaryDirectory() as home:
        script = "\n".join(shell_blocks(readme))
        result = run(script, home, prefix)
        if result.returncode != 0:
            failures.append("the installed README's commands failed: " + result.stderr)
        tryout = os.path.join(home, "velkaresonyth-tryout")
        written = [os.path.join(folder, name) for folder, _, names in os.walk(tryout)
                   for name in names if name.endswith(".wav")]
        if not written or any(os.path.getsize(wav) <= 44 for wav in written):
            failures.append("the installed README's commands wrote no sound: %s" % written)
        commands += len(shell_blocks(readme))
        for command in inline_commands(examples):
            result = run(command, tryout, prefix)
            if result.returncode != 0:
                failures.append("examples/README.md: %s failed: %s" % (command, result.stderr))
            commands += 1
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print("installed documents: %d, every path they name is installed, %d blocks and commands run"
          % (len(documents), commands))
    return 0


if __name__ == "__main__":
    sys.exit(main())
