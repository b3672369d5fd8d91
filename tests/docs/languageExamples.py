#!/usr/bin/env python3
"""Checks every example of docs/LANGUAGE.md against the compiler.

Each ```velk block is a whole program. An optional ```input block may follow it (the standard
input of the run), then an optional ```text block:
- a program the compiler rejects must have one, and the report must begin with its lines;
- a program that compiles is assembled, linked and run when one follows, and its output must
  be the block's text (a runtime error's message ends without a newline, so the output may
  lack the block's last newline).
A program that compiles without a ```text block after it must only compile.
Usage: languageExamples.py COMPILER DOC.md
"""
import os
import re
import subprocess
import sys
import tempfile

FENCE = re.compile(r"^```(\w*)\n(.*?)^```\n", re.S | re.M)


def blocks(text):
    """The fenced blocks in order, each (kind, body, whether only blank lines precede it)."""
    found, end = [], 0
    for m in FENCE.finditer(text):
        found.append((m.group(1), m.group(2), text[end:m.start()].strip() == ""))
        end = m.end()
    return found


def check(compiler, program, stdin, expected, work):
    source = os.path.join(work, "example.velk")
    with open(source, "w") as f:
        f.write(program)
    for name in ("example.s", "example"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    done = subprocess.run([compiler, "example.velk"], cwd=work, capture_output=True, text=True)
    if done.returncode != 0:
        if expected is None:
            return f"status {done.returncode}, no report shown:\n{done.stdout}{done.stderr}"
        if not done.stdout.startswith(expected):
            return f"status {done.returncode}; the report begins otherwise:\n{done.stdout}"
        return None
    if expected is None:
        return None
    subprocess.run(["gcc", "-z", "noexecstack", "-o", "example", "example.s"], cwd=work,
                   check=True)
    ran = subprocess.run(["./example"], cwd=work, input=stdin or "", capture_output=True,
                         text=True, timeout=20)
    if ran.stdout not in (expected, expected[:-1] if expected.endswith("\n") else expected):
        return f"the program printed (status {ran.returncode}):\n{ran.stdout}"
    return None


def main():
    compiler, doc = os.path.realpath(sys.argv[1]), sys.argv[2]
    found = blocks(open(doc, encoding="utf-8").read())
    failures = count = 0
    with tempfile.TemporaryDirectory(prefix="velk-doc-") as work:
        for i, (kind, body, _) in enumerate(found):
            if kind != "velk":
                continue
            count += 1
            stdin = expected = None
            rest = found[i + 1:i + 3]
            if rest and rest[0][0] == "input" and rest[0][2]:
                stdin, rest = rest[0][1], rest[1:]
            if rest and rest[0][0] == "text" and rest[0][2]:
                expected = rest[0][1]
            problem = check(compiler, body, stdin, expected, work)
            if problem:
                failures += 1
                print(f"example {count}:\n{body}{problem}\n")
    print(f"{count} examples, {failures} failing")
    return 1 if failures or count == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
