#!/usr/bin/env python3
"""Times glyphbox against zip/unzip (and tar with compress, where installed) on one corpus.

Run through bench/glyphbox_vs_zip.sh, which builds glyphbox first:
    glyphbox_vs_zip.py GLYPHBOX ICONS_DIR REPEAT N...

For each N, a corpus of N icon files is made from the icon files under ICONS_DIR (the real OS/2
icons of tests/data/os2-icons; each file one of them with a few bitmap bytes changed, so no two are
alike). Every operation runs REPEAT times, glyphbox and its peer
in turn, each time on a fresh copy of its input. The table gives the medians of the wall time and of
the CPU time (user + system, of the programs alone) in milliseconds, and the median of the pairwise
ratios glyphbox / peer (below 1: glyphbox is faster; pairing keeps the ratio meaningful when the
speed of a shared machine drifts). 'spread' is (slowest - fastest) / median of glyphbox's wall
times: a wide one says the machine was noisy.

glyphbox flushes the library to disk before it renames it into place, and zip does not; so the peer
of a changing operation (add, delete) is zip followed by `sync FILE` of the archive, timed as one.

The content sort also reports glyphbox's peak resident memory. With LARGE_SORT=N in the
environment, a last table sorts by content a library of N icons of the largest size a library holds
(25000 bytes, made from the largest real icon in tests/data/os2-icons), where holding every
expanded icon at once would take N * 25000 bytes.
"""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MAX_ICON_SIZE = 25000
REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))


def vary(icon, rnd):
    data = bytearray(icon)
    # Headers and colour tables stay (the first 300 bytes); a few bitmap bytes change.
    for _ in range(1 + rnd.randrange(12)):
        data[rnd.randrange(300, len(data))] = rnd.randrange(256)
    return data


def write_corpus(directory, icons):
    os.makedirs(directory)
    names = []
    for i, data in enumerate(icons):
        name = 'icon%05d.ico' % i
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(data)
        names.append(name)
    return names


def icon_files(directory):
    found = [os.path.join(d, f) for d, _, fs in os.walk(directory) for f in fs if f.lower().endswith('.ico')]
    return sorted(f for f in found if os.path.getsize(f) <= MAX_ICON_SIZE)


def make_corpus(n, directory, samples):
    icons = [open(f, 'rb').read() for f in icon_files(samples)]
    rnd = random.Random(1)
    return write_corpus(directory, (vary(icons[i % len(icons)], rnd) for i in range(n)))


def make_large_corpus(n, directory):
    largest = max((os.path.getsize(f), f) for f in icon_files(os.path.join(REPO, 'tests', 'data', 'os2-icons')))[1]
    icon = open(largest, 'rb').read()
    icon = (icon + icon)[:MAX_ICON_SIZE]
    rnd = random.Random(2)
    return write_corpus(directory, (vary(icon, rnd) for _ in range(n))), largest


def run(commands, cwd):
    """Runs the commands one after the other; wall and CPU milliseconds summed, peak KiB."""
    wall = cpu = 0.0
    peak = 0
    for command in commands:
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall += time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            raise subprocess.CalledProcessError(child.returncode, command)
        cpu += usage.ru_utime + usage.ru_stime
        peak = max(peak, usage.ru_maxrss)
    return wall * 1000, cpu * 1000, peak


class Sample:
    def __init__(self):
        self.walls, self.cpus, self.peaks = [], [], []

    def add(self, figures):
        wall, cpu, peak = figures
        self.walls.append(wall)
        self.cpus.append(cpu)
        self.peaks.append(peak)

    def wall(self):
        return statistics.median(self.walls)

    def cpu(self):
        return statistics.median(self.cpus)

    def spread(self):
        return (max(self.walls) - min(self.walls)) / self.wall() if self.wall() else 0


def measure(repeat, *steps):
    """Runs each (setup, commands, cwd) step in turn, REPEAT rounds; one Sample per step."""
    samples = [Sample() for _ in steps]
    for _ in range(repeat):
        for sample, (setup, commands, cwd) in zip(samples, steps):
            setup()
            sample.add(run(commands, cwd))
    return samples


def paired_ratio(a, b, pick):
    return statistics.median(x / y if y else 0 for x, y in zip(pick(a), pick(b)))


def fresh_dir(path):
    def make():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    return make


def copy_of(source, target):
    return lambda: shutil.copyfile(source, target)


def remove(path):
    return lambda: os.path.exists(path) and os.remove(path)


def nothing():
    pass


