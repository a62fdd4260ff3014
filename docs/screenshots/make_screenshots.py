#!/usr/bin/python3
"""Takes the screenshots of this folder: the main window, each menu and each
dialog, driven by keys (xdotool) under an X server with a window manager:

  for size in 1600x1000 1024x768; do
    xvfb-run -a -s "-screen 0 ${size}x24" python3 docs/screenshots/make_screenshots.py \
        --program build/release/bin/drawmill --scan data/samples/schematic.bmp \
        --out docs/screenshots/$size
  done
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'shell'))
from desktop_session import Program, Shot, write_bmp  # noqa: E402
from smoke_desktop import key, type_text, wait_for, xdo  # noqa: E402

MENUS = ['file', 'edit_raster', 'edit_vector', 'view', 'type', 'ocr', 'run', 'batch', 'help']
# Dialogs of the Edit Raster menu, found by walking its enabled items.
RASTER_DIALOGS = {
    'Raster Speckle Setting': 'noise_removal', 'Raster Hole Setting': 'hole',
    'Raster Thinning': 'thin', 'Raster OutLining': 'outline',
    'Raster Rotate Setting': 'rotate', 'Raster Scale Settings': 'scale_raster',
}


# Where each menu's title sits in the menu bar, points from the screen's
# left edge (the default font); the keyboard cannot reach the two Edit menus,
# which have no mnemonic, so menus are opened by a click.
MENU_X = [20, 77, 157, 218, 260, 302, 341, 384, 430]


def open_menu(p, index, *more):
    """Opens menu `index` of the bar (0 = File) and presses `more` in it."""
    # The window is maximised under the window manager's title bar, its
    # menu bar 27 points from the top of the screen.
    xdo('mousemove', str(MENU_X[index]), '27')
    time.sleep(0.2)
    xdo('click', '1')
    time.sleep(0.5)
    if more:
        xdo('key', 'Down')  # the first item
        time.sleep(0.15)
    for k in more:
        xdo('key', k)
        time.sleep(0.15)


def shot(out, name):
    time.sleep(0.6)
    Shot(os.path.join(out, name + '.png'))
    print('  ' + name)


def new_window(p, before, timeout=3.0):
    end = time.time() + timeout
    while time.time() < end:
        for w, n in p.others():
            if w not in before:
                return w, n
        time.sleep(0.2)
    return None


def close_all(p):
    for _ in range(4):
        others = p.others()
        if not others:
            return
        for w, _ in others:
            key(w, 'Escape')
        time.sleep(0.4)


def dialog_by_keys(p, out, name, keys, title=None):
    before = {w for w, _ in p.others()}
    key(p.wid, *keys)
    got = new_window(p, before, 8.0)
    if got is None:
        print('  (no window for %s)' % name)
        return
    if title and not got[1].startswith(title):
        print('  (%s: got "%s")' % (name, got[1]))
    shot(out, name)
    close_all(p)


def run(args):
    os.makedirs(args.out, exist_ok=True)
    p = Program(args, 'shots')
    try:
        shot(args.out, 'main_window_empty')
        for i, m in enumerate(MENUS):
            open_menu(p, i)
            shot(args.out, 'menu_%s_empty' % m)
            key(p.wid, 'Escape', 'Escape')
        dialog_by_keys(p, args.out, 'dialog_about', ['alt+h', 'a'])
        dialog_by_keys(p, args.out, 'help_window', ['alt+h', 'c'], 'Drawmill Help')
        dialog_by_keys(p, args.out, 'dialog_settings', ['alt+t', 'a'], 'Vectorisation Settings')
        dialog_by_keys(p, args.out, 'dialog_scale_vectors', ['alt+f', 'c'], 'Vector Scale')
        dialog_by_keys(p, args.out, 'dialog_open_raster', ['ctrl+o'], 'Open Raster File')

        # A text file named .bmp: the file error dialog names it.
        bad = os.path.join(p.work, 'Notes.bmp')
        with open(bad, 'w') as f:
            f.write('not a picture\n')
        key(p.wid, 'ctrl+o')
        d = p.wait_window('Open Raster File')
        type_text(d, bad)
        key(d, 'Return')
        wait_for(lambda: any(n.startswith('Drawmill File Error') or n == 'Raster File Error'
                             for _, n in p.others()), 10, 'the file error message')
        shot(args.out, 'dialog_file_error')
        close_all(p)

        p.open_raster(args.scan)
        shot(args.out, 'main_window_raster')
        found = set()
        for k in range(1, 16):
            if len(found) == len(RASTER_DIALOGS):
                break
            before = {w for w, _ in p.others()}
            open_menu(p, 1, *(['Down'] * (k - 1)), 'Return')
            got = new_window(p, before, 2.0)
            if got and got[1] in RASTER_DIALOGS and got[1] not in found:
                found.add(got[1])
                shot(args.out, 'dialog_' + RASTER_DIALOGS[got[1]])
            close_all(p)
        dialog_by_keys(p, args.out, 'dialog_ocr_settings', ['alt+o', 's'], 'OCR Settings')

        key(p.wid, 'F8')
        p.wait_title(lambda t: t.endswith('>> untitled.dxf'), 'the run', 120)
        wait_for(lambda: p.others(), 60, 'the results message')
        shot(args.out, 'dialog_results_message')
        close_all(p)
        shot(args.out, 'main_window_drawing')
        for i, m in enumerate(MENUS):
            open_menu(p, i)
            shot(args.out, 'menu_%s' % m)
            key(p.wid, 'Escape', 'Escape')
        dialog_by_keys(p, args.out, 'dialog_statistics', ['alt+r', 's'], 'Vectorisation Statistics')
        dialog_by_keys(p, args.out, 'dialog_save_dxf', ['alt+f', *(['Down'] * 8), 'Return'],
                       'Save As Vector File')
        dialog_by_keys(p, args.out, 'question_close_vector', ['alt+f', *(['Down'] * 9), 'Return'],
                       'Vector File Warning')
        # Batch Setup: the unsaved drawing is asked about first.
        before = {w for w, _ in p.others()}
        key(p.wid, 'alt+b', 's')
        q = new_window(p, before, 8.0)
        if q:
            shot(args.out, 'question_batch_setup')
            # Discard, beside the default Save, for the raster and the drawing.
            for _ in range(3):
                warn = [w for w, n in p.others() if n.endswith('File Warning')]
                if not warn:
                    break
                key(warn[0], 'Tab', 'space')
                time.sleep(0.8)
            d = p.wait_window('Open Batch File')
            type_text(d, os.path.join(p.work, 'shots.rbt'))
            key(d, 'Return')
            wait_for(lambda: any(n.startswith('Batch Setup') for _, n in p.others()), 10,
                     'the batch setup dialog')
            shot(args.out, 'dialog_batch_setup')
            close_all(p)
    finally:
        p.end()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--program', required=True)
    ap.add_argument('--scan', required=True)
    ap.add_argument('--out', required=True)
    args = ap.parse_args()
    args.program = os.path.abspath(args.program)
    args.scan = os.path.abspath(args.scan)
    args.out = os.path.abspath(args.out)
    wm = subprocess.Popen(['openbox'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    try:
        run(args)
    finally:
        wm.terminate()
        wm.wait()
    return 0


if __name__ == '__main__':
    sys.exit(main())
