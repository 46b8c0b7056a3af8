#!/usr/bin/env python3
"""Times os2icon on large libraries.

Run through bench/os2icon_bench.sh, which builds os2icon and glyphbox first:
    os2icon_bench.py OS2ICON GLYPHBOX ICONS_DIR REPEAT

Libraries of 1,000 and 10,000 entries are made with glyphbox from the real icons of the test data
(each entry one of them under a name of its own). Then, REPEAT times each: `os2icon sheet` of the
1,000-icon library (32-pixel icons, and at --scale 2), and `os2icon topng` of every entry of the
10,000-icon library into a fresh directory. The table gives the medians of the wall time and of
the CPU time (user + system, of os2icon alone) in milliseconds, and the wall time per icon.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from glyphbox_vs_zip import measure


def make_library(glyphbox, icons_dir, n, work):
    icons = []
    for root, _, files in os.walk(icons_dir):
        icons += [os.path.join(root, f) for f in sorted(files) if f.lower().endswith('.ico')]
    icons.sort()
    corpus = os.path.join(work, 'corpus%d' % n)
    os.makedirs(corpus)
    names = []
    for i in range(n):
        name = 'icon%05d.ico' % i
        shutil.copyfile(icons[i % len(icons)], os.path.join(corpus, name))
        names.append(name)
    library = os.path.join(work, 'lib%d.qrx' % n)
    # glyphbox takes the icons in batches, so that no command line grows too long.
    for start in range(0, n, 500):
        subprocess.run([glyphbox, library] + names[start:start + 500], cwd=corpus,
                       stdout=subprocess.DEVNULL, check=True)
    return library


def main():
    os2icon, glyphbox, icons_dir, repeat = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    work = tempfile.mkdtemp(prefix='os2icon-bench-')
    try:
        small = make_library(glyphbox, icons_dir, 1000, work)
        large = make_library(glyphbox, icons_dir, 10000, work)
        pictures = os.path.join(work, 'pictures')

        def fresh():
            shutil.rmtree(pictures, ignore_errors=True)

        runs = [
            ('sheet, 1,000 icons', 1000, lambda: None,
             [os2icon, 'sheet', small, '-o', os.path.join(work, 'sheet.png')]),
            ('sheet --scale 2, 1,000 icons', 1000, lambda: None,
             [os2icon, 'sheet', small, '-o', os.path.join(work, 'sheet2.png'), '--scale', '2']),
            ('topng, 10,000 entries', 10000, fresh,
             [os2icon, 'topng', large, '-o', pictures]),
        ]
        print('%-30s %10s %10s %12s' % ('os2icon', 'wall ms', 'cpu ms', 'wall us/icon'))
        for title, icons, setup, command in runs:
            (sample,) = measure(repeat, (setup, [command], work))
            wall, cpu = sample.wall(), sample.cpu()
            print('%-30s %10.0f %10.0f %12.1f' % (title, wall, cpu, wall * 1000 / icons))
        print('(medians of %d runs)' % repeat)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
