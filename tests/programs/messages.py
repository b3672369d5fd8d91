#!/usr/bin/env python3
"""Fails when a fixed message text of the compiler is missing from messages.txt.

    messages.py SRC_DIR MESSAGES_TXT

Reads the texts the compiler and its generated programs print from the source, family by family
(the rules below), and checks that each one, without its surrounding white space, is part of a
line of messages.txt: a plain line there must then appear in a golden sidecar (coverage.sh), a
line starting with "- " is a message no golden program can show, with the reason above it. So a
new message fails the tests until it is listed, and a listed one until a golden shows it.
A text with "%d" stands for the text with any number in its place.
"""
import pathlib
import re
import sys

# A C++ string literal (narrow or UTF-16, no raw strings in these files) and adjacent literals
# joined, as the compiler joins them.
LITERAL = r'(?:u8|u|L)?"(?:[^"\\\n]|\\.)*"'
JOINED = re.compile(LITERAL + r'(?:\s*' + LITERAL + r')*')
ONE = re.compile(LITERAL)
ESCAPES = {'n': '\n', 't': '\t', '"': '"', "'": "'", '\\': '\\', '0': '\0'}


def value(joined):
    out = ''
    for piece in ONE.findall(joined):
        body = piece[piece.index('"') + 1:-1]
        out += re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(1)), body)
    return out


def code(path):
    """The file without its comments (none of these files has "//" inside a literal)."""
    text = re.sub(r'^#[^\n]*', '', path.read_text(encoding='utf-8'), flags=re.M)
    return re.sub(r'//[^\n]*', '', text)


def literals_in(text):
    return [value(m.group(0)) for m in JOINED.finditer(text)]


def after(text, prefix):
    """The literal texts that follow `prefix` (a regular expression) directly."""
    return [value(m.group(1)) for m in re.finditer(prefix + r'\s*(' + JOINED.pattern + ')', text)]


def without_internal_failures(text):
    """`text` without the throws of internal inconsistencies, which no user meets."""
    return re.sub(r'throw UnexpectedFailure\((?:[^;"]|' + LITERAL + r')*;', '', text)


def extract(src):
    """(rule, text) for every message text the rules find; a rule that finds nothing has lost
    its messages to a change of the source, and fails until it is brought up to date."""
    found = []

    def add(rule, texts):
        if not texts:
            sys.exit(f'the rule "{rule}" of messages.py finds no text in {src}: update it')
        found.extend((rule, t) for t in texts)

    def each(names, select):
        return [t for name in names for t in select(code(src / name))]

    # The runtime errors of generated programs.
    add('runtime errors', [t for path in sorted((src / 'codegen').glob('*.[ch]*'))
                           for t in literals_in(code(path)) if t.startswith('fatal error: ')])
    # The type checker's messages: every narrow literal of the checker but its formats (UTF-16
    # literals) and its internal failures.
    checker = without_internal_failures(code(src / 'semantics/typeChecker.cpp'))
    add('semantic messages', [value(m.group(0)) for m in JOINED.finditer(checker)
                              if not m.group(0).startswith('u')])
    # The words of a semantic report.
    report = code(src / 'driver/Error.cpp')
    add('report words', after(report, r'out \+=') + after(report, r'appendNamed\(out, x\.ident,'))
    # The grammar's and the tokens' reasons, and the names of what it expected or met.
    grammar = ['parsing/parser.cpp', 'parsing/parser.h', 'parsing/lexer.cpp', 'parsing/builder.cpp']
    add('syntax reasons',
        each(grammar, lambda t: after(t, r'\breject\((?:[^;"]|' + LITERAL + r')*?,') +
             after(t, r'\b(?:internReason|explain)\(') +
             after(t, r'\bstd::string_view \w+Message =') +
             after(t, r'\bstd::vector<std::string>\{')) +
        each(['support/parsing/Precedence.h'],
             lambda t: after(t, r'\bstd::string_view \w+Reason =')))
    add('syntax names', each(grammar, lambda t: after(t, r'\blabel\(') + after(t, r'\bNaming\{') +
                             after(t, r'\bconfig_\{')))
    # The words of a syntax error, made by the combinator layer.
    add('syntax words', each(['support/parsing/Message.cpp'], lambda t: after(t, r'\breturn') +
                             after(t, r'\bbody\.push_back\(')))
    # The driver's messages: the command line, the source file and the failures of a run.
    add('command line', each(['driver/Main.cpp'], lambda t: after(t, r'\breturn') +
                             after(t, r'\bnotRegular =')) +
        each(['support/options.cpp'], lambda t: after(t, r'\bqueue\.error\(') +
             after(t, r'\bOutput::Stream::Err,') + after(t, r'\breturn')))
    add('failures of a run',
        each(['driver/Main.cpp'], lambda t: after(t, r'\bdiagnostic\(file,') + after(t, r'err <<') +
             after(t, r'UnexpectedFailure\(')) +
        each(['driver/writer.cpp', 'support/files.cpp', 'support/bigStack.cpp'],
             lambda t: after(t, r'UnexpectedFailure\(\s*(?:std::string\()?')) +
        each(['parsing/parser.cpp'], lambda t: [x for x in literals_in(t) if 'nested too' in x]))
    # The bound on the size of the statement comments, in pieces.
    add('bound on the assembly',
        each(['codegen/asmGenerator.cpp'],
             lambda t: [x for m in re.finditer(r'void tooLarge\(.*?\n\}', t, re.S)
                        for x in literals_in(m.group(0))]))
    return found


def main():
    src, listing = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    lines = []
    for line in listing.read_text(encoding='utf-8').split('\n'):
        if line == '' or line.startswith('#'):
            continue
        lines.append(line[2:] if line.startswith('- ') else line)
    missing = 0
    for family, text in extract(src):
        wanted = text.strip()
        if not wanted:
            continue
        pattern = re.compile(re.escape(wanted).replace('%d', '-?[0-9]+'))
        if not any(pattern.search(line) for line in lines):
            print(f'{family}: missing from {listing.name}: {wanted!r}')
            missing += 1
    if missing:
        print(f'{missing} message(s) of the source not listed')
        sys.exit(1)


if __name__ == '__main__':
    main()
