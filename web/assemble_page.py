#!/usr/bin/env python3
"""Assembles the page: its HTML and CSS, and one classic script joined from its ES modules, with
the worker's script (the WebAssembly core and the worker's modules) and the bundled examples
inside it. Browsers load no module and start no worker from a file:// address, so the page is
one script that makes its worker from a blob.

usage: assemble_page.py WEB_SOURCE_DIR CORE_SCRIPT EXAMPLES_DIR OUTPUT_DIR"""
import base64
import json
import os
import re
import shutil
import sys

IMPORT = re.compile(r"^import\s*\{([^}]*)\}\s*from\s*'\./([\w-]+)\.js';\s*$", re.M)
EXPORT = re.compile(r"^export\s+(?:async\s+)?(?:function\*?|const|let|class)\s+(\w+)", re.M)
# The modules that run in the worker, from the one that starts it.
WORKER_ENTRY = "worker"
PAGE_ENTRY = "main"
EXAMPLES = ["chorale.txt", "chorale.mid", "cadence_c.txt", "thirds.txt", "beats.txt", "two_voices.txt"]


def read_modules(folder):
    modules = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(".js"):
            with open(os.path.join(folder, name), encoding="utf-8") as source:
                modules[name[:-3]] = source.read()
    return modules


def dependencies(text):
    return [module for _, module in IMPORT.findall(text)]


def in_order(modules, entry):
    """The entry module and every module it imports, each after those it imports."""
    ordered, visiting = [], set()

    def visit(name):
        if name in ordered:
            return
        if name in visiting:
            sys.exit(f"assemble_page.py: modules import each other around {name}")
        if name not in modules:
            sys.exit(f"assemble_page.py: no module {name}.js")
        visiting.add(name)
        for dependency in dependencies(modules[name]):
            visit(dependency)
        ordered.append(name)

    visit(entry)
    return ordered


def joined(modules, entry):
    """Each module as a function of its own that returns its exports; imports become names
    taken from the modules before it."""
    parts = []
    for name in in_order(modules, entry):
        text = modules[name]
        exports = EXPORT.findall(text)
        body = IMPORT.sub(lambda m: f"const {{{m.group(1)}}} = module_{m.group(2).replace('-', '_')};", text)
        body = re.sub(r"^export\s+", "", body, flags=re.M)
        parts.append(f"const module_{name.replace('-', '_')} = (() => {{\n{body}\nreturn {{ {', '.join(exports)} }};\n}})();\n")
    return "".join(parts)


def examples(folder):
    bundled = []
    for name in EXAMPLES:
        with open(os.path.join(folder, name), "rb") as example:
            data = example.read()
        bundled.append({"name": name, "base64": base64.b64encode(data).decode("ascii")})
    return bundled


def main():
    source, core, examples_dir, output = sys.argv[1:5]
    modules = read_modules(os.path.join(source, "src"))
    with open(core, encoding="utf-8") as core_file:
        worker_script = core_file.read() + "\n" + joined(modules, WORKER_ENTRY)
    page_script = (
        "'use strict';\n"
        f"const WorkerScript = {json.dumps(worker_script)};\n"
        f"const BundledExamples = {json.dumps(examples(examples_dir))};\n"
        + joined(modules, PAGE_ENTRY)
    )
    os.makedirs(output, exist_ok=True)
    for name in os.listdir(source):
        if name.endswith((".html", ".css")):
            shutil.copyfile(os.path.join(source, name), os.path.join(output, name))
    with open(os.path.join(output, "page.js"), "w", encoding="utf-8") as page:
        page.write(page_script)


if __name__ == "__main__":
    main()
