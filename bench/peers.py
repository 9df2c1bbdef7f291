#!/usr/bin/env python3
"""Alignments and per-sequence output beside their peers, cat and /bin/true.

bench/peers.py [BUILD_FOLDER] [--quick]

Generates (with generate.py) aligned FASTA files with a consensus structure
(1,000 x 1,831 and 2,000 x 3,125, 1.9 and 6.4 MB, as the alignments first
compared with Easel; 1,000, 10,000 and 50,000 rows of 1,500 columns; and
4,000 x 50,000, 203 MB, fast to write: its rows repeat a pool of 64) and a
nested structure of 3,000,000 positions, and measures CPU time (user +
system, from wait4) and peak memory (maximum resident set size) of:

- Stockholm from the alignment (--of 11) beside Easel's esl-reformat, where
  it is installed (Debian's infernal), and beside cat of the same input;
- the per-sequence bracket lines (--of 10, --of 13) beside cat of the input;
- the per-sequence CT blocks (--of 9, --of 14) beside cat of their own
  output (written once to a file; up to 10,000 rows);
- the same four per-sequence outputs from the Stockholm file (--if 10; the
  one ribomorph writes, one line per row, and for the 203 MB alignment the
  generated one in blocks of 1,000 columns) beside esl-reformat's aligned
  FASTA of that file (afa), the per-sequence file Easel writes;
- bracket to topology (--of 5) at 3,000,000 positions;

and, first, the start of a process: /bin/true and ribomorph --version.
--quick leaves out the 50,000 rows and the 203 MB alignment.

Each command is started by a small program built from measure.cc (with c++
or $CXX), so that its peak memory is its own. Runs are paired: each
repetition runs the two commands one after the other (in turn which goes
first), and the ratio is the median of the ratios of the pairs, so that a
load on the machine touches both sides alike. The program is copied into
the scratch folder first, as an installed program is: a binary just written
by the linker starts measurably slower from the page cache on some kernels.
Standard output goes to /dev/null. Installs nothing.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ESL_PLACES = ['/usr/lib/x86_64-linux-gnu/infernal/examples/easel/miniapps/esl-reformat']


MEASURE = None  # the measuring program, built from measure.cc at the start


def run(cmd, out='/dev/null'):
    """CPU milliseconds and peak KB of one run; None when it failed."""
    result = subprocess.run([MEASURE, out] + cmd, capture_output=True, text=True, check=True)
    ms, kb, code = result.stdout.split()
    if code != '0':
        return None
    return float(ms), int(kb)


def paired(a, b, reps):
    """Median time and peak memory of a and b, and the median ratio a / b."""
    ta, tb, ratios = [], [], []
    ma = mb = 0
    for k in range(reps):
        first, second = (a, b) if k % 2 == 0 else (b, a)
        r1 = run(first)
        r2 = run(second)
        if r1 is None or r2 is None:
            return None
        ra, rb = (r1, r2) if k % 2 == 0 else (r2, r1)
        ta.append(ra[0])
        tb.append(rb[0])
        ma = max(ma, ra[1])
        mb = max(mb, rb[1])
        ratios.append(ra[0] / rb[0] if rb[0] > 0 else float('inf'))
    return statistics.median(ta), ma, statistics.median(tb), mb, statistics.median(ratios)


def row(label, result, other):
    if result is None:
        print(f'{label:<50} failed')
        return
    t, m, to, mo, ratio = result
    print(f'{label:<50} {t:8.1f} ms {m:8d} KB | {other:<16} {to:8.1f} ms {mo:8d} KB | {ratio:5.2f}x')


def generate(data, *args):
    subprocess.run([sys.executable, os.path.join(HERE, 'generate.py'), data] + [str(a) for a in args], check=True)


def fasta_rows(tool, esl, fasta, structure, name, reps, outputs_too):
    """Aligned FASTA to Stockholm and to the per-sequence outputs."""
    size = os.path.getsize(fasta)
    common = [tool, '--if', '2', '-i', structure, '-a', fasta]
    stockholm = common + ['--of', '11']
    if esl:
        row(f'Stockholm, {name}', paired(stockholm, [esl, 'stockholm', fasta], reps), 'esl-reformat')
    result = paired(stockholm, ['cat', fasta], reps)
    row(f'Stockholm, {name}', result, 'cat input')
    if result:
        print(f'{"":<50} {(result[1] - BASE_KB) * 1024 / size:5.2f} bytes of memory per input byte above the start')
    for of in ('10', '13'):
        row(f'--of {of}, {name}', paired(common + ['--of', of], ['cat', fasta], reps), 'cat input')
    if outputs_too:
        for of in ('9', '14'):
            out = fasta + f'.out{of}'
            run(common + ['--of', of], out)
            row(f'--of {of}, {name}', paired(common + ['--of', of], ['cat', out], reps),
                f'cat {os.path.getsize(out) / 1e6:.0f} MB')
            os.remove(out)


def stockholm_rows(tool, esl, sto, name, reps):
    """The per-sequence outputs from a Stockholm input beside esl-reformat's aligned FASTA of it."""
    if not esl:
        return
    for of in ('10', '13', '14', '9'):
        row(f'from Stockholm --of {of}, {name}', paired([tool, '--if', '10', '-i', sto, '--of', of],
                                                        [esl, 'afa', sto], reps), 'esl-reformat afa')


