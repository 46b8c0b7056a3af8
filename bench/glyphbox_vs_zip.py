#!/usr/bin/env python3
"""Times glyphbox against zip/unzip (and tar with compress, where installed) on one corpus.

Run through bench/glyphbox_vs_zip.sh, which builds glyphbox first:
    glyphbox_vs_zip.py GLYPHBOX SAMPLES_DIR REPEAT N...

For each N, a corpus of N icon files is made from the sample icons (each file one sample with a few
bitmap bytes changed, so no two are alike). Every operation runs REPEAT times, each time on a fresh
copy of its input; the table gives the medians of the wall time and of the CPU time (user + system,
of the program alone) in milliseconds, and glyphbox's figure divided by the other program's
(below 1: glyphbox is faster). The machine may be shared, so the CPU time is the steadier figure.
glyphbox flushes the library to disk before renaming it into place; zip does not flush.
"""
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_corpus(n, directory, samples):
    icons = [open(os.path.join(samples, f), 'rb').read() for f in sorted(os.listdir(samples)) if f.endswith('.ico')]
    rnd = random.Random(1)
    os.makedirs(directory)
    names = []
    for i in range(n):
        data = bytearray(icons[i % len(icons)])
        # Headers and colour tables stay (the first 300 bytes); a few bitmap bytes change.
        for _ in range(1 + rnd.randrange(12)):
            data[rnd.randrange(300, len(data))] = rnd.randrange(256)
        name = 'icon%05d.ico' % i
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(data)
        names.append(name)
    return names


def timed(command, cwd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall * 1000, cpu * 1000


def median_of(repeat, setup, command, cwd):
    walls, cpus = [], []
    for _ in range(repeat):
        setup()
        wall, cpu = timed(command, cwd)
        walls.append(wall)
        cpus.append(cpu)
    return statistics.median(walls), statistics.median(cpus)


def fresh_dir(path):
    def make():
        shutil.rmtree(path, ignore_errors=True)
        os.makedirs(path)
    return make


def copy_of(source, target):
    return lambda: shutil.copyfile(source, target)


def remove(path):
    return lambda: os.path.exists(path) and os.remove(path)


def main():
    glyphbox, samples, repeat = sys.argv[1], sys.argv[2], int(sys.argv[3])
    sizes = [int(n) for n in sys.argv[4:]] or [1000, 10000]
    have_tar_z = shutil.which('compress') is not None
    work = tempfile.mkdtemp(prefix='glyphbox-bench-')
    try:
        for n in sizes:
            corpus = os.path.join(work, 'corpus-%d' % n)
            names = make_corpus(n, corpus, samples)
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
                 (remove(lib + '.qrx'), [glyphbox, lib] + names, corpus),
                 (remove(lib + '.zip'), ['zip', '-q', lib + '.zip'] + names, corpus),
                 (remove(lib + '.tar.Z'), ['tar', '-cZf', lib + '.tar.Z'] + names, corpus)),
                ('list',
                 (lambda: None, [glyphbox, ref, '-v'], corpus),
                 (lambda: None, ['unzip', '-v', ref + '.zip'], corpus),
                 (lambda: None, ['tar', '-tvZf', ref + '.tar.Z'], corpus)),
                ('extract all',
                 (fresh_dir(out), [glyphbox, ref, '-xa'], out),
                 (fresh_dir(out), ['unzip', '-q', '-o', ref + '.zip'], out),
                 (fresh_dir(out), ['tar', '-xZf', ref + '.tar.Z'], out)),
                ('extract one',
                 (fresh_dir(out), [glyphbox, ref, '-x' + one], out),
                 (fresh_dir(out), ['unzip', '-q', '-o', ref + '.zip', one + '.ico'], out),
                 (fresh_dir(out), ['tar', '-xZf', ref + '.tar.Z', one + '.ico'], out)),
                ('delete one',
                 (copy_of(ref + '.qrx', lib + '.qrx'), [glyphbox, lib, '-d' + one], corpus),
                 (copy_of(ref + '.zip', lib + '.zip'), ['zip', '-q', '-d', lib + '.zip', one + '.ico'], corpus),
                 (copy_of(ref + '.tar.Z', lib + '.tar.Z'), ['tar', '--delete', '-Zf', lib + '.tar.Z', one + '.ico'],
                  corpus)),
            ]
            total = sum(os.path.getsize(os.path.join(corpus, f)) for f in names)
            print('\nN = %d icon files, %d bytes in all; median of %d runs; milliseconds' % (n, total, repeat))
            header = '%-13s %9s %9s %6s %9s %9s %6s' % ('operation', 'gb wall', 'zip wall', 'ratio', 'gb cpu',
                                                       'zip cpu', 'ratio')
            if have_tar_z:
                header += ' %9s %6s' % ('tarZ cpu', 'ratio')
            print(header)
            for name, mine, theirs, tar in rows:
                g_wall, g_cpu = median_of(repeat, *mine)
                z_wall, z_cpu = median_of(repeat, *theirs)
                line = '%-13s %9.1f %9.1f %6.2f %9.1f %9.1f %6.2f' % (name, g_wall, z_wall, g_wall / z_wall, g_cpu,
                                                                     z_cpu, g_cpu / z_cpu if z_cpu else 0)
                if have_tar_z:
                    _, t_cpu = median_of(repeat, *tar)
                    line += ' %9.1f %6.2f' % (t_cpu, g_cpu / t_cpu if t_cpu else 0)
                print(line, flush=True)
            s_wall, s_cpu = median_of(repeat, copy_of(ref + '.qrx', lib + '.qrx'), [glyphbox, lib, '-sb'], corpus)
            print('%-13s %9.1f %9s %6s %9.1f' % ('content sort', s_wall, '', '', s_cpu))
            qrx, zipped = os.path.getsize(ref + '.qrx'), os.path.getsize(ref + '.zip')
            print('%-13s %9d %9d %6.2f' % ('size (bytes)', qrx, zipped, qrx / zipped), flush=True)
            shutil.rmtree(corpus)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
