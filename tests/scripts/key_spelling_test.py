#!/usr/bin/env python3
"""Checks key_spelling.py on small trees it writes in a temporary folder."""
import contextlib
import io
import os
import sys
import tempfile
import unittest

# No __pycache__ is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import key_spelling  # noqa: E402

LIST = '''// keys
X(DataPointer, 0, Number, None)
X(BgPointer, 0, Number, Slot)
X(Image, 0, Number, Frame)
X(VideoScr, 2, Flag, None)
X(Option8Logo, 5, Number, Logo)
X(TransitionType, 6, Number, Frame)
X(BgImgCount, 7, Number, None)
X(Scale, 8, Text, None)
'''


class KeySpelling(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.addCleanup(self.dir.cleanup)
        self.write('src/show/format/keys.def', LIST)

    def write(self, path, text):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, 'w') as f:
            f.write(text)

    def run_checker(self):
        out = io.StringIO()
        argv = sys.argv
        sys.argv = ['key_spelling.py', self.root]
        try:
            with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
                code = key_spelling.main()
        finally:
            sys.argv = argv
        return code, out.getvalue()

    def test_each_form_of_a_key_in_a_literal_is_found_with_its_file_and_line(self):
        self.write('src/show/f_saver.cpp', '\n'.join([
            'bool a = ReadFlag(s, "VideoScr");',                 # a whole name
            'int b = ReadNumber(d, "BgPointer3");',              # a name and its index
            'auto c = Place("Image1Logo0", "x");',               # a frame's key
            'auto d = FrameKey("TransitionType", f, l);',        # an indexed key's name
            'w.Line("DataPointer=" + value);',                   # a line being written
            'auto e = IndexedKey("Option5Logo", l);',           # a logo key the list lacks
            'Fail("the BgImgCount is too large");',             # a CamelCase name in a message
            'Set("Scale", "screen");',                           # a one-capital name, whole
            '']))
        self.write('tools/pack/x.h', 'const char* k = "Option8Logo";\n')
        code, out = self.run_checker()
        self.assertEqual(code, 1)
        for line, literal in [(1, 'VideoScr'), (2, 'BgPointer3'), (3, 'Image1Logo0'), (4, 'TransitionType'),
                              (5, 'DataPointer='), (6, 'Option5Logo'), (7, 'the BgImgCount is too large'),
                              (8, 'Scale')]:
            self.assertIn('src/show/f_saver.cpp:%d: "%s"\n' % (line, literal), out)
        self.assertIn('tools/pack/x.h:1: "Option8Logo"\n', out)
        self.assertIn('9 string literals spell a settings key', out)

    def test_comments_plain_words_the_format_itself_and_the_tests_are_not_finds(self):
        self.write('src/show/f_saver.cpp', '\n'.join([
            '// reads "VideoScr" and BgPointer{n}',
            '/* "DataPointer" comes first',
            '   then "BgImgCount" */',
            'Fail("the scale of the image");',                   # one-capital names as words
            'Name("Image1");',                                   # a control, not Image{f}Logo{l}
            'Name("BgPointer03");',                              # a leading zero: no index
            'char q = \'"\'; const char* r = "VideoScrX";',
            'const char* raw = R"(x)";',
            'ReadFlag(s, format::key::VideoScr);',
            '']))
        self.write('src/show/format/keys.h', 'const char* k = "VideoScr";\n')
        self.write('tests/show/f_saver_test.cpp', 'Line("VideoScr=true");\n')
        self.write('tools/studio/web/app.js', 'const k = "VideoScr";\n')
        code, out = self.run_checker()
        self.assertEqual(out, '')
        self.assertEqual(code, 0)

    def test_a_raw_string_is_one_literal(self):
        self.write('tools/pack/page.cpp', 'const char* page = R"html(<b>"a"</b>\n)html";\nauto k = "VideoScr";\n')
        code, out = self.run_checker()
        self.assertEqual(code, 1)
        self.assertEqual(out.splitlines()[0], 'tools/pack/page.cpp:3: "VideoScr"')

    def test_a_tree_without_the_list_is_an_error(self):
        os.remove(os.path.join(self.root, 'src/show/format/keys.def'))
        code, out = self.run_checker()
        self.assertEqual(code, 2)
        self.assertIn('no src/show/format/keys.def', out)


if __name__ == '__main__':
    unittest.main()