def compare(n, corpus, names, glyphbox, repeat, have_tar_z, work):
    one = names[n // 2][:-4]
    out = os.path.join(work, 'out')
    ref = os.path.join(work, 'ref')
    subprocess.run([glyphbox, ref] + names, cwd=corpus, stdout=subprocess.DEVNULL, check=True)
    subprocess.run(['zip', '-q', ref + '.zip'] + names, cwd=corpus, check=True)
    if have_tar_z:
        subprocess.run(['tar', '-cZf', ref + '.tar.Z'] + names, cwd=corpus, check=True)

    lib = os.path.join(work, 'lib')
    rows = [
        ('add all',
         (remove(lib + '.qrx'), [[glyphbox, lib] + names], corpus),
         (remove(lib + '.zip'), [['zip', '-q', lib + '.zip'] + names, ['sync', lib + '.zip']], corpus),
         (remove(lib + '.tar.Z'), [['tar', '-cZf', lib + '.tar.Z'] + names, ['sync', lib + '.tar.Z']], corpus)),
        ('list',
         (nothing, [[glyphbox, ref, '-v']], corpus),
         (nothing, [['unzip', '-v', ref + '.zip']], corpus),
         (nothing, [['tar', '-tvZf', ref + '.tar.Z']], corpus)),
        ('extract all',
         (fresh_dir(out), [[glyphbox, ref, '-xa']], out),
         (fresh_dir(out), [['unzip', '-q', '-o', ref + '.zip']], out),
         (fresh_dir(out), [['tar', '-xZf', ref + '.tar.Z']], out)),
        ('extract one',
         (fresh_dir(out), [[glyphbox, ref, '-x' + one]], out),
         (fresh_dir(out), [['unzip', '-q', '-o', ref + '.zip', one + '.ico']], out),
         (fresh_dir(out), [['tar', '-xZf', ref + '.tar.Z', one + '.ico']], out)),
        ('delete one',
         (copy_of(ref + '.qrx', lib + '.qrx'), [[glyphbox, lib, '-d' + one]], corpus),
         (copy_of(ref + '.zip', lib + '.zip'), [['zip', '-q', '-d', lib + '.zip', one + '.ico'],
                                                 ['sync', lib + '.zip']], corpus),
         (copy_of(ref + '.tar.Z', lib + '.tar.Z'), [['tar', '--delete', '-Zf', lib + '.tar.Z', one + '.ico'],
                                                     ['sync', lib + '.tar.Z']], corpus)),
    ]
    total = sum(os.path.getsize(os.path.join(corpus, f)) for f in names)
    print('\nN = %d icon files, %d bytes in all; median of %d runs; milliseconds' % (n, total, repeat))
    print('(peer of add all and delete one: zip, then sync of the archive)')
    header = '%-13s %9s %9s %6s %6s %9s %9s %6s' % ('operation', 'gb wall', 'zip wall', 'ratio', 'spread',
                                                   'gb cpu', 'zip cpu', 'ratio')
    if have_tar_z:
        header += ' %9s %6s' % ('tarZ cpu', 'ratio')
    print(header)
    for name, mine, theirs, tar in rows:
        steps = (mine, theirs, tar) if have_tar_z else (mine, theirs)
        samples = measure(repeat, *steps)
        g, z = samples[0], samples[1]
        line = '%-13s %9.1f %9.1f %6.2f %6.2f %9.1f %9.1f %6.2f' % (
            name, g.wall(), z.wall(), paired_ratio(g, z, lambda s: s.walls), g.spread(), g.cpu(), z.cpu(),
            paired_ratio(g, z, lambda s: s.cpus))
        if have_tar_z:
            t = samples[2]
            line += ' %9.1f %6.2f' % (t.cpu(), paired_ratio(g, t, lambda s: s.cpus))
        print(line, flush=True)
    content_sort(ref, lib, corpus, glyphbox, repeat)
    qrx, zipped = os.path.getsize(ref + '.qrx'), os.path.getsize(ref + '.zip')
    print('%-13s %9d %9d %6.2f' % ('size (bytes)', qrx, zipped, qrx / zipped), flush=True)


def content_sort(ref, lib, cwd, glyphbox, repeat):
    (s,) = measure(repeat, (copy_of(ref + '.qrx', lib + '.qrx'), [[glyphbox, lib, '-sb']], cwd))
    print('%-13s %9.1f %9s %6s %6.2f %9.1f   peak %d KiB' % ('content sort', s.wall(), '', '', s.spread(), s.cpu(),
                                                          max(s.peaks)), flush=True)


def large_sort(n, glyphbox, repeat, work):
    corpus = os.path.join(work, 'large-%d' % n)
    names, source = make_large_corpus(n, corpus)
    ref = os.path.join(work, 'large')
    subprocess.run([glyphbox, ref] + names, cwd=corpus, stdout=subprocess.DEVNULL, check=True)
    shutil.rmtree(corpus)
    os.makedirs(corpus)
    print('\nN = %d icons of %d bytes (from %s), library of %d bytes; median of %d runs; milliseconds' %
          (n, MAX_ICON_SIZE, os.path.relpath(source, REPO), os.path.getsize(ref + '.qrx'), repeat))
    content_sort(ref, os.path.join(work, 'large-lib'), corpus, glyphbox, repeat)


def main():
    glyphbox, samples, repeat = sys.argv[1], sys.argv[2], int(sys.argv[3])
    sizes = [int(n) for n in sys.argv[4:]] or [1000, 10000]
    have_tar_z = shutil.which('compress') is not None
    work = tempfile.mkdtemp(prefix='glyphbox-bench-')
    try:
        for n in sizes:
            corpus = os.path.join(work, 'corpus-%d' % n)
            names = make_corpus(n, corpus, samples)
            compare(n, corpus, names, glyphbox, repeat, have_tar_z, work)
            shutil.rmtree(corpus)
        if os.environ.get('LARGE_SORT'):
            large_sort(int(os.environ['LARGE_SORT']), glyphbox, repeat, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
