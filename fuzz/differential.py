#!/usr/bin/env python3
"""Differential comparison of two velk-compiler binaries.

Runs OLD and NEW on the same inputs and reports every input on which their standard output,
standard error, exit status or written assembly differ. The inputs are the given seed programs
(default: every tests/programs/**/*.velk and examples/*.velk) and, per seed, a number of mutants:
tokens or characters deleted, duplicated, swapped or replaced, random keywords, operators and
symbols inserted, truncations, deep nesting, long lines and malformed UTF-8. Besides, per seed,
--semantic mutants that stay well formed but break scope and type rules the way real mistakes do:
a use renamed to an undeclared or to another name, a declared type changed, a declaration
repeated, an argument dropped or added, a return inserted or turned into another statement, a
literal, an operator or a pair or array operation replaced, two names swapped. The mutants are
deterministic for a given --seed.

  fuzz/differential.py OLD NEW [--mutants N] [--semantic N] [--seed S] [--jobs J] [--keep DIR]
                       [FILE...]

Exit status 0 when all outputs agree, 1 when some differ (the first few are printed and, with
--keep, written to DIR).
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

KEYWORDS = [
    "begin", "end", "is", "skip", "if", "then", "else", "fi", "while", "do", "done", "read",
    "free", "return", "exit", "print", "println", "true", "false", "int", "bool", "char",
    "string", "pair", "newpair", "fst", "snd", "call", "chr", "ord", "len", "null",
]
SYMBOLS = [
    "+", "-", "*", "/", "%", ">", "<", ">=", "<=", "==", "!=", "&&", "||", "!", "=", "(", ")",
    "[", "]", ",", ";", "&", "|", "#", "'", '"', "\\", "[]", "-1", "+1", "2147483648",
    "-2147483649", "'a'", "'\\n'", '"s"', '"\\q"', "x", "f", "_", "é", "٣", "\t", "\n", " ",
]
# Raw byte sequences, some of them malformed UTF-8.
BYTES = [b"\xff", b"\xc3", b"\xe2\x82", b"\xed\xa0\x80", b"\xf0\x9f\x98\x80", b"\x00", b"\r",
         b"\x0b", b"\xc2\xa0", b"\xe3\x80\x80"]

TOKEN = re.compile(rb"[A-Za-z_][A-Za-z0-9_]*|\d+|'(?:\\.|[^'\\])'|\"(?:\\.|[^\"\\\n])*\"|"
                   rb"#[^\n]*|>=|<=|==|!=|&&|\|\||\s+|.", re.S)


def tokens(data):
    return TOKEN.findall(data)


def mutate(data, rng):
    """One mutant of `data` (bytes)."""
    toks = tokens(data)
    kind = rng.randrange(14)
    if not toks:
        return rng.choice(KEYWORDS).encode()
    i = rng.randrange(len(toks))
    if kind == 0:  # delete a token
        del toks[i]
    elif kind == 1:  # duplicate a token
        toks.insert(i, toks[i])
    elif kind == 2:  # swap two neighbouring tokens
        j = min(i + rng.choice([1, 2]), len(toks) - 1)
        toks[i], toks[j] = toks[j], toks[i]
    elif kind == 3:  # insert a keyword
        toks.insert(i, rng.choice([b" ", b""]) + rng.choice(KEYWORDS).encode() + b" ")
    elif kind == 4:  # insert a symbol
        toks.insert(i, rng.choice(SYMBOLS).encode())
    elif kind == 5:  # replace a token
        toks[i] = rng.choice(KEYWORDS + SYMBOLS).encode()
    elif kind == 6:  # truncate
        return data[: rng.randrange(len(data) + 1)]
    elif kind == 7:  # delete a character
        p = rng.randrange(len(data))
        return data[:p] + data[p + 1:]
    elif kind == 8:  # insert a character or a byte sequence
        p = rng.randrange(len(data) + 1)
        extra = rng.choice(BYTES) if rng.random() < 0.5 else rng.choice(SYMBOLS).encode()
        return data[:p] + extra + data[p:]
    elif kind == 9:  # swap two characters
        if len(data) < 2:
            return data
        p = rng.randrange(len(data) - 1)
        return data[:p] + data[p + 1:p + 2] + data[p:p + 1] + data[p + 2:]
    elif kind == 10:  # deep nesting around an expression or a statement list
        n = rng.choice([10, 100, 300, 1000])
        if rng.random() < 0.5:
            toks.insert(i, b"(" * n)
            toks.insert(min(i + 2, len(toks)), b")" * n)
        else:
            toks.insert(i, b"begin " * n)
            toks.insert(min(i + 2, len(toks)), b" end" * n)
    elif kind == 11:  # a long line
        toks.insert(i, rng.choice([b"x + ", b"1 * ", b"!", b"-", b"len "]) * rng.choice([50, 500]))
    elif kind == 12:  # several small changes
        out = data
        for _ in range(rng.randrange(2, 5)):
            out = mutate(out, rng)
        return out
    else:  # a token's characters changed
        t = bytearray(toks[i])
        if t:
            t[rng.randrange(len(t))] = rng.randrange(32, 127)
        toks[i] = bytes(t)
    return b"".join(toks)


NAMES_TO_KEEP = set(KEYWORDS)
TYPES = ["int", "bool", "char", "string"]
LITERALS = ["0", "7", "'a'", "true", "false", '"s"', "null", "[]", "[1, 2]", "['c']"]
OPERATORS = ["+", "-", "*", "/", "%", "<", "<=", ">", ">=", "==", "!=", "&&", "||"]
# Lines before which no statement may be inserted.
CLOSERS = {"#", "else", "fi", "done", "end", "begin", "then", "do", "is"}
WORD = re.compile(r"""#[^\n]*|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])'|[A-Za-z_][A-Za-z0-9_]*|\d+|"""
                  r"""&&|\|\||[<>=!]=|\S""")


