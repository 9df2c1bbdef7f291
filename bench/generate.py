#!/usr/bin/env python3
"""Writes benchmark inputs for ribomorph into a folder.

generate.py FOLDER structure N        -> sN.ct, sN.bracket, sN.rnafold, sN.bpl, sN.regions, sN.fa
generate.py FOLDER alignment ROWS COLS -> aROWSxCOLS.fa, aROWSxCOLS.bracket
generate.py FOLDER records COUNT LEN   -> rCOUNT.rnafold: COUNT folding records of LEN positions
generate.py FOLDER nested N           -> nN.bracket: nested helices only
generate.py FOLDER fold N             -> fN.bracket: nested, shaped like a folded
                                         random sequence (loops inside loops to
                                         any depth, a few long-range branches)
generate.py FOLDER domain N           -> dN.bracket: as fold, all of it closed by
                                         one helix (a single domain)
generate.py FOLDER rod N              -> rodN.bracket: one long hairpin of
                                         helices of four pairs with a bulge
generate.py FOLDER pairs N            -> pN.bpseq: random pairs, most crossing
generate.py FOLDER files COUNT LEN    -> files/K/fI.EXT: COUNT small structure
                                         files of LEN positions, 1,000 a folder,
                                         in turn CT, BPSEQ, folding record (.dbn)
                                         and bracket notation
generate.py FOLDER big ROWS COLS       -> bROWSxCOLS.fa, .sto, .bracket: a large
                                         alignment, fast to write (rows repeat a
                                         pool of 64); the Stockholm file in
                                         blocks of 1,000 columns; .pp.sto: half
                                         the rows, each with a #=GR PP line

Structures are random nested helices with a few crossing ones; alignments
are random rows with both gap characters under a random consensus.
"""
import random
import sys


