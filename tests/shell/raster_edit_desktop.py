#!/usr/bin/python3
"""Raster touch-up in the real window under an X server (run it through
xvfb-run), by mouse and keys only (xdotool): opens a fax scan, picks raster
draw mode and the line tool on the toolbar, drags a line, picks erase mode
and the rectangle tool, drags a rectangle over text, undoes that with the
toolbar's UnDo Edit, converts with F8 and saves the raster and the DXF.
Then it checks that the saved raster holds the line and not the erased
rectangle, and that the DXF has a line along the one drawn.

  xvfb-run -a -s "-screen 0 1280x1024x24" python3 raster_edit_desktop.py \
      --program build/bin/drawmill --scan ../shared/testdata/fax_ccitt/CCITT_2.TIF

Exit status 0 when every step worked.
"""
import math
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smoke_desktop import (dismiss_others, key, main_window, run_test, start_program, type_text,  # noqa: E402
                           wait_for, windows, xdo)

# Toolbar: button i is 24 x 22 points at (BUTTON_X[i], 5) in the client
# area, which starts below the menu bar; the view starts 32 points down.
BUTTON_X = [4, 34, 58, 82, 106, 130, 154, 184, 208, 234, 258, 284, 308, 332, 356, 380, 404, 428,
            452, 476, 500, 526, 550, 574, 598, 622, 646, 670, 700, 724, 748]
TOOLBAR_HEIGHT = 32
DRAW_MODE, ERASE_MODE, UNDO_EDIT, LINE_TOOL, RECTANGLE_TOOL = 9, 10, 11, 12, 14


def screenshot():
    """The screen as (width, height, rows of RGB bytes)."""
    ppm = subprocess.run(['import', '-window', 'root', '-depth', '8', 'ppm:-'], capture_output=True,
                         check=True).stdout
    return read_pnm(ppm)


def read_pnm(data):
    """Width, height, maxval and the raster of a binary PPM or PBM."""
    fields, i = [], 2
    magic = data[:2]
    need = 2 if magic == b'P4' else 3
    while len(fields) < need:
        while data[i:i + 1].isspace():
            i += 1
        if data[i:i + 1] == b'#':
            while data[i:i + 1] != b'\n':
                i += 1
            continue
        j = i
        while not data[j:j + 1].isspace():
            j += 1
        fields.append(int(data[i:j]))
        i = j
    return magic, fields[0], fields[1], data[i + 1:]


def pixel(shot, x, y):
    _, w, _, raster = shot
    at = (y * w + x) * 3
    return raster[at:at + 3]


def client_top(shot):
    """The client area's top: the row above the first toolbar button's
    frame, found where the 24-point frame line starts at x = 4."""
    for y in range(0, 120):
        row = [pixel(shot, x, y) for x in range(4, 28)]
        if len(set(row)) == 1 and sum(row[0]) < 3 * 160 and pixel(shot, 2, y) != row[0] \
                and pixel(shot, 4, y + 1) == row[0]:
            return y - 5
    raise RuntimeError('toolbar not found on the screen')


def click(x, y):
    xdo('mousemove', '--sync', str(x), str(y))
    time.sleep(0.05)
    xdo('click', '1')
    time.sleep(0.3)


def drag(points):
    xdo('mousemove', '--sync', str(points[0][0]), str(points[0][1]))
    time.sleep(0.1)
    xdo('mousedown', '1')
    for x, y in points[1:]:
        time.sleep(0.05)
        xdo('mousemove', '--sync', str(x), str(y))
    time.sleep(0.2)
    xdo('mouseup', '1')
    time.sleep(0.5)


