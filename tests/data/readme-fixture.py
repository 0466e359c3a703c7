#!/usr/bin/env python3
"""Writes readme-diff_N3.s3p: the 3-port S-parameters of a small lumped
network shaped like a centre-tapped differential inductor (two series R-L
halves from each outer port to the tap, a capacitance across the outer ports,
oxide and substrate to ground at every port). It stands in for a simulator's
output where the README's `results` step is run by the tests; it is no
simulation of any spiral.

    python3 tests/data/readme-fixture.py > tests/data/readme-diff_N3.s3p
"""
import cmath
import math

Z0 = 50.0


def inverse(m):
    n = len(m)
    a = [row[:] + [1.0 if i == j else 0.0 for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = max(range(c, n), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        pivot = a[c][c]
        a[c] = [x / pivot for x in a[c]]
        for r in range(n):
            if r != c:
                f = a[r][c]
                a[r] = [x - f * y for x, y in zip(a[r], a[c])]
    return [row[n:] for row in a]


def admittance(f):
    w = 2 * math.pi * f
    half = 1 / complex(1.2, w * 1.5e-9)           # R-L of each half
    across = 1j * w * 5e-15                         # outer port to outer port
    shunt = 1 / (1 / (1j * w * 60e-15) + 1 / complex(1 / 800.0, w * 20e-15))  # oxide, then substrate
    y = [[0j] * 3 for _ in range(3)]

    def branch(a, b, v):
        y[a][a] += v
        if b is not None:
            y[b][b] += v
            y[a][b] -= v
            y[b][a] -= v

    branch(0, 2, half)
    branch(1, 2, half)
    branch(0, 1, across)
    for port in range(3):
        branch(port, None, shunt)
    return y


def scattering(y):
    n = len(y)
    ident = [[1.0 if i == j else 0.0 for j in range(n)] for i in range(n)]
    minus = [[ident[i][j] - Z0 * y[i][j] for j in range(n)] for i in range(n)]
    plus = inverse([[ident[i][j] + Z0 * y[i][j] for j in range(n)] for i in range(n)])
    return [[sum(minus[i][k] * plus[k][j] for k in range(n)) for j in range(n)] for i in range(n)]


print("! A lumped stand-in for a simulated centre-tapped inductor, made by")
print("! tests/data/readme-fixture.py; ports 1 and 2 outer, port 3 the tap.")
print("# GHZ S MA R 50")
for step in range(1, 201):
    f = step * 0.1e9
    s = scattering(admittance(f))
    for row in range(3):
        cells = " ".join("%.9f %.6f" % (abs(v), math.degrees(cmath.phase(v))) for v in s[row])
        print(("%.1f " % (f / 1e9) if row == 0 else "    ") + cells)