def helices(n, rng):
    """A partner list of nested helices plus about one crossing helix in 200 positions."""
    partner = [-1] * n
    def fill(lo, hi, depth):
        i = lo
        while i < hi - 10:
            if rng.random() < 0.35:
                length = rng.randint(3, 9)
                if hi - i < 2 * length + 4:
                    break
                span = rng.randint(2 * length + 4, min(hi - i, 2 * length + 120))
                j = i + span - 1
                if j >= hi:
                    i += 1
                    continue
                for k in range(length):
                    partner[i + k] = j - k
                    partner[j - k] = i + k
                if depth < 6:
                    fill(i + length, j - length + 1, depth + 1)
                i = j + 1
            else:
                i += rng.randint(1, 8)
    fill(0, n, 0)
    # crossing helices in unpaired stretches
    for _ in range(n // 200):
        a = rng.randrange(0, max(1, n - 60))
        b = a + rng.randint(20, 50)
        if b + 3 < n and all(partner[x] < 0 for x in (a, a + 1, a + 2, b, b - 1, b - 2)):
            for k in range(3):
                partner[a + k] = b - k
                partner[b - k] = a + k
    return partner


def bracket(partner):
    """Nested pairs as parentheses, crossing ones as square brackets."""
    n = len(partner)
    s = ['.'] * n
    stack = []
    for i in range(n):
        j = partner[i]
        if j > i:
            stack.append(j)
            s[i] = '('
            s[j] = ')'
    # mark pairs that cross an enclosing pair with []
    opened = []
    for i in range(n):
        j = partner[i]
        if j > i:
            opened.append((i, j))
    opened.sort()
    active = []
    for i, j in opened:
        while active and active[-1][1] < i:
            active.pop()
        if active and active[-1][1] < j:
            s[i], s[j] = '[', ']'
        else:
            active.append((i, j))
    return ''.join(s)


def stems(partner):
    result = []
    i = 0
    n = len(partner)
    while i < n:
        j = partner[i]
        if j > i:
            length = 1
            while i + length < n and partner[i + length] == j - length and j - length > i + length:
                length += 1
            result.append((i, j, length))
            i += length
        else:
            i += 1
    return result


def structure(folder, n, rng):
    seq = ''.join(rng.choice('ACGU') for _ in range(n))
    partner = helices(n, rng)
    base = f'{folder}/s{n}'
    with open(base + '.ct', 'w') as f:
        f.write(f'{n} generated\n')
        for i in range(n):
            f.write(f'{i + 1} {seq[i]} {i} {i + 2} {partner[i] + 1} {i + 1}\n')
    br = bracket(partner)
    with open(base + '.bracket', 'w') as f:
        f.write(f'>s{n}\n{br}\n')
    with open(base + '.rnafold', 'w') as f:
        f.write(f'>s{n}\n{seq}\n{br} (-1.20)\n')
    with open(base + '.bpl', 'w') as f:
        f.write(f'>s{n}\n{seq}\n\n$ list1\n')
        for i in range(n):
            if partner[i] > i:
                f.write(f'{i} {partner[i]}\n')
        f.write('\n')
    with open(base + '.fa', 'w') as f:
        f.write(f'>s{n}\n{seq}\n')
    with open(base + '.regions', 'w') as f:
        for k, (i, j, length) in enumerate(stems(partner)):
            f.write(f' {k + 1} )\t{i + 1}\t{j + 1}\t{length}\t0\t\t\n')


def alignment(folder, rows, cols, rng):
    partner = helices(cols, rng)
    base = f'{folder}/a{rows}x{cols}'
    with open(base + '.bracket', 'w') as f:
        f.write(f'>a{rows}x{cols}\n{bracket(partner)}\n')
    with open(base + '.fa', 'w') as f:
        for r in range(rows):
            row = []
            for c in range(cols):
                x = rng.random()
                if x < 0.15:
                    row.append('-')
                elif x < 0.2:
                    row.append('.')
                else:
                    row.append(rng.choice('ACGU'))
            f.write(f'>row{r + 1}\n')
            text = ''.join(row)
            for k in range(0, cols, 60):
                f.write(text[k:k + 60] + '\n')


def big(folder, rows, cols, rng):
    # nested helices only: the crossing ones of so long a structure need more
    # letters than the classic notation has
    partner = helices(cols, rng)
    br = bracket(partner).replace('[', '.').replace(']', '.')
    base = f'{folder}/b{rows}x{cols}'
    with open(base + '.bracket', 'w') as f:
        f.write(f'>b{rows}x{cols}\n{br}\n')
    pool = []
    for _ in range(64):
        pool.append(''.join(rng.choices('ACGUACGUACGUACGUACGU-.', k=cols)))
    # the first row of the pool holds a residue in most columns, as a
    # reference row does
    width = max(len(f'row{rows}'), len('#=GC SS_cons')) + 2
    with open(base + '.fa', 'w') as f:
        wrapped = ['\n'.join(row[k:k + 60] for k in range(0, cols, 60)) + '\n' for row in pool]
        for r in range(rows):
            f.write(f'>row{r + 1}\n')
            f.write(wrapped[r % len(pool)])
    with open(base + '.sto', 'w') as f:
        f.write('# STOCKHOLM 1.0\n#=GF ID generated\n\n')
        for k in range(0, cols, 1000):
            lines = [f'row{r + 1}'.ljust(width) + pool[r % len(pool)][k:k + 1000] for r in range(rows)]
            lines.append('#=GC SS_cons'.ljust(width) + br[k:k + 1000])
            f.write('\n'.join(lines) + '\n\n')
        f.write('//\n')
    # half the rows, each followed by a #=GR PP line, as cmalign writes them
    half = rows // 2
    with open(base + '.pp.sto', 'w') as f:
        f.write('# STOCKHOLM 1.0\n#=GF ID generated\n\n')
        label = max(width, len(f'#=GR row{half} PP') + 2)
        for k in range(0, cols, 1000):
            lines = []
            for r in range(half):
                piece = pool[r % len(pool)][k:k + 1000]
                lines.append(f'row{r + 1}'.ljust(label) + piece)
                lines.append(f'#=GR row{r + 1} PP'.ljust(label) + ''.join('9*'[c in '-.'] for c in piece))
            lines.append('#=GC SS_cons'.ljust(label) + br[k:k + 1000])
            f.write('\n'.join(lines) + '\n\n')
        f.write('//\n')


def nested(folder, n, rng):
    partner = helices(n, rng)
    br = bracket(partner).replace('[', '.').replace(']', '.')
    with open(f'{folder}/n{n}.bracket', 'w') as f:
        f.write(f'>n{n}\n{br}\n')


def folded(n, rng):
    """A partner list of nested helices as a folding program gives a random
    sequence: each loop holds unpaired runs and branches, the first branch
    of a stretch taking most of it, so that loops lie inside loops to any
    depth; hairpins of 3 to 9."""
    partner = [-1] * n
    todo = [(0, n)]
    while todo:
        lo, hi = todo.pop()
        i = lo
        while i < hi:
            left = hi - i
            if left >= 12 and rng.random() < 0.55:
                span = max(12, int(left * rng.random() ** 0.5))
                pairs = rng.randint(3, min(9, (span - 3) // 2))
                j = i + span - 1
                for k in range(pairs):
                    partner[i + k] = j - k
                    partner[j - k] = i + k
                todo.append((i + pairs, j - pairs + 1))
                i = j + 1
            else:
                i += rng.randint(1, 4)
    return partner


def dots(partner):
    return ''.join('.' if p < 0 else ('(' if p > i else ')') for i, p in enumerate(partner))


def fold(folder, n, rng, single):
    if single:
        inner = folded(n - 10, rng)
        br = '(((((' + dots(inner) + ')))))'
        name = f'd{n}'
    else:
        br = dots(folded(n, rng))
        name = f'f{n}'
    with open(f'{folder}/{name}.bracket', 'w') as f:
        f.write(f'>{name}\n{br}\n')


def rod(folder, n):
    units = (n - 8) // 9
    br = '((((.' * units + '.' * (n - 9 * units) + '))))' * units
    with open(f'{folder}/rod{n}.bracket', 'w') as f:
        f.write(f'>rod{n}\n{br}\n')


def random_pairs(folder, n, rng):
    order = list(range(n))
    rng.shuffle(order)
    partner = [0] * n
    for k in range(0, n - 1, 2):
        a, b = sorted(order[k:k + 2])
        if b - a > 3:
            partner[a], partner[b] = b + 1, a + 1
    with open(f'{folder}/p{n}.bpseq', 'w') as f:
        for i in range(n):
            f.write(f'{i + 1} {rng.choice("ACGU")} {partner[i]}\n')


def records(folder, count, n, rng):
    with open(f'{folder}/r{count}.rnafold', 'w') as f:
        for r in range(count):
            seq = ''.join(rng.choice('ACGU') for _ in range(n))
            f.write(f'>r{r + 1}\n{seq}\n{bracket(helices(n, rng))} (-1.20)\n')


def small_file(path, index, n, rng):
    """One structure of n positions in the format the index picks."""
    seq = ''.join(rng.choice('ACGU') for _ in range(n))
    partner = helices(n, rng)
    name = f'f{index}'
    kind = index % 4
    with open(f'{path}/{name}.' + ('ct', 'bpseq', 'dbn', 'bracket')[kind], 'w') as f:
        if kind == 0:
            f.write(f'{n} {name}\n')
            for i in range(n):
                f.write(f'{i + 1} {seq[i]} {i} {i + 2} {partner[i] + 1} {i + 1}\n')
        elif kind == 1:
            for i in range(n):
                f.write(f'{i + 1} {seq[i]} {partner[i] + 1}\n')
        elif kind == 2:
            f.write(f'>{name}\n{seq}\n{bracket(partner)}\n')
        else:
            f.write(f'>{name}\n{bracket(partner)}\n')


def files(folder, count, n, rng):
    import os
    for index in range(count):
        path = f'{folder}/files/{index // 1000}'
        if index % 1000 == 0:
            os.makedirs(path, exist_ok=True)
        small_file(path, index, n, rng)


def main():
    folder, kind = sys.argv[1], sys.argv[2]
    rng = random.Random(12345)
    if kind == 'structure':
        structure(folder, int(sys.argv[3]), rng)
    elif kind == 'nested':
        nested(folder, int(sys.argv[3]), rng)
    elif kind in ('fold', 'domain'):
        fold(folder, int(sys.argv[3]), rng, kind == 'domain')
    elif kind == 'rod':
        rod(folder, int(sys.argv[3]))
    elif kind == 'pairs':
        random_pairs(folder, int(sys.argv[3]), rng)
    elif kind == 'files':
        files(folder, int(sys.argv[3]), int(sys.argv[4]), rng)
    elif kind == 'records':
        records(folder, int(sys.argv[3]), int(sys.argv[4]), rng)
    elif kind == 'big':
        big(folder, int(sys.argv[3]), int(sys.argv[4]), rng)
    else:
        alignment(folder, int(sys.argv[3]), int(sys.argv[4]), rng)


if __name__ == '__main__':
    main()
