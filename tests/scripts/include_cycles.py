#!/usr/bin/env python3
"""Finds include circles between the units of the given directories.

  include_cycles.py [-I ROOT]... DIR...

A unit is a header and the files named after it, in one directory:
Graphics.h with Graphics.cpp, GraphicsRows.h and GraphicsBmp.cpp;
f_saver.h with f_saver.cpp, f_saver_internal.h and f_saver_audio.cpp. A
file belongs to the unit of the shortest header name its own name starts
with, where the rest begins with "_" or a capital letter; a file that no
header name starts that way is a unit of its own.

Every `#include "..."` line of every file under the directories (their
subdirectories too) is resolved as the compiler does it: first beside the
including file, then under each ROOT in turn (the build's include
directories, for example -I src). An include of a file outside the
directories, or of none, is left out. Unit A depends on unit B when a file
of A includes a file of B; two units that depend on each other, directly or
through others, form a circle.

Prints each circle with the include lines that close it and exits 1 when
there is one, 0 when there is none, 2 when a directory does not exist or
holds no source file.
"""
import argparse
import os
import re
import sys

SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc', '.c')
HEADER_ENDINGS = ('.h', '.hpp')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def source_files(directory):
    found = []
    for here, dirs, files in os.walk(directory):
        dirs.sort()
        for name in sorted(files):
            if name.endswith(SOURCE_ENDINGS):
                found.append(os.path.realpath(os.path.join(here, name)))
    return found


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


def belongs_to(name, header):
    if name == header:
        return True
    return name.startswith(header) and (name[len(header)] == '_' or name[len(header)].isupper())


def unit_names(files):
    """Maps each file to its unit's name: directory and header stem."""
    headers = {}
    for path in files:
        if path.endswith(HEADER_ENDINGS):
            headers.setdefault(os.path.dirname(path), set()).add(stem(path))
    units = {}
    for path in files:
        directory, name = os.path.dirname(path), stem(path)
        owners = [h for h in headers.get(directory, ()) if belongs_to(name, h)]
        units[path] = os.path.join(directory, min(owners, key=len) if owners else name)
    return units


def includes(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                yield number, match.group(1)


def resolve(including, name, roots):
    for base in [os.path.dirname(including)] + roots:
        candidate = os.path.join(base, name)
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def strongly_connected(nodes, edges):
    """Tarjan's algorithm without recursion; yields each component."""
    index, low, on_stack, stack, counter = {}, {}, set(), [], [0]
    for start in nodes:
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter[0]
                    counter[0] += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(edges.get(succ, ())))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                yield sorted(component)


def main(argv):
    parser = argparse.ArgumentParser(description='Finds include circles between units.')
    parser.add_argument('-I', dest='roots', action='append', default=[], metavar='ROOT',
                        help='an include directory of the build, searched after the including file\'s own')
    parser.add_argument('directories', nargs='+', metavar='DIR')
    args = parser.parse_args(argv)

    files = []
    for directory in args.directories:
        if not os.path.isdir(directory):
            print(f'include_cycles: {directory}: no such directory', file=sys.stderr)
            return 2
        found = source_files(directory)
        if not found:
            print(f'include_cycles: {directory}: no source file', file=sys.stderr)
            return 2
        files += found
    files = sorted(set(files))
    units = unit_names(files)
    show = {path: os.path.relpath(path) for path in files}

    edges, lines = {}, {}
    for path in files:
        for number, name in includes(path):
            target = resolve(path, name, args.roots)
            if target not in units or units[target] == units[path]:
                continue
            edge = (units[path], units[target])
            edges.setdefault(edge[0], set()).add(edge[1])
            lines.setdefault(edge, []).append(f'{show[path]}:{number} includes "{name}"')

    circles = [c for c in strongly_connected(sorted(set(units.values())), edges) if len(c) > 1]
    for circle in circles:
        members = set(circle)
        print('include circle: ' + ', '.join(os.path.relpath(u) for u in circle))
        for edge in sorted(lines):
            if edge[0] in members and edge[1] in members:
                for line in lines[edge]:
                    print('  ' + line)
    if not circles:
        print(f'no include circle among {len(set(units.values()))} units in {len(files)} files')
    return 1 if circles else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
