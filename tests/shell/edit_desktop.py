#!/usr/bin/python3
"""Vector editing in the real window under an X server (run it through
xvfb-run), by mouse and keys only (xdotool): converts a scan with F8,
saves it, then deletes a line by picking, draws a circle, moves a grab
point shared by two lines with Attach Grab Points on, splits a line,
presses UnDo twice, edits one recognised string with the text tool and
saves again. Both DXF files are read with ezdxf and compared: the second
must differ from the first by exactly those edits. Undo is one level: the
first UnDo takes the split back, the second finds nothing left to undo.

  xvfb-run -a -s "-screen 0 1280x1024x24 -fbdir DIR" python3 edit_desktop.py \
      --program build/bin/drawmill --scan CCITT_2.TIF --fbdir DIR

Targets are chosen from the first DXF where nothing else lies near them;
where the view puts them is read off a screenshot of the window (the grey
margin around the picture gives its size on screen).
"""
import argparse
import math
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smoke_desktop as sd  # noqa: E402  (the X helpers)

TOOLBAR_HEIGHT = 32
BUTTON_X = [4, 34, 58, 82, 106, 130, 154, 184, 208, 234, 258, 284, 308, 332, 356, 380,
            404, 428, 452, 476, 500, 526, 550, 574, 598, 622, 646, 670, 700, 724, 748]
BUTTON_Y = 5
GREY = (128, 128, 128)
SNAP = 8  # chosen with the key '8'


def read_screen(fbdir):
    src = os.path.join(fbdir, 'Xvfb_screen0')
    pnm = subprocess.run(['xwdtopnm', src], capture_output=True, check=True).stdout
    # P6 <w> <h> <max>\n<bytes>
    parts = pnm.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    data = parts[4]
    return w, h, data


def pixel(screen, x, y):
    w, h, data = screen
    i = 3 * (y * w + x)
    return tuple(data[i:i + 3])


class View:
    """Where image pixels lie on the screen: the client's origin (found
    from the window and the grey margin) and the scale."""

    def __init__(self, main_id, fbdir, width, height):
        geo = dict(line.split('=') for line in
                   sd.xdo('getwindowgeometry', '--shell', main_id).splitlines())
        wx, wy, ww, wh = int(geo['X']), int(geo['Y']), int(geo['WIDTH']), int(geo['HEIGHT'])
        screen = read_screen(fbdir)
        # The view's grey starts just under the toolbar, to the right of the
        # picture (the picture is drawn from the view's top-left corner).
        probe_x = wx + ww - 40
        top = next(y for y in range(wy, wy + wh) if pixel(screen, probe_x, y) == GREY)
        self.x0 = wx
        self.y0 = top - TOOLBAR_HEIGHT
        row = top + 40
        right = next((x for x in range(wx, wx + ww) if pixel(screen, x, row) == GREY), None)
        col = wx + 5
        bottom = next((y for y in range(top, wy + wh) if pixel(screen, col, y) == GREY), None)
        # The picture fills the view along one side: the other side shows
        # the grey margin, and its length gives the scale.
        if right is not None:
            self.scale = (right - wx) / width
        elif bottom is not None:
            self.scale = (bottom - top) / height
        else:
            raise RuntimeError('no grey margin beside the picture')

    def screen(self, x, y):
        """Root-window point in the middle of image pixel (x, y)."""
        return (self.x0 + int(round(self.scale * (x + 0.5))),
                self.y0 + TOOLBAR_HEIGHT + int(round(self.scale * (y + 0.5))))

    def button(self, b):
        return self.x0 + BUTTON_X[b] + 10, self.y0 + BUTTON_Y + 10


def move(x, y):
    sd.xdo('mousemove', '--sync', str(x), str(y))
    time.sleep(0.05)


def click(x, y):
    move(x, y)
    sd.xdo('click', '1')
    time.sleep(0.3)


def drag(a, b, steps=8):
    move(*a)
    sd.xdo('mousedown', '1')
    time.sleep(0.1)
    for i in range(1, steps + 1):
        move(int(a[0] + (b[0] - a[0]) * i / steps), int(a[1] + (b[1] - a[1]) * i / steps))
    time.sleep(0.1)
    sd.xdo('mouseup', '1')
    time.sleep(0.4)


