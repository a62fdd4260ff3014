#!/usr/bin/python3
"""Files named on drawmill's command line, under Xvfb: the first start opens
its file as a drop would, and a second start hands its file to the running
window and ends at once (a file manager's "Open With" on a running
program). Mouse and keys only for the rest; exit asks nothing, as nothing
was changed.

    handover_desktop.py --program PATH --scan A.bmp --other B.tif
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from smoke_desktop import key, main_window, run_test, start_program, wait_for  # noqa: E402


def title_names(main_id, name):
    return lambda: (main_window(main_id) or ('', ''))[1].startswith('Drawmill  -  ' + name)


def run(args):
    work = tempfile.mkdtemp(prefix='drawmill-handover-')
    prog, log, env, main_id = start_program(args.program, work, [os.path.abspath(args.scan)])
    try:
        wait_for(title_names(main_id, os.path.basename(args.scan).lower()), 30,
                 'the first file in the title')
        second = subprocess.run([os.path.abspath(args.program), os.path.abspath(args.other)],
                                cwd=work, timeout=20, capture_output=True, env=env)
        if second.returncode != 0:
            raise RuntimeError('second start ended with %d' % second.returncode)
        wait_for(title_names(main_id, os.path.basename(args.other).lower()), 30,
                 'the handed-over file in the title')
        if prog.poll() is not None:
            raise RuntimeError('the first program ended after the second start')
        key(main_id, 'alt+f', 'x')
        prog.wait(timeout=30)
        if prog.returncode != 0:
            raise RuntimeError('drawmill ended with %d' % prog.returncode)
        print('handover test passed')
        return 0
    finally:
        if prog.poll() is None:
            prog.kill()
            prog.wait()
        log.close()


def main():
    return run_test(run, 'handover test', ('--other', 'the file the second start hands over (required)'))

if __name__ == '__main__':
    sys.exit(main())
