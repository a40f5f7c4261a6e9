#!/usr/bin/env python3
"""Finds settings keys spelled outside the show format's own list.

  key_spelling.py ROOT

Every key of a show package is spelled once, in src/show/format/keys.def;
the engine, the configuration dialog and the packer name it by its
constant (format::key::BgPointer). This reads the list's names from ROOT's
keys.def and scans the C++ sources and headers under ROOT/src and
ROOT/tools, except src/show/format/ itself, for string literals that look
like a key:

  - the whole literal is a name of the list ("VideoScr", "Option8Logo");
  - it is a name followed by its indices ("BgPointer3", "Image1Logo0");
  - it starts with a name followed by "=" (a line being written);
  - it is CamelCase followed by "Logo" and an index or by an index and
    "Logo" ("Option5Logo0", "Option5Logo"), a logo's key even when the
    list lacks it;
  - a word of it is a name with two capitals or more ("the BgImgCount
    key"); a name with one capital (Version, Scale, Mask) counts only as
    the whole literal, since such a word also stands in plain messages.

Comments are not code and are not scanned. The tests (tests/) may spell
keys, as they check the format; the studio's page (JavaScript, HTML) is not
C++ and names the keys of its own forms.

Prints file:line and the literal of each find and exits 1 when there is one,
0 when there is none, 2 when ROOT has no keys.def.
"""
import os
import re
import sys

SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc', '.c', '.def', '.inc')
LIST = os.path.join('src', 'show', 'format', 'keys.def')
EXEMPT = os.path.join('src', 'show', 'format') + os.sep
ROW = re.compile(r'^X\((\w+),\s*(\d+),\s*(\w+),\s*(\w+)\)', re.M)
SUFFIX = {'None': '', 'Slot': r'(?:0|[1-9]\d*)', 'Logo': r'(?:0|[1-9]\d*)',
          'Frame': r'(?:0|[1-9]\d*)Logo(?:0|[1-9]\d*)'}
LOGO_KEY = re.compile(r'[A-Z][A-Za-z]*[a-z](?:\d+Logo\d*|Logo\d+)')
RAW_PREFIXES = ('R', 'u8R', 'uR', 'UR', 'LR')
WORD = re.compile(r'[A-Za-z][A-Za-z0-9]*')


def read_list(root):
    with open(os.path.join(root, LIST), encoding='utf-8') as f:
        text = f.read()
    return [(m.group(1), m.group(4)) for m in ROW.finditer(text)]


def literals(text):
    """Yields (line, content) of each string literal outside comments."""
    i = 0
    line = 1
    n = len(text)
    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            i += 1
        elif text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            line += text.count('\n', i, j)
            i = j
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'" and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            i = j + 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"' and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            yield line, text[i + 1:j]
            i = j + 1
        elif c.isalnum() or c == '_':
            # A whole identifier or number, so that the R of a name such as
            # kR"..." is never taken for a raw string's.
            j = i
            while j < n and (text[j].isalnum() or text[j] == '_'):
                j += 1
            if text[i:j] in RAW_PREFIXES and text.startswith('"', j):
                open_end = text.find('(', j + 1)
                delim = text[j + 1:open_end]
                close = text.find(')' + delim + '"', open_end)
                close = n if close < 0 else close
                yield line, text[open_end + 1:close]
                line += text.count('\n', j, close)
                j = close + len(delim) + 2
            i = j
        else:
            i += 1


def matchers(keys):
    names = {name for name, _ in keys}
    indexed = re.compile('|'.join('(?:%s%s)' % (re.escape(name), SUFFIX[index])
                                  for name, index in keys if index != 'None'))
    line_start = re.compile('(?:%s)(?:%s)?=' % ('|'.join(re.escape(name) for name in names),
                                                SUFFIX['Slot'] + '|' + SUFFIX['Frame']))
    camel = {name for name in names if sum(ch.isupper() for ch in name) >= 2}

    def looks_like_key(content):
        if content in names or indexed.fullmatch(content) or line_start.match(content):
            return True
        if LOGO_KEY.fullmatch(content):
            return True
        return any(word in camel for word in WORD.findall(content))

    return looks_like_key


def scan(root):
    keys = read_list(root)
    looks_like_key = matchers(keys)
    finds = []
    for top in ('src', 'tools'):
        for here, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                path = os.path.join(here, name)
                rel = os.path.relpath(path, root)
                if not name.endswith(SOURCE_ENDINGS) or rel.startswith(EXEMPT):
                    continue
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for line, content in literals(text):
                    if looks_like_key(content):
                        finds.append('%s:%d: "%s"' % (rel, line, content))
    return finds


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    if not os.path.isfile(os.path.join(root, LIST)):
        print('%s: no %s' % (root, LIST), file=sys.stderr)
        return 2
    finds = scan(root)
    for find in finds:
        print(find)
    if finds:
        print('%d string literals spell a settings key outside src/show/format/; '
              'use the names of format/keys.h' % len(finds))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