# The drawing read from a DXF, in image pixels (y down).
def entities(path):
    import ezdxf
    from ezdxf import recover
    doc, auditor = recover.readfile(path)
    if auditor.has_errors:
        raise RuntimeError('ezdxf audit found errors in %s' % path)
    H = doc.header.get('$EXTMAX')[1]
    out = []
    for e in doc.modelspace():
        t = e.dxftype()
        if t == 'LINE':
            out.append(('LINE', round(e.dxf.start.x, 3), round(H - e.dxf.start.y, 3),
                        round(e.dxf.end.x, 3), round(H - e.dxf.end.y, 3)))
        elif t == 'CIRCLE':
            out.append(('CIRCLE', round(e.dxf.center.x, 3), round(H - e.dxf.center.y, 3),
                        round(e.dxf.radius, 3)))
        elif t == 'ARC':
            out.append(('ARC', round(e.dxf.center.x, 3), round(H - e.dxf.center.y, 3),
                        round(e.dxf.radius, 3), round(e.dxf.start_angle, 3),
                        round(e.dxf.end_angle, 3)))
        elif t == 'POLYLINE':
            pts = [(round(v.dxf.location.x, 3), round(H - v.dxf.location.y, 3))
                   for v in e.vertices]
            out.append(('POLYLINE', tuple(pts)))
        elif t == 'TEXT':
            out.append(('TEXT', e.dxf.text, round(e.dxf.insert.x, 3),
                        round(H - e.dxf.insert.y, 3)))
        elif t == 'POINT':
            out.append(('POINT', round(e.dxf.location.x, 3), round(H - e.dxf.location.y, 3)))
    return doc.header.get('$EXTMAX'), out