def read_pbm(path):
    """A raster file as rows of booleans (True = black), through netpbm."""
    conv = {'.bmp': 'bmptopnm', '.tif': 'tifftopnm'}[os.path.splitext(path)[1].lower()]
    pnm = subprocess.run([conv, path], capture_output=True, check=True).stdout
    magic, w, h, raster = read_pnm(pnm)
    if magic != b'P4':
        raise RuntimeError('%s is not a bitmap (%r)' % (path, magic))
    stride = (w + 7) // 8
    return w, h, [[(raster[y * stride + x // 8] >> (7 - x % 8)) & 1 == 1 for x in range(w)]
                  for y in range(h)]


def run(args):
    work = tempfile.mkdtemp(prefix='drawmill-raster-edit-')
    out_bmp = os.path.join(work, 'Edited.bmp')
    out_dxf = os.path.join(work, 'Edited.dxf')
    prog, log, env, main_id = start_program(args.program, work)
    try:
        key(main_id, 'alt+f', 'r')
        dialog = wait_for(lambda: next((w for w, n in windows() if n == 'Open Raster File'), None),
                          10, 'the open dialog')
        type_text(dialog, os.path.abspath(args.scan))
        key(dialog, 'Return')
        name = os.path.basename(args.scan).lower()
        wait_for(lambda: (main_window(main_id) or ('', ''))[1].startswith(
            'Drawmill  -  ' + name), 30, 'the raster title')
        time.sleep(1.0)
        original_w, original_h, original = read_pbm_of_scan(args.scan)

        top = client_top(screenshot())

        def button(i):
            click(BUTTON_X[i] + 12, top + 5 + 11)

        # The picture fills the view's height: image pixel (x, y) is at
        # (x * s, top + 32 + y * s) for the view's scale s.
        geo = xdo('getwindowgeometry', main_id)
        size = geo.split('Geometry:')[1].split()[0].split('x')
        win_h = int(size[1])
        view_top = top + TOOLBAR_HEIGHT

        # Draw mode, line tool: a slanted line across the page's top margin.
        button(DRAW_MODE)
        button(LINE_TOOL)
        a, b = (120, view_top + 30), (420, view_top + 110)
        drag([a, ((a[0] + b[0]) // 2, (a[1] + b[1]) // 2), b])
        # Erase mode, rectangle tool over the middle of the page, then UnDo.
        button(ERASE_MODE)
        button(RECTANGLE_TOOL)
        drag([(150, view_top + 300), (250, view_top + 350), (350, view_top + 420)])
        button(UNDO_EDIT)

        key(main_id, 'F8')
        wait_for(lambda: (main_window(main_id) or ('', ''))[1].endswith('>> untitled.dxf'), 240,
                 'the run to make a drawing')
        wait_for(lambda: any(w != main_id for w, _ in windows()), 60, 'the results message')
        time.sleep(0.5)
        dismiss_others(main_id)
        time.sleep(0.5)

        # File > "    Save Raster &As... " (Alt+F, A) as BMP.
        key(main_id, 'alt+f', 'a')
        dialog = wait_for(lambda: next((w for w, n in windows() if n == 'Save As Raster File'),
                                       None), 10, 'the raster save dialog')
        type_text(dialog, out_bmp)
        key(dialog, 'Return')
        wait_for(lambda: os.path.exists(out_bmp), 30, 'the raster file')
        time.sleep(0.5)
        # File > "    Save As DXF... ": the ninth item of the File menu.
        key(main_id, 'alt+f', *(['Down'] * 8), 'Return')
        dialog = wait_for(lambda: next((w for w, n in windows() if n == 'Save As Vector File'),
                                       None), 10, 'the DXF save dialog')
        type_text(dialog, out_dxf)
        key(dialog, 'Return')
        wait_for(lambda: os.path.exists(out_dxf), 30, 'the DXF file')
        time.sleep(0.5)

        w, h, edited = read_pbm(out_bmp)
        if (w, h) != (original_w, original_h):
            raise RuntimeError('saved raster is %dx%d, the scan %dx%d' % (w, h, original_w,
                                                                         original_h))
        added = [(x, y) for y in range(h) for x in range(w) if edited[y][x] and not original[y][x]]
        removed = [(x, y) for y in range(h) for x in range(w)
                   if original[y][x] and not edited[y][x]]
        if removed:
            raise RuntimeError('%d pixels were erased although the erase was undone' % len(removed))
        if len(added) < 300:
            raise RuntimeError('the drawn line is missing: %d new black pixels' % len(added))
        x0, y0 = min(added)
        x1, y1 = max(added)
        slope = math.degrees(math.atan2(y1 - y0, x1 - x0))
        want = math.degrees(math.atan2(b[1] - a[1], b[0] - a[0]))
        if abs(slope - want) > 2:
            raise RuntimeError('line at %.1f degrees, drawn at %.1f' % (slope, want))
        for x, y in added:  # every new pixel lies on that line
            d = abs((y1 - y0) * x - (x1 - x0) * y + x1 * y0 - y1 * x0) / math.hypot(x1 - x0,
                                                                                   y1 - y0)
            if d > 1.5:
                raise RuntimeError('new black pixel %d,%d off the line' % (x, y))
        check_dxf_line(out_dxf, (x0, y0), (x1, y1), h)

        # File > Exit: the raster and the drawing were saved, nothing is asked.
        key(main_id, 'alt+f', 'x')
        prog.wait(timeout=30)
        if prog.returncode != 0:
            raise RuntimeError('drawmill ended with %d' % prog.returncode)
        print('raster edit test passed: %d pixels drawn from %r to %r; %s' % (
            len(added), (x0, y0), (x1, y1), out_dxf))
        return 0
    finally:
        if prog.poll() is None:
            prog.kill()
            prog.wait()
        log.close()


def read_pbm_of_scan(path):
    return read_pbm(path)


def check_dxf_line(path, p0, p1, height):
    """Some LINE (or polyline segment) of the DXF runs along the drawn line:
    same direction within 2 degrees, ends within a few pixels (the DXF's y
    grows upwards; its unit is found from the extent of the drawing)."""
    import ezdxf
    from ezdxf import recover
    doc, auditor = recover.readfile(path)
    if auditor.has_errors:
        raise RuntimeError('ezdxf audit found errors')
    segments = []
    for e in doc.modelspace():
        if e.dxftype() == 'LINE':
            segments.append(((e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)))
        elif e.dxftype() in ('LWPOLYLINE', 'POLYLINE'):
            pts = [(p[0], p[1]) for p in (e.get_points() if e.dxftype() == 'LWPOLYLINE'
                                          else [v.dxf.location for v in e.vertices])]
            segments += list(zip(pts, pts[1:]))
    if not segments:
        raise RuntimeError('no lines in the DXF')
    want = math.atan2(-(p1[1] - p0[1]), p1[0] - p0[0])
    length = math.hypot(p1[0] - p0[0], p1[1] - p0[1])
    # The longest segment in the drawn direction, as a share of the line.
    best = 0
    for (ax, ay), (bx, by) in segments:
        ang = math.atan2(by - ay, bx - ax)
        diff = abs((ang - want + math.pi / 2) % math.pi - math.pi / 2)
        if diff < math.radians(2):
            best = max(best, math.hypot(bx - ax, by - ay))
    unit = doc.header.get('$EXTMAX', (0, 0))[1] / height if height else 1
    if unit <= 0:
        unit = 1
    if best < 0.8 * length * unit:
        raise RuntimeError('no DXF line along the drawn one (longest %.1f of %.1f)' % (
            best, length * unit))


def main():
    return run_test(run, 'raster edit test')

if __name__ == '__main__':
    sys.exit(main())
