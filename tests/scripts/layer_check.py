#!/usr/bin/env python3
"""Checks that every include of the engine and the tools points down a layer.

  layer_check.py [-I ROOT]... [--source-root DIR] DIR...

Each folder is a layer (or a piece of one), and ALLOWED below names, for
each folder, the folders its files may include besides its own. A key
ending in "/..." covers the folder and every sub-folder that has no row of
its own; any other key covers that folder alone. A folder holding source
files that no row covers is an error too: a new folder gets its row here,
with the folders it builds on.

Every `#include "..."` line of every file under the directories (their
sub-folders too) is resolved as the compiler does it: first beside the
including file, then under each ROOT in turn. An include that resolves to
no file is left out (a system or generated header).

Prints each include the table does not allow, as
  path:line: "name": folder -> folder
and exits 1 when there is one, 0 when there is none, 2 when a directory
does not exist or holds no source file.
"""
import argparse
import os
import sys

# The sources, their includes and where an include leads are found as the
# include circle check finds them.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from include_cycles import includes, resolve, source_files  # noqa: E402

# The platform's folders are named after what they are built on: the OS
# basics every program uses (os_*), the shared-library loader, the media
# devices the Linux host and the tools share, the null backend, and the two
# desktop hosts. Above them the class library, the screen-saver pack, the
# engine's own units, the engine's entries and the tools.
_SHOW_AND_BELOW = ('src/show/...', 'src/scrplus', 'src/vcl', 'src/platform')
ALLOWED = {
    'src/platform': (),
    'src/platform/os_posix': ('src/platform',),
    'src/platform/os_win32': ('src/platform',),
    'src/platform/dynload': ('src/platform',),
    'src/platform/media_ffmpeg': ('src/platform', 'src/platform/dynload'),
    'src/platform/headless': ('src/platform', 'src/platform/media_ffmpeg'),
    'src/platform/host_sdl_gtk': ('src/platform', 'src/platform/os_posix', 'src/platform/media_ffmpeg'),
    'src/platform/host_win32': ('src/platform', 'src/platform/os_win32'),
    'src/vcl': ('src/platform',),
    'src/scrplus': ('src/vcl', 'src/platform'),
    'src/show/...': ('src/scrplus', 'src/vcl', 'src/platform'),
    'src/engine/posix': _SHOW_AND_BELOW + ('src/platform/host_sdl_gtk',),
    'src/engine/win32': _SHOW_AND_BELOW + ('src/platform/host_win32', 'src/platform/os_win32'),
    'tools/common': ('src/platform',),
    'tools/pack/lib': _SHOW_AND_BELOW + ('src/platform/media_ffmpeg', 'tools/common'),
    'tools/pack/studio': _SHOW_AND_BELOW + ('tools/pack/lib', 'tools/common'),
    'tools/pack': _SHOW_AND_BELOW + ('tools/pack/lib', 'tools/pack/studio', 'tools/common'),
    'tools/render': _SHOW_AND_BELOW + ('src/platform/headless', 'src/platform/media_ffmpeg',
                                       'src/platform/dynload', 'tools/common'),
    'tools/demo': ('tools/common',),
}


def covers(key, folder):
    if key.endswith('/...'):
        base = key[:-4]
        return folder == base or folder.startswith(base + '/')
    return folder == key


def layer_of(folder, table):
    """The key of the row that covers folder (its own row first), or None."""
    if folder in table:
        return folder
    wide = [k for k in table if k.endswith('/...') and covers(k, folder)]
    return max(wide, key=len) if wide else None


def allowed(from_folder, to_folder, table):
    layer = layer_of(from_folder, table)
    if layer is None:
        return False
    if covers(layer, to_folder) and layer_of(to_folder, table) == layer:
        return True
    return any(covers(k, to_folder) and layer_of(to_folder, table) == k for k in table[layer])


def folder_of(path, top):
    return os.path.relpath(os.path.dirname(os.path.realpath(path)), top).replace(os.sep, '/')


def check(directories, roots, top, table=ALLOWED):
    """Returns the lines that break the table and the folders without a row."""
    broken, homeless = [], set()
    for directory in directories:
        for path in source_files(directory):
            here = folder_of(path, top)
            if layer_of(here, table) is None:
                homeless.add(here)
                continue
            for number, name in includes(path):
                target = resolve(path, name, roots)
                if target is None:
                    continue
                there = folder_of(target, top)
                if not allowed(here, there, table):
                    shown = os.path.relpath(path, top).replace(os.sep, '/')
                    broken.append(f'{shown}:{number}: "{name}": {here} -> {there}')
    return broken, sorted(homeless)


def main(argv):
    parser = argparse.ArgumentParser(description='Checks that includes follow the layers.')
    parser.add_argument('-I', dest='roots', action='append', default=[], metavar='ROOT',
                        help="an include directory of the build, searched after the including file's own")
    parser.add_argument('--source-root', default='.',
                        help='the folder the table\'s names are relative to (default: the current one)')
    parser.add_argument('directories', nargs='+', metavar='DIR')
    args = parser.parse_args(argv)
    top = os.path.realpath(args.source_root)
    directories = [os.path.join(top, d) for d in args.directories]
    roots = [os.path.join(top, r) for r in args.roots]
    for directory in directories:
        if not os.path.isdir(directory) or not source_files(directory):
            print(f'layer_check: {directory}: no such directory or no source file in it', file=sys.stderr)
            return 2
    broken, homeless = check(directories, roots, top)
    for folder in homeless:
        print(f'{folder}: no row in the allowed-edges table (tests/scripts/layer_check.py)')
    for line in broken:
        print(line)
    if broken or homeless:
        print(f'layer_check: {len(broken)} include(s) against the layers, '
              f'{len(homeless)} folder(s) without a row', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
