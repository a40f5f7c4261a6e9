#!/usr/bin/env python3
"""Checks a layout the GTK dialog wrote (ZEMBRA_DIALOG_LAYOUT) and,
optionally, a screenshot of it.

  dialog_layout_check.py LAYOUT [SCREENSHOT ORIGIN_X ORIGIN_Y GDK_SCALE]

Rules: no control lies outside its parent (or the dialog), no two controls
of one parent overlap (unless the form's own rectangles do: a track bar's
rectangle reaches over the labels under its ends), no text needs more room
than its control has, and
on the screenshot every bevelled panel's four edges differ from the face
beside them. Prints each fault and exits 1 when there is one.
"""
import subprocess
import sys

KIND_LABEL, KIND_CHECK = 4, 6


def read(path):
    client, controls = None, {}
    for line in open(path):
        f = line.split()
        if f[0] == 'client':
            client = (int(f[1]), int(f[2]))
            continue
        name, parent, kind, x, y, w, h, tw, th, bevels, fx, fy, fw, fh = f[0], f[1], int(f[2]), *map(int, f[3:14])
        controls[name] = dict(parent=parent, kind=kind, x=x, y=y, w=w, h=h, tw=tw, th=th, bevels=bevels,
                              form=dict(x=fx, y=fy, w=fw, h=fh))
    return client, controls


def form_rect(c, sx, sy):
    """The form's rectangle in its parent; a label sized by its text takes
    its laid-out size back to the form's pixels."""
    f = dict(c['form'])
    if f['w'] <= 0 or f['h'] <= 0:
        f['w'], f['h'] = c['w'] / sx, c['h'] / sy
    return f


def inside(c, p):
    return c['x'] >= p['x'] and c['y'] >= p['y'] and c['x'] + c['w'] <= p['x'] + p['w'] and c['y'] + c['h'] <= p['y'] + p['h']


def overlap(a, b):
    return min(a['x'] + a['w'], b['x'] + b['w']) > max(a['x'], b['x']) and \
        min(a['y'] + a['h'], b['y'] + b['h']) > max(a['y'], b['y'])


def main():
    client, controls = read(sys.argv[1])
    sx, sy = (float(v) for v in open(sys.argv[1]).readline().split()[3:5])
    faults = []
    dialog = dict(x=0, y=0, w=client[0], h=client[1])
    for name, c in controls.items():
        parent = controls.get(c['parent'], dialog)
        if not inside(c, parent):
            faults.append('%s (%d,%d %dx%d) lies outside %s (%d,%d %dx%d)' % (
                name, c['x'], c['y'], c['w'], c['h'], c['parent'], parent['x'], parent['y'], parent['w'], parent['h']))
        room = c['w'] - (20 if c['kind'] == KIND_CHECK else 0)
        if c['tw'] > room or c['th'] > c['h']:
            faults.append('the text of %s needs %dx%d, it has %dx%d' % (name, c['tw'], c['th'], room, c['h']))
    names = sorted(controls)
    for i, a in enumerate(names):
        for b in names[i + 1:]:
            ca, cb = controls[a], controls[b]
            if ca['parent'] == cb['parent'] and overlap(ca, cb) and \
                    not overlap(form_rect(ca, sx, sy), form_rect(cb, sx, sy)):
                faults.append('%s and %s overlap' % (a, b))
    if len(sys.argv) > 2:
        shot, ox, oy, scale = sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])

        def pixel(x, y):
            out = subprocess.run(['convert', shot, '-format', '%%[pixel:p{%d,%d}]' % (x, y), 'info:'],
                                 capture_output=True, text=True, check=True).stdout
            return out.strip()
        for name, c in controls.items():
            if c['bevels'] == 0 or c['w'] < 8 or c['h'] < 8:
                continue
            x0, y0 = ox + c['x'] * scale, oy + c['y'] * scale
            x1, y1 = ox + (c['x'] + c['w']) * scale - 1, oy + (c['y'] + c['h']) * scale - 1
            mx, my = (x0 + x1) // 2, (y0 + y1) // 2
            # The edge, and the panel's face a few pixels inside it.
            inset = 4 * scale
            for side, edge, face in (('top', (mx, y0), (mx, y0 + inset)), ('bottom', (mx, y1), (mx, y1 - inset)),
                                     ('left', (x0, my), (x0 + inset, my)), ('right', (x1, my), (x1 - inset, my))):
                if pixel(*edge) == pixel(*face):
                    faults.append('the %s edge of %s is not drawn (%s at %d,%d)' % (side, name, pixel(*edge), *edge))
    for fault in faults:
        print('fault: ' + fault)
    print('%d controls checked, %d faults' % (len(controls), len(faults)))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