def semantic_once(text, rng):
    """One scope or type mistake in `text` (str); `text` itself when none applies."""
    words = [(m.start(), m.end(), m.group()) for m in WORD.finditer(text)]

    def put(w, new):
        return text[:w[0]] + new + text[w[1]:]

    names = [w for w in words if re.match(r"[A-Za-z_]", w[2]) and w[2] not in NAMES_TO_KEEP]
    lines = text.split("\n")
    kind = rng.randrange(11)
    if kind == 0 and names:  # a name nobody declared
        return put(rng.choice(names), rng.choice(["undeclared", "zz", "q1"]))
    if kind == 1 and len(names) > 1:  # another name of the program, likely of another type
        return put(rng.choice(names), rng.choice(names)[2])
    if kind == 2:  # a declared, parameter or result type changed
        ts = [w for w in words if w[2] in TYPES]
        if ts:
            w = rng.choice(ts)
            return put(w, rng.choice(TYPES + [w[2] + "[]", "pair(int, int)"]))
    if kind == 3:  # a declaration repeated just before itself
        decls = [i for i, l in enumerate(lines) if re.match(r"\s*(int|bool|char|string|pair)\b.*=", l)]
        if decls:
            i = rng.choice(decls)
            copy = lines[i].rstrip()
            lines.insert(i, copy if copy.endswith(";") else copy + ";")
            return "\n".join(lines)
    if kind == 4:  # one argument fewer or more
        calls = list(re.finditer(r"call\s+\w+\s*\(", text))
        if calls:
            at = rng.choice(calls).end()
            close, comma = text.find(")", at), text.find(",", at)
            if rng.random() < 0.5 and close > at:
                cut = comma + 1 if 0 <= comma < close else close
                return text[:at] + text[cut:].lstrip(" ")
            extra = rng.choice(["1", "true", "'x'", "null"])
            return text[:at] + extra + ("" if text[at:close].strip() == "" else ", ") + text[at:]
    if kind == 5:  # a return where it may not stand, or of a value of another type
        stmts = [i for i, l in enumerate(lines)
                 if l.strip() and l.split()[0] not in CLOSERS and not l.rstrip().endswith(" is")]
        if stmts:
            i = rng.choice(stmts)
            indent = re.match(r"\s*", lines[i]).group()
            lines.insert(i, indent + "return " + rng.choice(LITERALS) + ";")
            return "\n".join(lines)
    if kind == 6:  # a return turned into another statement, or the reverse
        rs = [w for w in words if w[2] in ("return", "exit", "print", "println", "free")]
        if rs:
            return put(rng.choice(rs), rng.choice(["return", "exit", "print", "free"]))
    if kind == 7:  # a literal of another type, or a name
        lits = [w for w in words if re.match(r"""\d|'|"|true$|false$|null$""", w[2])]
        if lits:
            return put(rng.choice(lits), rng.choice(LITERALS + [w[2] for w in names[:3]]))
    if kind == 8:  # another operator
        ops = [w for w in words if w[2] in OPERATORS]
        if ops:
            return put(rng.choice(ops), rng.choice(OPERATORS))
    if kind == 9 and len(names) > 1:  # two names swapped
        a, b = sorted(rng.sample(names, 2))
        return text[:a[0]] + b[2] + text[a[1]:b[0]] + a[2] + text[b[1]:]
    if kind == 10:  # a pair or array operation on something else
        groups = [("fst", "snd"), ("len", "ord", "chr", "!", "-")]
        xs = [(w, g) for w in words for g in groups if w[2] in g]
        if xs:
            w, g = rng.choice(xs)
            return put(w, rng.choice(g))
    return text


