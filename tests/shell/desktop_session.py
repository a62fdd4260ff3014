#!/usr/bin/python3
"""The desktop program as a user meets it, under an X server (run it through
xvfb-run; a window manager is started when openbox is installed). Mouse and
keys only (xdotool); screenshots are read back and checked:

  first_start   an empty home: no message box, the defaults file written
                to the configuration folder, Ctrl+Q ends without a question
  zoom_fill     M over a grid drawing: the grid fills the whole view
  wheel_zoom    the wheel zooms about the mouse: the point under it stays
                within one pixel of the drawing
  close_vector  Close Vector after F8 asks; Cancel keeps the drawing, Save
                writes it
  batch         Batch Setup makes a new batch file, Batch Run runs it

  xvfb-run -a -s "-screen 0 1600x1000x24" python3 desktop_session.py \
      --program build/bin/drawmill --scan data/samples/schematic.bmp [--only NAME]

Exit status 0 when every scenario passed; each prints what it measured.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smoke_desktop import key, type_text, wait_for, windows, xdo  # noqa: E402

MAIN_TITLE = 'Drawmill'


# --- pictures -----------------------------------------------------------------

def write_bmp(path, width, height, black):
    """A 1-bit BMP; `black(x, y)` says which pixels are ink."""
    stride = (width + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray(b'\xff' * stride)
        for x in range(width):
            if black(x, y):
                row[x // 8] &= ~(0x80 >> (x % 8)) & 0xFF
        rows.append(bytes(row))
    pixels = b''.join(rows)
    palette = b'\x00\x00\x00\x00\xff\xff\xff\x00'
    offset = 14 + 40 + len(palette)
    header = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 1, 0, len(pixels), 11811, 11811, 2, 2)
    with open(path, 'wb') as f:
        f.write(header + info + palette + pixels)


# --- screen ---------------------------------------------------------------------

class Shot:
    """A screenshot as rows of (r, g, b)."""

    def __init__(self, save_as=None):
        ppm = subprocess.run(['import', '-window', 'root', '-depth', '8', 'ppm:-'], capture_output=True,
                             check=True).stdout
        if save_as:
            subprocess.run(['convert', 'ppm:-', save_as], input=ppm, check=True)
        parts = ppm.split(maxsplit=4)
        self.width, self.height = int(parts[1]), int(parts[2])
        self.data = parts[4]

    def rgb(self, x, y):
        i = 3 * (y * self.width + x)
        return self.data[i], self.data[i + 1], self.data[i + 2]

    def black(self, x, y):
        r, g, b = self.rgb(x, y)
        return r < 60 and g < 60 and b < 60

    def black_box(self, left, top, right, bottom):
        """Bounding box of the black pixels in the rectangle, or None."""
        xs, ys = [], []
        for y in range(top, bottom):
            for x in range(left, right):
                if self.black(x, y):
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return min(xs), min(ys), max(xs), max(ys)


def geometry(wid):
    out = xdo('getwindowgeometry', '--shell', wid)
    g = dict(line.split('=') for line in out.splitlines() if '=' in line)
    return int(g['X']), int(g['Y']), int(g['WIDTH']), int(g['HEIGHT'])


def view_rect(wid):
    """Screen rectangle inside the view: below the menu bar and toolbar,
    above the status bar, left of the scroll bar (with margins)."""
    x, y, w, h = geometry(wid)
    return x + 4, y + 95, x + w - 26, y + h - 60


# --- program --------------------------------------------------------------------

class Program:
    def __init__(self, args, name):
        self.args = args
        self.work = tempfile.mkdtemp(prefix='drawmill-%s-' % name)
        self.home = os.path.join(self.work, 'home')
        os.makedirs(self.home)
        self.env = dict(os.environ)
        self.env['HOME'] = self.home
        for v in ('XDG_CONFIG_HOME', 'XDG_DATA_HOME'):
            self.env.pop(v, None)
        supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lsan_desktop.supp')
        self.env.setdefault('LSAN_OPTIONS', 'suppressions=' + supp)
        self.log = open(os.path.join(self.work, 'drawmill.log'), 'w')
        self.proc = subprocess.Popen([args.program], cwd=self.work, stdout=self.log,
                                     stderr=subprocess.STDOUT, env=self.env)
        self.wid = wait_for(lambda: next((w for w, n in windows() if n == MAIN_TITLE), None), 30,
                            'the main window')
        time.sleep(1.5)

    def title(self):
        for w, n in windows():
            if w == self.wid:
                return n
        return ''

    def others(self):
        return [(w, n) for w, n in windows() if w != self.wid]

    def wait_window(self, name, timeout=15):
        return wait_for(lambda: next((w for w, n in self.others() if n == name), None), timeout,
                        'the window "%s"' % name)

    def wait_title(self, test, what, timeout=60):
        return wait_for(lambda: test(self.title()), timeout, what)

    def open_raster(self, path):
        key(self.wid, 'ctrl+o')
        d = self.wait_window('Open Raster File')
        type_text(d, os.path.abspath(path))
        key(d, 'Return')
        name = os.path.basename(path).lower()
        self.wait_title(lambda t: t.startswith('Drawmill  -  ' + name), 'the raster title', 30)
        time.sleep(0.5)

    def file_menu(self, downs):
        key(self.wid, 'alt+f', *(['Down'] * downs), 'Return')

    def dismiss(self):
        for w, _ in self.others():
            key(w, 'Return')

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.log.close()


# --- scenarios ------------------------------------------------------------------

def first_start(args):
    p = Program(args, 'first')
    try:
        time.sleep(1.0)
        boxes = [n for _, n in p.others()]
        if boxes:
            raise RuntimeError('message boxes at the first start: %r' % boxes)
        config = os.path.join(p.home, '.config', 'drawmill', 'defaults.ini')
        if not os.path.exists(config):
            raise RuntimeError('no defaults file in ' + os.path.dirname(config))
        lines = open(config).read().splitlines()
        if len(lines) != 42 or lines[0] != config:
            raise RuntimeError('the defaults file is not the 42 lines naming itself')
        key(p.wid, 'ctrl+q')
        p.proc.wait(timeout=30)
        if p.proc.returncode != 0:
            raise RuntimeError('ended with %d' % p.proc.returncode)
        if os.path.exists(os.path.join(p.work, 'defaults.ini')):
            raise RuntimeError('a defaults file was written into the start folder')
        return 'no message box; %s written (42 lines); Ctrl+Q ended without a question' % config
    finally:
        p.end()


def zoom_fill(args):
    work = tempfile.mkdtemp(prefix='drawmill-grid-')
    grid = os.path.join(work, 'grid.bmp')
    write_bmp(grid, 2000, 1200, lambda x, y: x % 40 == 0 or y % 40 == 0)
    p = Program(args, 'fill')
    try:
        p.open_raster(grid)
        left, top, right, bottom = view_rect(p.wid)
        xdo('mousemove', str((left + right) // 2), str((top + bottom) // 2))
        time.sleep(0.3)
        key(p.wid, 'm')  # zoom in about the mouse
        time.sleep(1.0)
        xdo('mousemove', str(right + 10), str(bottom + 30))
        time.sleep(0.3)
        shot = Shot(os.path.join(args.shots, 'zoom_fill.png') if args.shots else None)
        strip = 100
        empty = []
        for x0 in range(left, right - strip, strip):
            if shot.black_box(x0, top, x0 + strip, bottom) is None:
                empty.append(x0 - left)
        if empty:
            raise RuntimeError('view strips without the grid after zooming in: %r' % empty)
        return 'every %d-pixel strip of the %d-pixel-wide view shows the grid' % (
            strip, right - left)
    finally:
        p.end()


def wheel_zoom(args):
    work = tempfile.mkdtemp(prefix='drawmill-mark-')
    mark = os.path.join(work, 'mark.bmp')
    mx, my, side = 1234, 567, 9
    write_bmp(mark, 2000, 1200, lambda x, y: mx <= x < mx + side and my <= y < my + side)
    p = Program(args, 'wheel')
    try:
        p.open_raster(mark)
        left, top, right, bottom = view_rect(p.wid)
        park = (str(right + 10), str(bottom + 30))
        xdo('mousemove', *park)
        time.sleep(0.3)
        box = Shot(os.path.join(args.shots, 'wheel_before.png') if args.shots else None).black_box(
            left, top, right, bottom)
        if box is None:
            raise RuntimeError('the mark is not in view %r' % ((left, top, right, bottom),))
        cx, cy = (box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0
        xdo('mousemove', str(int(round(cx))), str(int(round(cy))))
        time.sleep(0.3)
        results = []
        for notches in (2, 3, -1):
            button = '4' if notches > 0 else '5'
            for _ in range(abs(notches)):
                xdo('click', button)
                time.sleep(0.35)
            xdo('mousemove', *park)
            time.sleep(0.4)
            after = Shot(os.path.join(args.shots, 'wheel_%d.png' % notches)
                         if args.shots else None).black_box(left, top, right, bottom)
            if after is None:
                raise RuntimeError('the mark left the view after %d notches' % notches)
            cell = (after[2] - after[0] + 1) / float(side)  # screen points per pixel
            ax, ay = (after[0] + after[2]) / 2.0, (after[1] + after[3]) / 2.0
            moved = max(abs(ax - cx), abs(ay - cy)) / cell  # in drawing pixels
            results.append((notches, round(cell, 2), round(moved, 2)))
            if moved > 1.0:
                raise RuntimeError('the point under the mouse moved by %.2f pixels '
                                   '(%d notches, %.2f points per pixel)' % (moved, notches, cell))
            xdo('mousemove', str(int(round(cx))), str(int(round(cy))))
            time.sleep(0.3)
        return 'the mark stayed under the mouse: (notches, points per pixel, moved pixels) %r' % (
            results,)
    finally:
        p.end()


def close_vector(args):
    p = Program(args, 'close')
    try:
        p.open_raster(args.scan)
        key(p.wid, 'F8')
        p.wait_title(lambda t: t.endswith('>> untitled.dxf'), 'the run to make a drawing', 120)
        wait_for(lambda: p.others(), 60, 'the results message')
        time.sleep(0.5)
        p.dismiss()
        time.sleep(0.5)
        # File > "    Close Vector": the tenth item.
        p.file_menu(9)
        q = p.wait_window('Vector File Warning')
        if args.shots:
            time.sleep(0.3)
            Shot(os.path.join(args.shots, 'close_vector_question.png'))
        key(q, 'Escape')  # Cancel
        time.sleep(0.8)
        if not p.title().endswith('>> untitled.dxf'):
            raise RuntimeError('Cancel did not keep the drawing: title %r' % p.title())
        p.file_menu(9)
        q = p.wait_window('Vector File Warning')
        key(q, 'Return')  # Save, the default button
        d = p.wait_window('Save As Vector File')
        out = os.path.join(p.work, 'Kept.dxf')
        key(d, 'ctrl+a')
        type_text(d, out)
        key(d, 'Return')
        wait_for(lambda: os.path.exists(out), 20, 'the DXF')
        p.wait_title(lambda t: t.rstrip().endswith('>>'), 'the drawing to close', 20)
        size = os.path.getsize(out)
        if size < 1000:
            raise RuntimeError('the saved DXF holds %d bytes' % size)
        key(p.wid, 'ctrl+q')
        p.proc.wait(timeout=30)
        return 'Cancel kept the drawing; Save wrote %s (%d bytes) and closed it' % (out, size)
    finally:
        p.end()


def batch(args):
    p = Program(args, 'batch')
    try:
        rbt = os.path.join(p.work, 'new.rbt')
        out = os.path.join(p.work, 'batch_out.dxf')
        key(p.wid, 'alt+b', 's')  # Batch > Batch Setup
        d = p.wait_window('Open Batch File')
        type_text(d, rbt)
        key(d, 'Return')
        s = p.wait_window('Batch Setup  >>  new.rbt')
        key(s, 'space')  # "Add Task" has the focus
        r = p.wait_window('Open Raster File')
        type_text(r, os.path.abspath(args.scan))
        key(r, 'Return')
        st = wait_for(lambda: next((w for w, n in p.others()
                                    if n.startswith('Vectorisation Settings')), None), 15,
                      'the settings dialog')
        key(st, 'Return')  # OK
        v = p.wait_window('Save As Vector File')
        key(v, 'ctrl+a')
        type_text(v, out)
        key(v, 'Return')
        time.sleep(0.8)
        if args.shots:
            Shot(os.path.join(args.shots, 'batch_setup_task.png'))
        s = p.wait_window('Batch Setup  >>  new.rbt')
        key(s, 'Tab', 'space')  # "Save"
        wait_for(lambda: os.path.exists(rbt), 10, 'the batch file')
        text = open(rbt).read().splitlines()
        if len(text) != 13 or text[-1] != 'EOF':
            raise RuntimeError('the batch file holds %r' % text)
        key(p.wid, 'alt+b', 'r')  # Batch > Batch Run
        d = p.wait_window('Open Batch File')
        type_text(d, rbt)
        key(d, 'Return')
        wait_for(lambda: os.path.exists(out), 120, 'the batch DXF')
        p.wait_title(lambda t: t.endswith('batch_out.dxf'), 'the batch title', 60)
        return 'new.rbt written with one task (13 lines), run: %s (%d bytes)' % (
            out, os.path.getsize(out))
    finally:
        p.end()


SCENARIOS = [('first_start', first_start), ('zoom_fill', zoom_fill), ('wheel_zoom', wheel_zoom),
             ('close_vector', close_vector), ('batch', batch)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--program', required=True)
    ap.add_argument('--scan', required=True)
    ap.add_argument('--only', help='run only this scenario')
    ap.add_argument('--shots', help='folder for the screenshots taken on the way')
    args = ap.parse_args()
    args.program = os.path.abspath(args.program)
    args.scan = os.path.abspath(args.scan)
    if args.shots:
        os.makedirs(args.shots, exist_ok=True)
    wm = None
    if shutil.which('openbox'):
        wm = subprocess.Popen(['openbox'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
    failed = 0
    try:
        for name, run in SCENARIOS:
            if args.only and name != args.only:
                continue
            try:
                print('PASS %s: %s' % (name, run(args)), flush=True)
            except Exception as e:  # noqa: BLE001 - every failure is reported
                failed += 1
                print('FAIL %s: %s' % (name, e), flush=True)
    finally:
        if wm:
            wm.terminate()
            wm.wait()
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