BASE_KB = 0


def main():
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    quick = '--quick' in sys.argv
    build = args[0] if args else os.path.join(HERE, '..', 'build')
    esl = shutil.which('esl-reformat') or next((p for p in ESL_PLACES if os.access(p, os.X_OK)), None)
    data = tempfile.mkdtemp()
    global MEASURE, BASE_KB
    MEASURE = os.path.join(data, 'measure')
    # Started from this small program, a command's peak memory is its own
    # (a Python process would count its own in it).
    subprocess.run([os.environ.get('CXX', 'c++'), '-O2', '-o', MEASURE, os.path.join(HERE, 'measure.cc')], check=True)
    tool = os.path.join(data, 'ribomorph')
    shutil.copy(os.path.join(build, 'ribomorph'), tool)
    try:
        start = paired([tool, '--version'], ['/bin/true'], 21)
        BASE_KB = start[1]
        print(f'starting: ribomorph --version {start[0]:.2f} ms CPU, {start[1]} KB; /bin/true {start[2]:.2f} ms;'
              f' ratio {start[4]:.2f}x')
        if not esl:
            print('(esl-reformat is not installed: its rows are left out)')
        print(f'{"conversion":<50} {"ribomorph":>23} | {"beside":<16} {"":>23} | ratio')
        sizes = [(1000, 1831), (2000, 3125), (1000, 1500), (10000, 1500)]
        if not quick:
            sizes.append((50000, 1500))
        for rows, cols in sizes:
            generate(data, 'alignment', rows, cols)
            a = os.path.join(data, f'a{rows}x{cols}')
            name = f'{rows}x{cols} ({os.path.getsize(a + ".fa") / 1e6:.1f} MB)'
            reps = 11 if rows <= 2000 else (5 if rows <= 10000 else 3)
            fasta_rows(tool, esl, a + '.fa', a + '.bracket', name, reps, rows <= 10000)
            if rows <= 10000:
                run([tool, '--if', '2', '-i', a + '.bracket', '-a', a + '.fa', '--of', '11'], a + '.sto')
                stockholm_rows(tool, esl, a + '.sto', name, reps)
                os.remove(a + '.sto')
            for suffix in ('.fa', '.bracket'):
                os.remove(a + suffix)
        if not quick:
            generate(data, 'big', 4000, 50000)
            b = os.path.join(data, 'b4000x50000')
            name = f'4000x50000 ({os.path.getsize(b + ".fa") / 1e6:.0f} MB)'
            fasta_rows(tool, esl, b + '.fa', b + '.bracket', name, 3, False)
            stockholm_rows(tool, esl, b + '.sto', name + ', blocks', 3)
            for suffix in ('.fa', '.bracket', '.sto', '.pp.sto'):
                os.remove(b + suffix)
        generate(data, 'nested', 3000000)
        n = os.path.join(data, 'n3000000.bracket')
        row('bracket to topology, 3,000,000 positions',
            paired([tool, '--if', '2', '-i', n, '--of', '5'], ['cat', n], 5), 'cat input')
    finally:
        shutil.rmtree(data)


if __name__ == '__main__':
    main()