def mutate_semantic(data, rng):
    """One to three scope or type mistakes in `data` (bytes)."""
    text = data.decode("utf-8", "surrogateescape")
    for _ in range(rng.choice([1, 1, 1, 2, 3])):
        text = semantic_once(text, rng)
    return text.encode("utf-8", "surrogateescape")


def run(binary, source, workdir):
    os.makedirs(workdir, exist_ok=True)
    path = os.path.join(workdir, "prog.velk")
    with open(path, "wb") as f:
        f.write(source)
    out = os.path.join(workdir, "prog.s")
    if os.path.exists(out):
        os.remove(out)
    try:
        p = subprocess.run([binary, "prog.velk"], cwd=workdir, capture_output=True, timeout=120)
        status, stdout, stderr = p.returncode, p.stdout, p.stderr
    except subprocess.TimeoutExpired:
        status, stdout, stderr = "timeout", b"", b""
    asm = None
    if os.path.exists(out):
        with open(out, "rb") as f:
            asm = f.read()
    return status, stdout, stderr, asm


def compare(args, name, source, scratch):
    a = run(args.old, source, os.path.join(scratch, "old"))
    b = run(args.new, source, os.path.join(scratch, "new"))
    if a == b:
        return None, a[0]
    fields = ["status", "stdout", "stderr", "assembly"]
    what = [fields[k] for k in range(4) if a[k] != b[k]]
    return (name, source, what, a, b), a[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("files", nargs="*")
    parser.add_argument("--mutants", type=int, default=20, help="mutants per seed program")
    parser.add_argument("--semantic", type=int, default=10,
                        help="scope and type mutants per seed program")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--keep", help="directory for the inputs that differ")
    args = parser.parse_intermixed_args()
    args.old = os.path.abspath(args.old)
    args.new = os.path.abspath(args.new)

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    files = args.files
    if not files:
        for base in ["tests/programs", "examples"]:
            for d, _, names in os.walk(os.path.join(root, base)):
                files += [os.path.join(d, n) for n in sorted(names) if n.endswith(".velk")]
    files.sort()

    rng = random.Random(args.seed)
    inputs = []
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        inputs.append((path, data))
        if len(data) > 1_000_000:
            continue  # large programs are compared as they are
        for k in range(args.mutants):
            inputs.append((f"{path}#mutant{k}", mutate(data, rng)))
        for k in range(args.semantic):
            inputs.append((f"{path}#semantic{k}", mutate_semantic(data, rng)))

    scratch = tempfile.mkdtemp(prefix="velk-differential-")
    differences = []
    statuses = {}
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            jobs = [pool.submit(compare, args, name, src, os.path.join(scratch, str(n)))
                    for n, (name, src) in enumerate(inputs)]
            for job in jobs:
                diff, status = job.result()
                statuses[status] = statuses.get(status, 0) + 1
                if diff:
                    differences.append(diff)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    summary = ", ".join(f"status {s}: {n}" for s, n in sorted(statuses.items(), key=str))
    print(f"{len(inputs)} inputs ({summary}); {len(differences)} differ")
    for name, source, what, a, b in differences[:10]:
        print(f"DIFFERS ({', '.join(what)}): {name}")
        if "stdout" in what or "status" in what:
            print(f"  old: {a[0]} {a[1][:300]!r}\n  new: {b[0]} {b[1][:300]!r}")
    if args.keep and differences:
        os.makedirs(args.keep, exist_ok=True)
        for n, (name, source, *_rest) in enumerate(differences):
            with open(os.path.join(args.keep, f"diff{n}.velk"), "wb") as f:
                f.write(source)
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
