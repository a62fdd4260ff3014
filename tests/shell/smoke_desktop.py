#!/usr/bin/python3
"""Smoke test of the desktop program under an X server (run it through
xvfb-run): starts drawmill, opens a scan, converts it with F8 and saves the
drawing as DXF, all by keystrokes (xdotool), then checks the DXF with ezdxf,
checks that a second start only brings the first window to the front, and
exits the program through its File menu.

  xvfb-run -a -s "-screen 0 1280x1024x24" python3 smoke_desktop.py \
      --program build/bin/drawmill --scan data/samples/schematic.bmp [--shot out.png]

Exit status 0 when every step worked. Without a window manager keyboard
focus follows the pointer, so every key goes to a window focused by id.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

MAIN_TITLE = 'Drawmill'


def xdo(*args, check=True):
    r = subprocess.run(['xdotool', *args], capture_output=True, text=True)
    if check and r.returncode != 0:
        raise RuntimeError('xdotool %s: %s' % (' '.join(args), r.stderr.strip()))
    return r.stdout.strip()


def windows():
    """(id, name) of every named window that can be seen."""
    out = xdo('search', '--onlyvisible', '--name', '.', check=False)
    result = []
    for wid in out.split():
        name = xdo('getwindowname', wid, check=False)
        if name and not name.startswith('Qt Selection Owner'):
            result.append((wid, name))
    return result


def wait_for(predicate, timeout, what):
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    raise RuntimeError('timed out waiting for ' + what + '; windows: %r' % windows())


def key(wid, *keys):
    xdo('windowfocus', '--sync', wid)
    time.sleep(0.15)
    for k in keys:
        xdo('key', k)
        time.sleep(0.1)


def type_text(wid, text):
    xdo('windowfocus', '--sync', wid)
    time.sleep(0.15)
    xdo('type', '--delay', '15', text)


def main_window(main_id):
    for wid, name in windows():
        if wid == main_id:
            return wid, name
    return None


def dismiss_others(main_id, answer='Return'):
    """Presses `answer` in every window other than the main one (message
    boxes); returns their titles."""
    seen = []
    for wid, name in windows():
        if wid != main_id:
            seen.append(name)
            key(wid, answer)
    return seen


def screenshot(fbdir, path):
    if not fbdir or not path:
        return
    src = os.path.join(fbdir, 'Xvfb_screen0')
    with open(path, 'wb') as out:
        pnm = subprocess.run(['xwdtopnm', src], capture_output=True, check=True).stdout
        out.write(subprocess.run(['pnmtopng'], input=pnm, capture_output=True, check=True).stdout)


def start_program(program, work, files=()):
    """Starts drawmill in `work` with an empty home of its own (its defaults
    and session files go to that home's config folder, never the tester's),
    with `files` on its command line, waits for the main window and answers
    the start-up messages. Returns
    (process, log file, environment, main window id)."""
    log = open(os.path.join(work, 'drawmill.log'), 'w')
    env = dict(os.environ)
    env['HOME'] = os.path.join(work, 'home')
    os.makedirs(env['HOME'], exist_ok=True)
    env.pop('XDG_CONFIG_HOME', None)
    env.pop('XDG_DATA_HOME', None)
    # A sanitizer build reports leaks of system libraries at exit.
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'lsan_desktop.supp')
    env.setdefault('LSAN_OPTIONS', 'suppressions=' + supp)
    prog = subprocess.Popen([os.path.abspath(program), *files], cwd=work, stdout=log,
                            stderr=subprocess.STDOUT, env=env)
    try:
        # Its title names the file once one is open.
        main_id = wait_for(lambda: next((w for w, n in windows() if n == MAIN_TITLE or
                                         n.startswith(MAIN_TITLE + '  -  ')), None), 30,
                           'the main window')
        # Start-up messages (no defaults file, no net files) stand over it.
        time.sleep(1.5)
        for _ in range(5):
            if not dismiss_others(main_id):
                break
            time.sleep(0.6)
    except Exception:
        prog.kill()
        prog.wait()
        raise
    return prog, log, env, main_id


def check_dxf(path):
    import ezdxf
    from ezdxf import recover
    doc, auditor = recover.readfile(path)
    if auditor.has_errors:
        raise RuntimeError('ezdxf audit found errors: %r' % [e.message for e in auditor.errors])
    msp = doc.modelspace()
    kinds = {}
    for e in msp:
        kinds[e.dxftype()] = kinds.get(e.dxftype(), 0) + 1
    lines = kinds.get('LINE', 0) + kinds.get('LWPOLYLINE', 0) + kinds.get('POLYLINE', 0)
    if lines < 50:
        raise RuntimeError('too few lines in the DXF: %r' % kinds)
    ext = doc.header.get('$EXTMAX')
    for e in msp.query('LINE'):
        for p in (e.dxf.start, e.dxf.end):
            if not (-1 <= p.x <= ext[0] + 1 and -1 <= p.y <= ext[1] + 1):
                raise RuntimeError('line point %r outside $EXTMAX %r' % (p, ext))
    return kinds


def run(args):
    work = tempfile.mkdtemp(prefix='drawmill-smoke-')
    out_dxf = os.path.join(work, 'Schematic.DXF')
    prog, log, env, main_id = start_program(args.program, work)
    try:
        # A second start brings the first to the front and ends at once.
        second = subprocess.run([args.program], cwd=work, timeout=20, capture_output=True,
                                env=env)
        if second.returncode != 0:
            raise RuntimeError('second start ended with %d' % second.returncode)
        if prog.poll() is not None:
            raise RuntimeError('the first program ended after the second start')

        # File > Open Raster File... (Alt+F, R), the path, Enter.
        key(main_id, 'alt+f', 'r')
        dialog = wait_for(lambda: next((w for w, n in windows() if n == 'Open Raster File'), None),
                          10, 'the open dialog')
        type_text(dialog, os.path.abspath(args.scan))
        key(dialog, 'Return')
        name = os.path.basename(args.scan).lower()
        wait_for(lambda: (main_window(main_id) or ('', ''))[1].startswith(
            'Drawmill  -  ' + name), 30, 'the raster title')

        # F8: vectorise and recognise; the results message follows the run.
        key(main_id, 'F8')
        wait_for(lambda: (main_window(main_id) or ('', ''))[1].endswith('>> untitled.dxf'), 120,
                 'the run to make a drawing')
        wait_for(lambda: any(w != main_id for w, _ in windows()), 60, 'the results message')
        time.sleep(0.5)
        dismiss_others(main_id)
        time.sleep(0.5)
        screenshot(args.fbdir, args.shot)

        # File > "    Save As DXF... ": the ninth item of the File menu.
        key(main_id, 'alt+f', *(['Down'] * 8), 'Return')
        dialog = wait_for(lambda: next((w for w, n in windows() if n == 'Save As Vector File'),
                                       None), 10, 'the save dialog')
        type_text(dialog, out_dxf)
        key(dialog, 'Return')
        wait_for(lambda: (main_window(main_id) or ('', ''))[1].endswith('>> schematic.dxf'), 30,
                 'the saved drawing title')
        wait_for(lambda: os.path.exists(out_dxf), 10, 'the DXF file')
        kinds = check_dxf(out_dxf)

        # File > Exit (Alt+F, X): the drawing was saved, so nothing is asked.
        key(main_id, 'alt+f', 'x')
        prog.wait(timeout=30)
        if prog.returncode != 0:
            raise RuntimeError('drawmill ended with %d' % prog.returncode)
        config = os.path.join(env['HOME'], '.config', 'drawmill', 'defaults.ini')
        if not os.path.exists(config):
            raise RuntimeError('exit did not write ' + config)
        if os.path.exists(os.path.join(work, 'defaults.ini')):
            raise RuntimeError('defaults.ini was written into the start folder')
        print('smoke test passed: %s holds %r' % (out_dxf, kinds))
        return 0
    finally:
        if prog.poll() is None:
            prog.kill()
            prog.wait()
        log.close()


def run_test(run, label, *options):
    """Parses --program, --scan and `options` (pairs of name and help; a
    help ending in '(required)' makes it required), calls run(args) and
    turns an exception into a failure that says what went wrong."""
    p = argparse.ArgumentParser()
    p.add_argument('--program', required=True)
    p.add_argument('--scan', required=True)
    for name, help_text in options:
        p.add_argument(name, help=help_text, required=help_text.endswith('(required)'))
    args = p.parse_args()
    try:
        return run(args)
    except Exception as e:  # the test reports what went wrong and fails
        print('%s failed: %s' % (label, e), file=sys.stderr)
        return 1


def main():
    return run_test(run, 'smoke test', ('--shot', 'PNG screenshot after the conversion'),
                    ('--fbdir', "the X server's frame buffer folder (Xvfb -fbdir)"))


if __name__ == '__main__':
    sys.exit(main())
