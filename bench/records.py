#!/usr/bin/env python3
"""--all over record collections, beside cat of the same input, /bin/true and,
when given, another build of the program.

bench/records.py [BUILD_FOLDER] [DATA_FOLDER] [--quick] [--baseline PROGRAM]

Measures the CPU time (user + system of the whole run, children included,
from wait4), the wall time and the peak memory (maximum resident set size of
the process or of its largest child) of ribomorph --all on:

- the RNAfold records of the shared real data (DATA_FOLDER, default
  ../shared/data/rna beside the project: rfam/*.rnafold joined, 11 records
  of 74 to 1,587 positions), as they are and repeated to 11,000 records;
- 100,000 generated folding records of 80 positions (generate.py records),
  the same with one record in every hundred made to fail (one closing
  bracket too many: "Illegal secondary structure!"), and the 100,000 ten
  times over, 1,000,000 records (179 MB; not with --quick);
- one of those records alone to CT, and the shared 30 kb SARS-CoV-2 CT
  (Huston 2021) to a bracket line, without --all: runs of one small input,
  where starting the process decides;

each to CT (--of 4) and to a bracket line (--of 7), and reports records per
second (wall time), CPU per record and peak memory beside cat of the same
input and /bin/true (the start of a process). With --baseline PROGRAM (the
program as it was, say the build of an earlier commit), every run is also
paired with the same run of that program, and the ratio of their CPU times
and both peaks are given. ViennaRNA's b2ct and ct2db, the peers that loop
over records, are not packaged in Debian 12 and are not measured here.
Runs are paired (ribomorph and the other one after the other, in turn which
goes first), 5 pairs (3 with --quick; 21 for the runs of one input),
medians. Both programs are copied into the scratch folder first, as an
installed program is: a binary just written by the linker starts measurably
slower from the page cache on some kernels. Standard output goes to
/dev/null. Installs nothing; the shared rows are left out where the shared
folder is missing.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MEASURE = None  # the measuring program, built from measure.cc at the start


def run(cmd):
    """CPU milliseconds, wall milliseconds, peak KB and exit code of one run."""
    start = time.perf_counter()
    result = subprocess.run([MEASURE, '/dev/null'] + cmd, capture_output=True, text=True, check=True)
    wall = (time.perf_counter() - start) * 1e3
    ms, kb, code = result.stdout.split()
    return float(ms), wall, int(kb), int(code)


class Pair:
    """Medians of the paired runs of a and b, and of the ratios of their CPU times."""

    def __init__(self, a, b, reps):
        runs_a, runs_b = [], []
        for k in range(reps):
            if k % 2 == 0:
                runs_a.append(run(a))
                runs_b.append(run(b))
            else:
                runs_b.append(run(b))
                runs_a.append(run(a))
        med = lambda runs, i: statistics.median(r[i] for r in runs)
        self.cpu, self.wall, self.code = med(runs_a, 0), med(runs_a, 1), runs_a[0][3]
        self.kb = max(r[2] for r in runs_a)
        self.other_cpu, self.other_wall = med(runs_b, 0), med(runs_b, 1)
        self.other_kb = max(r[2] for r in runs_b)
        self.ratio = statistics.median(x[0] / y[0] if y[0] > 0 else 0 for x, y in zip(runs_a, runs_b))


def row(label, count, p):
    per_second = count / (p.wall / 1e3)
    print(f'{label:<44} {count:>7} {per_second:>11,.0f}/s {p.cpu:9.1f} ms {1e3 * p.cpu / count:8.2f} us'
          f' {p.kb:>8} KB exit {p.code} | {p.other_cpu:7.1f} ms {p.other_wall:7.1f} ms | {p.ratio:6.2f}x')


def beside_baseline(p):
    print(f'{"":<44}   beside the baseline: {p.other_cpu:9.1f} ms CPU, {p.other_kb} KB, exit {p.code};'
          f' CPU ratio {p.ratio:.2f}x')


def folding_records(texts, count):
    """The texts repeated to count records."""
    return ''.join(texts[k % len(texts)] for k in range(count))


def with_failures(text, every):
    """Every every-th record of three lines (name, sequence, structure) gets one ')' too many."""
    lines = text.split('\n')
    for r in range(every // 2, len(lines) // 3, every):
        structure, energy = lines[3 * r + 2].split(' ', 1)
        lines[3 * r + 2] = structure[:-1] + ')' + (')' if structure.count('(') == structure.count(')') else '') \
            + ' ' + energy
    return '\n'.join(lines)


def main():
    argv = sys.argv[1:]
    baseline = None
    if '--baseline' in argv:
        at = argv.index('--baseline')
        baseline = os.path.abspath(argv[at + 1])
        del argv[at:at + 2]
    args = [a for a in argv if not a.startswith('--')]
    quick = '--quick' in argv
    build = args[0] if args else os.path.join(HERE, '..', 'build')
    shared = args[1] if len(args) > 1 else os.path.join(HERE, '..', '..', 'shared', 'data', 'rna')
    reps = 3 if quick else 5
    data = tempfile.mkdtemp()
    global MEASURE
    MEASURE = os.path.join(data, 'measure')
    subprocess.run([os.environ.get('CXX', 'c++'), '-O2', '-o', MEASURE, os.path.join(HERE, 'measure.cc')], check=True)
    tool = os.path.join(data, 'ribomorph')
    shutil.copy(os.path.join(build, 'ribomorph'), tool)
    if baseline:
        shutil.copy(baseline, os.path.join(data, 'baseline'))
        baseline = os.path.join(data, 'baseline')
    try:
        start = Pair([tool, '--version'], ['/bin/true'], 21)
        print(f'starting a process (/bin/true): {start.other_cpu:.2f} ms CPU; ribomorph --version: {start.cpu:.2f} ms'
              f' CPU ({start.ratio:.2f}x)')
        print(f'{"--all, input":<44} {"records":>7} {"per second":>13} {"CPU":>12} {"per record":>11}'
              f' {"peak":>11} {"":6} | {"cat CPU":>10} {"wall":>10} | ratio')
        inputs = record_inputs(data, shared, quick)
        # One small record, and one genome-wide CT, where starting decides.
        generated = os.path.join(data, 'r100000.rnafold')
        one = os.path.join(data, 'one.rnafold')
        with open(generated) as f, open(one, 'w') as out:
            out.write(''.join(f.readline() for _ in range(3)))
        singles = [('one generated record to CT (--of 4)', ['--if', '8', '-i', one, '--of', '4'], one)]
        huston = os.path.join(shared, 'structures', 'long', 'SARS-CoV-2_Huston2021.ct')
        if os.path.isfile(huston):
            singles.append(('30 kb CT (1 MB) to bracket (--of 7)', ['--if', '4', '-i', huston, '--of', '7'], huston))
        for label, cmd, path in singles:
            p = Pair([tool] + cmd, ['cat', path], max(reps, 21))
            print(f'{label:<44} {"":>7} {"":>13} {p.cpu:9.2f} ms {"":>11} {p.kb:>8} KB exit {p.code} |'
                  f' {p.other_cpu:7.2f} ms {"":>10} | {p.ratio:6.2f}x')
            if baseline:
                beside_baseline(Pair([tool] + cmd, [baseline] + cmd, 101))
        for label, count, path in inputs:
            for of in ('4', '7'):
                cmd = ['--if', '8', '--all', '-i', path, '--of', of]
                row(f'{label}, --of {of}', count, Pair([tool] + cmd, ['cat', path], reps))
                if baseline:
                    beside_baseline(Pair([tool] + cmd, [baseline] + cmd, reps))
    finally:
        shutil.rmtree(data)


def record_inputs(data, shared, quick):
    """The record collections: (label, count, path)."""
    inputs = []
    rfam = os.path.join(shared, 'rfam')
    if os.path.isdir(rfam):
        texts = []
        for name in sorted(os.listdir(rfam)):
            if name.endswith('.rnafold'):
                with open(os.path.join(rfam, name)) as f:
                    texts.append(f.read())
        for count in (len(texts), 11000):
            path = os.path.join(data, f'shared{count}.rnafold')
            with open(path, 'w') as f:
                f.write(folding_records(texts, count))
            inputs.append(('shared RNAfold records', count, path))
    else:
        print(f'(no shared data at {shared}: its rows are left out)')
    subprocess.run([sys.executable, os.path.join(HERE, 'generate.py'), data, 'records', '100000', '80'], check=True)
    generated = os.path.join(data, 'r100000.rnafold')
    inputs.append(('generated, 80 positions', 100000, generated))
    failing = os.path.join(data, 'f100000.rnafold')
    with open(generated) as f, open(failing, 'w') as out:
        text = f.read()
        out.write(with_failures(text, 100))
    if not quick:
        million = os.path.join(data, 'r1000000.rnafold')
        with open(million, 'w') as out:
            for _ in range(10):
                out.write(text)
        inputs.append(('generated, 80 positions', 1000000, million))
    inputs.append(('generated, 1 in 100 failing', 100000, failing))
    return inputs


if __name__ == '__main__':
    main()
