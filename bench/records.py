#!/usr/bin/env python3
"""--all over record collections, beside cat of the same input and /bin/true.

bench/records.py [BUILD_FOLDER] [DATA_FOLDER] [--quick]

Measures the CPU time (user + system of the whole run, children included,
from wait4) and the wall time of ribomorph --all on:

- the RNAfold records of the shared real data (DATA_FOLDER, default
  ../shared/data/rna beside the project: rfam/*.rnafold joined, 11 records
  of 74 to 1,587 positions), as they are and repeated to 11,000 records;
- 100,000 generated folding records of 80 positions (generate.py records),
  and the same with one record in every hundred made to fail (one closing
  bracket too many: "Illegal secondary structure!");
- one of those records alone to CT, and the shared 30 kb SARS-CoV-2 CT
  (Huston 2021) to a bracket line, without --all: runs of one small input,
  where starting the process decides;

each to CT (--of 4) and to a bracket line (--of 7), and reports records per
second (wall time) and CPU per record beside cat of the same input and
/bin/true (the start of a process). ViennaRNA's b2ct and ct2db, the peers
that loop over records, are not packaged in Debian 12 and are not measured
here. Runs are paired (ribomorph and cat one after the other, in turn which
goes first), 5 pairs (3 with --quick), medians. Standard output goes to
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
    """CPU milliseconds, wall milliseconds and exit code of one run."""
    start = time.perf_counter()
    result = subprocess.run([MEASURE, '/dev/null'] + cmd, capture_output=True, text=True, check=True)
    wall = (time.perf_counter() - start) * 1e3
    ms, _kb, code = result.stdout.split()
    return float(ms), wall, int(code)


def paired(a, b, reps):
    """Medians of CPU and wall time of a and of b."""
    runs_a, runs_b = [], []
    for k in range(reps):
        if k % 2 == 0:
            runs_a.append(run(a))
            runs_b.append(run(b))
        else:
            runs_b.append(run(b))
            runs_a.append(run(a))
    med = lambda runs, i: statistics.median(r[i] for r in runs)
    return med(runs_a, 0), med(runs_a, 1), runs_a[0][2], med(runs_b, 0), med(runs_b, 1)


def row(label, count, result):
    cpu, wall, code, cat_cpu, cat_wall = result
    per_second = count / (wall / 1e3)
    print(f'{label:<44} {count:>7} {per_second:>11,.0f}/s {cpu:9.1f} ms {1e3 * cpu / count:8.2f} us'
          f'  exit {code} | {cat_cpu:7.1f} ms {cat_wall:7.1f} ms | {cpu / cat_cpu if cat_cpu > 0 else 0:6.1f}x')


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
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    quick = '--quick' in sys.argv
    build = args[0] if args else os.path.join(HERE, '..', 'build')
    shared = args[1] if len(args) > 1 else os.path.join(HERE, '..', '..', 'shared', 'data', 'rna')
    tool = os.path.abspath(os.path.join(build, 'ribomorph'))
    reps = 3 if quick else 5
    data = tempfile.mkdtemp()
    global MEASURE
    MEASURE = os.path.join(data, 'measure')
    subprocess.run([os.environ.get('CXX', 'c++'), '-O2', '-o', MEASURE, os.path.join(HERE, 'measure.cc')], check=True)
    try:
        true_cpu = statistics.median(run(['/bin/true'])[0] for _ in range(reps))
        start_cpu = statistics.median(run([tool, '--version'])[0] for _ in range(reps))
        print(f'starting a process (/bin/true): {true_cpu:.2f} ms CPU; ribomorph --version: {start_cpu:.2f} ms CPU')
        print(f'{"--all, input":<44} {"records":>7} {"per second":>13} {"CPU":>12} {"per record":>11}'
              f'  {"":6} | {"cat CPU":>10} {"wall":>10} | ratio')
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
                inputs.append((f'shared RNAfold records', count, path))
        else:
            print(f'(no shared data at {shared}: its rows are left out)')
        subprocess.run([sys.executable, os.path.join(HERE, 'generate.py'), data, 'records', '100000', '80'], check=True)
        generated = os.path.join(data, 'r100000.rnafold')
        inputs.append(('generated, 80 positions', 100000, generated))
        failing = os.path.join(data, 'f100000.rnafold')
        with open(generated) as f, open(failing, 'w') as out:
            out.write(with_failures(f.read(), 100))
        inputs.append(('generated, 1 in 100 failing', 100000, failing))
        # One small record, and one genome-wide CT, where starting decides.
        one = os.path.join(data, 'one.rnafold')
        with open(generated) as f, open(one, 'w') as out:
            out.write(''.join(f.readline() for _ in range(3)))
        singles = [('one generated record to CT (--of 4)', [tool, '--if', '8', '-i', one, '--of', '4'], one)]
        huston = os.path.join(shared, 'structures', 'long', 'SARS-CoV-2_Huston2021.ct')
        if os.path.isfile(huston):
            singles.append(('30 kb CT (1 MB) to bracket (--of 7)', [tool, '--if', '4', '-i', huston, '--of', '7'],
                            huston))
        for label, cmd, path in singles:
            cpu, wall, code, cat_cpu, _ = paired(cmd, ['cat', path], max(reps, 21))
            print(f'{label:<44} {"":>7} {"":>13} {cpu:9.2f} ms {"":>11}  exit {code} | {cat_cpu:7.2f} ms'
                  f' {"":>10} | {cpu / cat_cpu if cat_cpu > 0 else 0:6.2f}x')
        for label, count, path in inputs:
            for of in ('4', '7'):
                row(f'{label}, --of {of}', count,
                    paired([tool, '--if', '8', '--all', '-i', path, '--of', of], ['cat', path], reps))
    finally:
        shutil.rmtree(data)


if __name__ == '__main__':
    main()
