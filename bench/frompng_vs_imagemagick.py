#!/usr/bin/env python3
"""os2icon frompng beside ImageMagick making the same sizes from one large picture.

Run through bench/frompng_vs_imagemagick.sh, which builds os2icon first:
    frompng_vs_imagemagick.py OS2ICON REPEAT

The picture: 4096 x 4096 pixels, RGBA, drawn by ImageMagick (a folder on a transparent ground
with a gradient ball and a line). os2icon makes an icon of it with the default members (16, 20,
32 and 40 pixels, each in 16 colours, 256 colours and true colour); ImageMagick's convert reads
the same PNG once and writes it at the same four sides as PNGs. The two run in turn, REPEAT
times; the table gives the medians of wall and CPU time (milliseconds), the peak memory (MiB)
and the ratio os2icon / ImageMagick of the wall times, taken pair by pair. The picture itself
is 4096 x 4096 x 4 bytes = 64 MiB.
"""
import os
import shutil
import subprocess
import sys
import tempfile

from glyphbox_vs_zip import measure, paired_ratio

SIDE = 4096
SIZES = (16, 20, 32, 40)


def draw_picture(path):
    subprocess.run(
        ['convert', '-size', '%dx%d' % (SIDE, SIDE), 'xc:none',
         '-fill', '#3060c0', '-draw', 'roundrectangle 300,900 3800,3700 240,240',
         '-fill', '#f0c040', '-draw', 'roundrectangle 300,600 1800,1100 120,120',
         '(', '-size', '1800x1800', 'radial-gradient:#ffffff-#c03030', ')',
         '-geometry', '+1700+1500', '-composite',
         '-stroke', '#202020', '-strokewidth', '40', '-draw', 'line 600,3300 3400,3300',
         path], check=True)


def imagemagick_command(picture, work):
    command = ['convert', picture]
    for side in SIZES[:-1]:
        command += ['(', '+clone', '-resize', '%dx%d' % (side, side),
                    '-write', os.path.join(work, 'magick%d.png' % side), '+delete', ')']
    last = SIZES[-1]
    return command + ['-resize', '%dx%d' % (last, last), os.path.join(work, 'magick%d.png' % last)]


def main():
    os2icon, repeat = sys.argv[1], int(sys.argv[2])
    work = tempfile.mkdtemp(prefix='frompng-bench-')
    try:
        picture = os.path.join(work, 'picture.png')
        draw_picture(picture)
        ours = [os2icon, 'frompng', picture, '-o', os.path.join(work, 'picture.ico')]
        theirs = imagemagick_command(picture, work)
        nothing = lambda: None
        a, b = measure(repeat, (nothing, [ours], work), (nothing, [theirs], work))
        print('%-28s %10s %10s %10s' % ('%dx%d picture' % (SIDE, SIDE), 'wall ms', 'cpu ms',
                                        'peak MiB'))
        for title, sample in (('os2icon frompng', a), ('ImageMagick convert', b)):
            print('%-28s %10.0f %10.0f %10.1f' % (title, sample.wall(), sample.cpu(),
                                                  max(sample.peaks) / 1024))
        print('ratio os2icon / ImageMagick (wall, paired): %.2f' %
              paired_ratio(a, b, lambda s: s.walls))
        print('os2icon peak memory / picture (64 MiB): %.2f' % (max(a.peaks) / 1024 / 64))
        print('(medians of %d runs; peaks the largest of them)' % repeat)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
