#!/usr/bin/env python3
"""Checks include_cycles.py on small trees it writes in a temporary folder."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

# No __pycache__ is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_cycles  # noqa: E402


class IncludeCycles(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.addCleanup(self.dir.cleanup)

    def write(self, path, *includes):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write('#pragma once\n' + ''.join(f'#include "{name}"\n' for name in includes))

    def run_checker(self, *args):
        out = io.StringIO()
        cwd = os.getcwd()
        os.chdir(self.root)
        try:
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
                code = include_cycles.main(list(args))
        finally:
            os.chdir(cwd)
        return code, out.getvalue()

    def test_a_source_that_includes_a_header_including_its_own_is_a_circle(self):
        # The shape of two control units that used each other.
        self.write('src/lib/Std.h', 'lib/Base.h')
        self.write('src/lib/Std.cpp', 'lib/Std.h', 'lib/Com.h')
        self.write('src/lib/Com.h', 'lib/Std.h')
        self.write('src/lib/Com.cpp', 'lib/Com.h')
        self.write('src/lib/Base.h')
        code, out = self.run_checker('-I', 'src', 'src/lib')
        self.assertEqual(code, 1)
        self.assertIn('include circle: src/lib/Com, src/lib/Std\n', out)
        self.assertIn('src/lib/Std.cpp:3 includes "lib/Com.h"', out)
        self.assertIn('src/lib/Com.h:2 includes "lib/Std.h"', out)
        self.assertNotIn('Base', out)

    def test_two_sources_including_each_others_header_are_a_circle(self):
        self.write('src/lib/a.h')
        self.write('src/lib/a.cpp', 'lib/a.h', 'lib/b.h')
        self.write('src/lib/b.h')
        self.write('src/lib/b.cpp', 'lib/b.h', 'lib/a.h')
        code, out = self.run_checker('-I', 'src', 'src/lib')
        self.assertEqual(code, 1)
        self.assertIn('include circle: src/lib/a, src/lib/b\n', out)

    def test_a_circle_through_three_units_is_one_circle(self):
        self.write('src/lib/a.h', 'lib/b.h')
        self.write('src/lib/b.h', 'lib/c.h')
        self.write('src/lib/c.h')
        self.write('src/lib/c.cpp', 'lib/a.h')
        code, out = self.run_checker('-I', 'src', 'src/lib')
        self.assertEqual(code, 1)
        self.assertEqual(out.count('include circle'), 1)
        self.assertIn('include circle: src/lib/a, src/lib/b, src/lib/c\n', out)

    def test_a_units_own_part_files_are_no_circle(self):
        cases = [
            ('Graphics', ['GraphicsRows.h', 'GraphicsBmp.cpp']),
            ('f_saver', ['f_saver_internal.h', 'f_saver_audio.cpp']),
        ]
        for unit, parts in cases:
            with self.subTest(unit=unit):
                self.write(f'{unit}/src/lib/{unit}.h')
                self.write(f'{unit}/src/lib/{unit}.cpp', f'lib/{unit}.h', f'lib/{parts[0]}')
                self.write(f'{unit}/src/lib/{parts[0]}', f'lib/{unit}.h')
                self.write(f'{unit}/src/lib/{parts[1]}', f'lib/{parts[0]}', f'lib/{unit}.h')
                code, out = self.run_checker('-I', f'{unit}/src', f'{unit}/src/lib')
                self.assertEqual(code, 0, out)
                self.assertIn('no include circle among 1 units in 4 files', out)

    def test_a_name_that_only_starts_like_a_header_is_a_unit_of_its_own(self):
        # "bgfit" is not a part of "bg", nor "Timers" of "Timer".
        for first, second in [('bg', 'bgfit'), ('Timer', 'Timers')]:
            with self.subTest(second=second):
                self.write(f'{second}/lib/{first}.h', f'{second}.h')
                self.write(f'{second}/lib/{second}.h', f'{first}.h')
                code, out = self.run_checker(f'{second}/lib')
                self.assertEqual(code, 1, out)
                self.assertIn(f'include circle: {second}/lib/{first}, {second}/lib/{second}\n', out)

    def test_an_include_is_looked_for_beside_the_including_file_first(self):
        # "x.h" beside the file closes a circle; the root's x.h would not.
        self.write('src/lib/a.h', 'x.h')
        self.write('src/lib/x.h', 'lib/a.h')
        self.write('src/x.h')
        code, out = self.run_checker('-I', 'src', 'src/lib')
        self.assertEqual(code, 1, out)
        self.assertIn('src/lib/a.h:2 includes "x.h"', out)

    def test_an_include_the_roots_do_not_resolve_makes_no_edge(self):
        self.write('src/lib/a.h', 'lib/b.h')
        self.write('src/lib/b.h', 'lib/a.h')
        code, out = self.run_checker('src/lib')
        self.assertEqual(code, 0, out)
        code, out = self.run_checker('-I', 'elsewhere', '-I', 'src', 'src/lib')
        self.assertEqual(code, 1, out)

    def test_a_circle_across_two_directories_needs_both_of_them(self):
        self.write('src/one/a.h', 'two/b.h')
        self.write('src/two/b.h')
        self.write('src/two/b.cpp', 'two/b.h', 'one/a.h')
        self.assertEqual(self.run_checker('-I', 'src', 'src/one')[0], 0)
        self.assertEqual(self.run_checker('-I', 'src', 'src/two')[0], 0)
        code, out = self.run_checker('-I', 'src', 'src/one', 'src/two')
        self.assertEqual(code, 1, out)
        self.assertIn('include circle: src/one/a, src/two/b\n', out)

    def test_subdirectories_are_checked_too(self):
        self.write('src/lib/a.h', 'lib/deep/b.h')
        self.write('src/lib/deep/b.h', 'lib/a.h')
        self.assertEqual(self.run_checker('-I', 'src', 'src/lib')[0], 1)

    def test_a_missing_or_empty_directory_is_an_error_not_a_pass(self):
        os.makedirs(os.path.join(self.root, 'empty'))
        code, out = self.run_checker('missing')
        self.assertEqual(code, 2)
        self.assertIn('missing: no such directory', out)
        code, out = self.run_checker('empty')
        self.assertEqual(code, 2)
        self.assertIn('empty: no source file', out)


if __name__ == '__main__':
    unittest.main()
