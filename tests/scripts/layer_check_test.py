#!/usr/bin/env python3
"""Checks layer_check.py on small trees it writes in a temporary folder."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

# No __pycache__ is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layer_check  # noqa: E402

ROOTS = ['-I', 'src', '-I', 'tools', '-I', 'tests/support']


class LayerCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.addCleanup(self.dir.cleanup)
        # A tree every row of the real table can stand on.
        self.write('src/platform/file.h')
        self.write('src/platform/loop.h')
        self.write('src/vcl/Classes.h', 'platform/file.h')
        self.write('src/show/logo.h', 'vcl/Classes.h')
        self.write('tools/common/output_file.h', 'platform/file.h')

    def write(self, path, *includes):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write('#pragma once\n' + ''.join(f'#include "{name}"\n' for name in includes))

    def run_checker(self, *directories):
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            code = layer_check.main(ROOTS + ['--source-root', self.root] + list(directories))
        return code, out.getvalue()

    def test_includes_down_the_layers_pass(self):
        self.write('src/platform/media_ffmpeg/ffmpeg_calls.cpp', 'platform/dynload/library_set.h')
        self.write('src/platform/dynload/library_set.h')
        self.write('src/platform/headless/headless_platform.h', 'platform/media_ffmpeg/media_headless.h',
                   'platform/loop.h')
        self.write('src/platform/media_ffmpeg/media_headless.h', 'platform/loop.h')
        self.write('src/show/format/keys.h', 'show/logo.h')
        self.write('src/show/logo.cpp', 'show/logo.h', 'format/keys.h', 'platform/loop.h')
        self.write('tools/render/show_command.cpp', 'platform/headless/headless_platform.h',
                   'common/output_file.h', 'show/logo.h', 'gtest/gtest.h', 'config_generated.h')
        self.write('tools/demo/make_demo_media.cpp', 'common/media_makers.h')
        self.write('tools/common/media_makers.h')
        code, out = self.run_checker('src', 'tools')
        self.assertEqual((code, out), (0, ''))

    def test_each_sideways_or_upward_include_is_named_with_its_line_and_edge(self):
        cases = [
            # (file, include, the edge printed)
            ('tools/render/effect_command.cpp', 'demo/font5x7.h', 'tools/render -> tools/demo'),
            ('tools/demo/make_demo_media.cpp', 'media_makers.h', 'tools/demo -> tests/support'),
            ('src/platform/host_sdl_gtk/host_media.cpp', 'platform/headless/media_headless.h',
             'src/platform/host_sdl_gtk -> src/platform/headless'),
            ('src/platform/media_ffmpeg/ffmpeg_calls.cpp', 'platform/os_posix/temp_dir_owner.h',
             'src/platform/media_ffmpeg -> src/platform/os_posix'),
            ('src/platform/headless/display_headless.cpp', 'show/logo.h', 'src/platform/headless -> src/show'),
            ('src/vcl/Forms.cpp', 'scrplus/ScrForm.h', 'src/vcl -> src/scrplus'),
            ('tools/pack/studio/studio_main.cpp', 'pack/engine_path.h', 'tools/pack/studio -> tools/pack'),
        ]
        self.write('tools/demo/font5x7.h')
        self.write('tests/support/media_makers.h')
        self.write('src/platform/headless/media_headless.h')
        self.write('src/platform/os_posix/temp_dir_owner.h')
        self.write('src/scrplus/ScrForm.h')
        self.write('tools/pack/engine_path.h')
        for path, name, _ in cases:
            # A header beside the file first: its own folder, always allowed.
            self.write(os.path.join(os.path.dirname(path), 'own.h'))
            self.write(path, 'own.h', name)
        code, out = self.run_checker('src', 'tools')
        self.assertEqual(code, 1)
        for path, name, edge in cases:
            self.assertIn(f'{path}:3: "{name}": {edge}\n', out)
        self.assertIn(f'{len(cases)} include(s) against the layers', out)
        self.assertNotIn('own.h', out)

    def test_a_folder_without_a_row_fails_even_with_no_include(self):
        self.write('src/platform/newlib/thing.cpp')
        self.write('tools/extra/tool.cpp', 'common/output_file.h')
        code, out = self.run_checker('src', 'tools')
        self.assertEqual(code, 1)
        self.assertIn('src/platform/newlib: no row in the allowed-edges table', out)
        self.assertIn('tools/extra: no row in the allowed-edges table', out)

    def test_an_include_beside_the_file_is_its_own_folder(self):
        # A header found beside the including file, though a root holds one
        # of the same name elsewhere.
        self.write('src/platform/headless/wake_signal.h')
        self.write('src/platform/headless/virtual_clock.h', 'wake_signal.h')
        self.write('src/wake_signal.h', 'show/logo.h')
        code, out = self.run_checker('src/platform')
        self.assertEqual((code, out), (0, ''))

    def test_a_wide_row_covers_sub_folders_without_rows_of_their_own(self):
        table = {'a': (), 'b/...': ('a',), 'b/own': ('b/...',)}
        self.assertEqual(layer_check.layer_of('b/x/y', table), 'b/...')
        self.assertEqual(layer_check.layer_of('b/own', table), 'b/own')
        self.assertIsNone(layer_check.layer_of('c', table))
        self.assertIsNone(layer_check.layer_of('a/sub', table))
        self.assertTrue(layer_check.allowed('b/x', 'b', table))
        self.assertTrue(layer_check.allowed('b/x', 'a', table))
        self.assertTrue(layer_check.allowed('b/own', 'b/x', table))
        self.assertFalse(layer_check.allowed('b/x', 'b/own', table))
        self.assertFalse(layer_check.allowed('a', 'b', table))

    def test_a_missing_or_empty_directory_is_an_error(self):
        os.makedirs(os.path.join(self.root, 'empty'))
        self.assertEqual(self.run_checker('nowhere')[0], 2)
        self.assertEqual(self.run_checker('empty')[0], 2)


if __name__ == '__main__':
    unittest.main()