def seg_dist(px, py, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    n = dx * dx + dy * dy
    t = 0 if n == 0 else max(0, min(1, ((px - x1) * dx + (py - y1) * dy) / n))
    return math.hypot(px - (x1 + t * dx), py - (y1 + t * dy))


def distance(e, px, py):
    """Distance from a point to an entity's outline (texts: their insertion
    point, with a wide margin for their box)."""
    k = e[0]
    if k == 'LINE':
        return seg_dist(px, py, *e[1:5])
    if k in ('CIRCLE', 'ARC'):
        return abs(math.hypot(px - e[1], py - e[2]) - e[3])
    if k == 'POLYLINE':
        pts = e[1]
        return min([seg_dist(px, py, *pts[i], *pts[i + 1]) for i in range(len(pts) - 1)] +
                   [math.hypot(px - pts[0][0], py - pts[0][1])])
    if k == 'TEXT':
        return max(0, math.hypot(px - e[2], py - e[3]) - 60)
    if k == 'POINT':
        return math.hypot(px - e[1], py - e[2])
    return 1e9


def clear_of(ents, px, py, radius, but=()):
    return all(distance(e, px, py) > radius for e in ents if e not in but)


def pick_targets(ents, width, height):
    lines = [e for e in ents if e[0] == 'LINE']
    used = set()

    def isolated_line(min_len):
        for e in sorted(lines, key=lambda e: -math.hypot(e[3] - e[1], e[4] - e[2])):
            if e in used or math.hypot(e[3] - e[1], e[4] - e[2]) < min_len:
                continue
            mx, my = round((e[1] + e[3]) / 2), round((e[2] + e[4]) / 2)
            if clear_of(ents, mx, my, 3 * SNAP, but=(e,)):
                used.add(e)
                return e, (mx, my)
        raise RuntimeError('no isolated line')

    delete = isolated_line(80)
    split = isolated_line(80)
    # A grab point: the common end of exactly two lines, nothing else near.
    ends = {}
    for e in lines:
        for p in ((e[1], e[2]), (e[3], e[4])):
            ends.setdefault(p, []).append(e)
    grab = None
    for p, es in ends.items():
        if len(es) != 2 or any(e in used for e in es):
            continue
        if any(math.hypot(e[3] - e[1], e[4] - e[2]) < 40 for e in es):
            continue
        if not clear_of(ents, p[0], p[1], 3 * SNAP, but=es):
            continue
        grab = (p, es)
        used.update(es)
        break
    if grab is None:
        raise RuntimeError('no grab point shared by two lines')
    # An empty square for the circle.
    circle = None
    for y in range(150, int(height) - 150, 37):
        for x in range(150, int(width) - 150, 37):
            if clear_of(ents, x, y, 70):
                circle = ((x - 40, y), (x + 40, y))
                break
        if circle:
            break
    if circle is None:
        raise RuntimeError('no empty place for the circle')
    texts = [e for e in ents if e[0] == 'TEXT' and e[1].strip()]
    text = None
    for e in texts:
        if all(math.hypot(o[2] - e[2], o[3] - e[3]) > 3 * SNAP for o in texts if o is not e):
            if clear_of([o for o in ents if o[0] != 'TEXT'], e[2], e[3], 2 * SNAP):
                text = e
                break
    if text is None:
        raise RuntimeError('no recognised string to edit')
    return delete, split, grab, circle, text


def run(args):
    work = tempfile.mkdtemp(prefix='drawmill-edit-')
    first_dxf = os.path.join(work, 'first.dxf')
    final_dxf = os.path.join(work, 'final.dxf')
    prog, log, env, main_id = sd.start_program(args.program, work)
    try:
        sd.key(main_id, 'alt+f', 'r')
        dialog = sd.wait_for(lambda: next((w for w, n in sd.windows()
                                           if n == 'Open Raster File'), None), 10, 'open dialog')
        sd.type_text(dialog, os.path.abspath(args.scan))
        sd.key(dialog, 'Return')
        name = os.path.basename(args.scan).lower()
        sd.wait_for(lambda: (sd.main_window(main_id) or ('', ''))[1].startswith(
            'Drawmill  -  ' + name), 30, 'the raster title')
        sd.key(main_id, 'F8')
        sd.wait_for(lambda: (sd.main_window(main_id) or ('', ''))[1].endswith('>> untitled.dxf'),
                    300, 'the run to make a drawing')
        sd.wait_for(lambda: any(w != main_id for w, _ in sd.windows()), 60, 'results message')
        time.sleep(0.5)
        sd.dismiss_others(main_id)
        time.sleep(0.5)

        def save_as(path, title_end):
            sd.key(main_id, 'alt+f', *(['Down'] * 8), 'Return')
            d = sd.wait_for(lambda: next((w for w, n in sd.windows()
                                          if n == 'Save As Vector File'), None), 10,
                            'the save dialog')
            sd.type_text(d, path)
            sd.key(d, 'Return')
            sd.wait_for(lambda: os.path.exists(path), 30, path)
            sd.wait_for(lambda: (sd.main_window(main_id) or ('', ''))[1].endswith(title_end),
                        30, 'the saved title')
            time.sleep(0.5)

        save_as(first_dxf, '>> first.dxf')
        ext, before = entities(first_dxf)
        delete, split, grab, circle, text = pick_targets(before, ext[0], ext[1])
        print('targets:', delete, split, grab, circle, text, file=sys.stderr)

        view = View(main_id, args.fbdir, ext[0], ext[1])
        print('view: origin %d,%d scale %.4f' % (view.x0, view.y0, view.scale), file=sys.stderr)
        # Vector edit mode, snap 8, erase mode with the line tool.
        click(*view.button(8))
        sd.key(main_id, '8')
        click(*view.button(10))
        click(*view.button(12))
        click(*view.screen(*delete[1]))
        # Draw mode, the circle tool, a drag across its diameter.
        click(*view.button(9))
        click(*view.button(15))
        drag(view.screen(*circle[0]), view.screen(*circle[1]))
        # Move Grab Point, Attach on (the start-up state: "ATON").
        p, pair = grab
        q = (p[0] + 30, p[1] + 20)
        click(*view.button(21))
        drag(view.screen(*p), view.screen(*q))
        # Split Line at the middle of the second isolated line.
        click(*view.button(23))
        click(*view.screen(*split[1]))
        # UnDo twice: the split is taken back; nothing is left for the second.
        click(*view.button(11))
        click(*view.button(11))
        # The text tool in draw mode: click on the string's insertion point.
        click(*view.button(9))
        click(*view.button(20))
        click(*view.screen(int(round(text[2])), int(round(text[3]))))
        # The box has no caption: it is found as the program's other window.
        def other_window():
            out = sd.xdo('search', '--onlyvisible', '--pid', str(prog.pid), check=False)
            return next((w for w in out.split() if w != main_id and
                         not sd.xdo('getwindowname', w, check=False).startswith('Qt ')), None)
        box = sd.wait_for(other_window, 10, 'the string box')
        sd.key(box, 'ctrl+a')
        sd.type_text(box, 'EDITED 21')
        sd.key(box, 'Return')
        time.sleep(0.5)
        sd.screenshot(args.fbdir, args.shot)
        save_as(final_dxf, '>> final.dxf')

        ext2, after = entities(final_dxf)
        check(before, after, delete, circle, grab, q, text, view)
        # Exit: everything is saved, so at most a question to say Yes to.
        sd.key(main_id, 'alt+f', 'x')
        sd.wait_for(lambda: prog.poll() is not None or any(
            n == 'Vector File Warning' for _, n in sd.windows()), 15, 'the exit')
        for w, n in sd.windows():
            if n == 'Vector File Warning':
                sd.key(w, 'alt+y')
        prog.wait(timeout=30)
        print('edit test passed: %d entities before, %d after' % (len(before), len(after)))
        return 0
    except Exception:
        if args.shot:
            sd.screenshot(args.fbdir, args.shot.replace('.png', '-failed.png'))
        raise
    finally:
        if prog.poll() is None:
            prog.kill()
            prog.wait()
        log.close()


def check(before, after, delete, circle, grab, q, text, view):
    """The second drawing is the first with exactly the edits made."""
    gone = [e for e in before if e not in after]
    new = [e for e in after if e not in before]
    p, pair = grab
    expect_gone = sorted([delete[0], pair[0], pair[1], text], key=repr)
    if sorted(gone, key=repr) != expect_gone:
        raise RuntimeError('entities gone: %r, expected %r' % (gone, expect_gone))
    circles = [e for e in new if e[0] == 'CIRCLE']
    lines = [e for e in new if e[0] == 'LINE']
    texts = [e for e in new if e[0] == 'TEXT']
    if len(new) != 4 or len(circles) != 1 or len(lines) != 2 or len(texts) != 1:
        raise RuntimeError('new entities: %r' % new)
    # The circle: diameter the drag, within the error of one screen point.
    tol = 2 / view.scale + 1
    (ax, ay), (bx, by) = circle[0], circle[1]
    c = circles[0]
    if abs(c[1] - (ax + bx) / 2) > tol or abs(c[2] - (ay + by) / 2) > tol or \
            abs(c[3] - math.hypot(bx - ax, by - ay) / 2) > tol:
        raise RuntimeError('circle %r for the drag %r' % (c, circle))
    # Both lines keep their far ends; the shared end moved to q.
    for old in pair:
        far = (old[3], old[4]) if (old[1], old[2]) == p else (old[1], old[2])
        match = [e for e in lines if far in ((e[1], e[2]), (e[3], e[4]))]
        if len(match) != 1:
            raise RuntimeError('moved line for %r not found in %r' % (old, lines))
        e = match[0]
        moved = (e[3], e[4]) if (e[1], e[2]) == far else (e[1], e[2])
        if abs(moved[0] - q[0]) > tol or abs(moved[1] - q[1]) > tol:
            raise RuntimeError('end moved to %r, dropped at %r' % (moved, q))
    t = texts[0]
    if t[1] != 'EDITED 21' or (t[2], t[3]) != (text[2], text[3]):
        raise RuntimeError('edited text %r for %r' % (t, text))


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--program', required=True)
    p.add_argument('--scan', required=True)
    p.add_argument('--fbdir', required=True, help="the X server's frame buffer folder")
    p.add_argument('--shot', help='PNG screenshot before the final save')
    args = p.parse_args()
    try:
        return run(args)
    except Exception as e:
        print('edit test failed: %s' % e, file=sys.stderr)
        return 1


if __name__ == '__main__':
    sys.exit(main())
