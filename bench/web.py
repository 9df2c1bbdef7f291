#!/usr/bin/python3
"""Benchmark of the browser build: the size of what a page loads (the
module with its WebAssembly, ribomorph-core.js, and the interface,
ribomorph.js; the page itself beside), raw and gzipped (level 9), and the
genome-wide SARS-CoV-2 CT files (30,000 positions, about 1 MB) converted in
the page in headless Chromium, opened from file://, by its own Convert
button: the time of the converter's call (what the page shows under the
result) and of the whole click (detection, conversion and the result put in
its text box), medians of 11 clicks after one to warm up, beside the native
program converting the same file (wall time of the process, median of 11).

    bench/web.py [WEB_BUILD] [NATIVE_BUILD] [DATA_FOLDER]

WEB_BUILD defaults to build-web (web/build.sh), NATIVE_BUILD to build-test,
DATA_FOLDER to ../shared/data/rna/structures/long.
"""

import gzip
import statistics
import subprocess
import sys
import time
from pathlib import Path

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here.parent / "tests" / "web"))
import chromium  # noqa: E402

RUNS = 11
OUTPUTS = (7, 19, 4)


def sizes(page):
    total_raw = total_gzip = 0
    for name in ("ribomorph-core.js", "ribomorph.js", "index.html"):
        data = (page / name).read_bytes()
        packed = len(gzip.compress(data, 9))
        if name != "index.html":
            total_raw += len(data)
            total_gzip += packed
        print("%-20s %9d bytes, gzipped %8d bytes" % (name, len(data), packed))
    print("%-20s %9d bytes, gzipped %8d bytes (%.1f kB; at most 400 kB)"
          % ("wasm + JS", total_raw, total_gzip, total_gzip / 1000))


def native_ms(program, path, output):
    times = []
    for _ in range(RUNS + 1):
        started = time.perf_counter()
        subprocess.run([program, "--if", "auto", "-i", str(path), "--of", str(output)], check=True,
                       stdout=subprocess.DEVNULL)
        times.append((time.perf_counter() - started) * 1000)
    return statistics.median(times[1:])


def page_ms(browser, path, output):
    browser.evaluate("document.getElementById('output-format').value = %s" % repr(str(output)))
    converter, whole = [], []
    for _ in range(RUNS + 1):
        took = browser.evaluate("(() => { const t = performance.now(); document.getElementById('convert').click();"
                                " return [performance.now() - t, Number(document.getElementById('timing')"
                                ".dataset.ms), document.getElementById('error').textContent]; })()")
        if took[2]:
            raise SystemExit("%s --of %d failed in the page: %s" % (path.name, output, took[2]))
        whole.append(took[0])
        converter.append(took[1])
    return statistics.median(converter[1:]), statistics.median(whole[1:])


def main():
    web = Path(sys.argv[1] if len(sys.argv) > 1 else "build-web").resolve()
    native = Path(sys.argv[2] if len(sys.argv) > 2 else "build-test").resolve()
    data = Path(sys.argv[3] if len(sys.argv) > 3 else here.parent.parent / "shared/data/rna/structures/long")
    page = web / "web" / "page"
    sizes(page)
    program = chromium.find_chromium()
    if program is None:
        raise SystemExit("chromium not found")
    files = sorted(data.glob("*.ct"))
    print("%-44s %12s %12s | %-8s %9s | %7s" % ("conversion in the page", "converter", "whole click", "beside",
                                                "", "ratio"))
    with chromium.Browser(program, (page / "index.html").as_uri()) as b:
        b.wait_for("document.body.dataset.state !== 'loading'", 60)
        for path in files:
            b.set_files("#input-file", [path])
            b.wait_for("document.getElementById('input-name').textContent.startsWith(%s)" % repr(path.name), 60)
            for output in OUTPUTS:
                converter, whole = page_ms(b, path, output)
                alone = native_ms(str(native / "ribomorph"), path, output)
                label = "%s (%d kB) --of %d" % (path.name, path.stat().st_size // 1000, output)
                print("%-44s %9.1f ms %9.1f ms | native %9.1f ms | %6.2fx" % (label, converter, whole, alone,
                                                                            converter / alone))


if __name__ == "__main__":
    main()
