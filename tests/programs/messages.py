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
    found = []  # (family, text)

    def add(family, texts):
        found.extend((family, t) for t in texts)

    # The runtime errors of generated programs.
    add('runtime', [t for t in literals_in(code(src / 'codegen/RuntimeError.cpp'))
                    if t.startswith('fatal error: ')])
    # The type checker's messages: every narrow literal of the checker but its formats (UTF-16
    # literals) and its internal failures.
    checker = without_internal_failures(code(src / 'semantics/typeChecker.cpp'))
    add('semantic', [value(m.group(0)) for m in JOINED.finditer(checker)
                     if not m.group(0).startswith('u')])
    # The words of a semantic report.
    report = code(src / 'driver/Error.cpp')
    add('report', after(report, r'out \+=') + after(report, r'appendNamed\(out, x\.ident,'))
    # The grammar's and the tokens' reasons, and the names of what it expected or met.
    for name in ['parsing/parser.cpp', 'parsing/parser.h', 'parsing/lexer.cpp',
                 'parsing/builder.cpp']:
        text = code(src / name)
        add('syntax', after(text, r'\breject\((?:[^;"]|' + LITERAL + r')*?,'))
        add('syntax', after(text, r'\b(?:internReason|label|explain)\('))
        add('syntax', after(text, r'\bstd::string_view \w+Message =') +
            after(text, r'\bstd::vector<std::string>\{') + after(text, r'\bNaming\{') +
            after(text, r'\bconfig_\{'))
    # The combinator layer's reasons and the words of a syntax error.
    add('syntax', after(code(src / 'support/parsing/Precedence.h'), r'\bstd::string_view \w+Reason ='))
    builder = code(src / 'support/parsing/Message.cpp')
    add('syntax', after(builder, r'\breturn') + after(builder, r'\bbody\.push_back\('))
    # The driver's messages: the command line, the source file and the failures of a run.
    main = code(src / 'driver/Main.cpp')
    add('driver', after(main, r'\breturn') + after(main, r'\bnotRegular =') +
        after(main, r'\bdiagnostic\(file,') + after(main, r'err <<') +
        after(main, r'UnexpectedFailure\('))
    options = code(src / 'support/options.cpp')
    add('driver', after(options, r'\bqueue\.error\(') + after(options, r'\bOutput::Stream::Err,') +
        after(options, r'\breturn'))
    for name in ['driver/writer.cpp', 'support/files.cpp', 'support/bigStack.cpp']:
        add('driver', after(code(src / name), r'UnexpectedFailure\(\s*(?:std::string\()?'))
    # The bound on the size of the statement comments, in pieces.
    generator = code(src / 'codegen/asmGenerator.cpp')
    add('driver', literals_in(re.search(r'void tooLarge\(.*?\n\}', generator, re.S).group(0)))
    add('driver', [t for t in literals_in(code(src / 'parsing/parser.cpp')) if 'nested too' in t])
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
            print(f'{family} message missing from {listing.name}: {wanted!r}')
            missing += 1
    if missing:
        print(f'{missing} message(s) of the source not listed')
        sys.exit(1)


if __name__ == '__main__':
    main()
