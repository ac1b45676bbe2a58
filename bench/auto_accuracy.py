#!/usr/bin/env python3
"""Accuracy of `skarvel-repair auto` on damaged messages, beside what one
single command does when told the kind of damage, and what nkf does when told
it (compared as text, since nkf converts). Then the mojibake cases of a peer
fixer's test suite. Last, the speed on the dev messages beside nkf's.

    bench/auto_accuracy.py [--bin path/to/skarvel-repair] [--corpus folder] [--show-failures]

Defaults: build/src/cli/skarvel-repair and the shared corpus folder. The data
is read where it lies; nothing of it is kept.
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The command of skarvel-repair that undoes each kind on its own.
SINGLE = {
    "qp": ["hex-to-char"],
    "jis-esc-lost": ["jis"],
    "euc-stripped": ["recover", "--encoding", "euc-jp"],
    "sjis-stripped": ["recover", "--encoding", "shift_jis"],
    "euc-stripped-part": ["recover", "--encoding", "euc-jp"],
    "rot13": ["rot13"],
    "rot13-jis": ["rot13"],
    "moji-utf8-cp1252": ["unmojibake", "--from", "utf-8", "--as", "windows-1252"],
    "moji-utf8-latin1": ["unmojibake", "--from", "utf-8", "--as", "iso-8859-1"],
    "moji-utf8-cp1252x2": ["unmojibake", "--from", "utf-8", "--as", "windows-1252", "--times", "2"],
    "moji-sjis-cp1252": ["unmojibake", "--from", "shift_jis", "--as", "windows-1252"],
    "moji-euc-latin1": ["unmojibake", "--from", "euc-jp", "--as", "iso-8859-1"],
    "clean": None,  # told there is no damage, one leaves it alone
}

# nkf told the kind, where it has an option for it.
NKF = {
    "qp": ["-mQ"],
    "jis-esc-lost": ["-B", "-j"],
    "rot13": ["-r"],
    "rot13-jis": ["-r"],
    "clean": [],
}


def run(cmd, data):
    p = subprocess.run(cmd, input=data, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return p.stdout, p.stderr


def as_text(data, encodings):
    for e in encodings:
        try:
            return data.decode(e)
        except (UnicodeDecodeError, LookupError):
            pass
    return None


def dev_set(args):
    folder = os.path.join(args.corpus, "damage", "dev")
    rows = [l.split("\t") for l in open(os.path.join(folder, "index.tsv"), encoding="utf-8").read().splitlines() if l]
    nkf = shutil.which("nkf")
    stats = {}
    for num, kind, enc, _what in rows:
        base = os.path.join(folder, f"{num}-{kind}")
        damaged = open(base + ".damaged", "rb").read()
        orig = open(base + ".orig", "rb").read()
        s = stats.setdefault(kind, {"n": 0, "auto": 0, "single": 0, "nkf": 0, "nkf_told": kind in NKF})
        s["n"] += 1
        out, err = run([args.bin, "auto", "--explain"], damaged)
        if out == orig:
            s["auto"] += 1
        elif args.show_failures:
            print(f"  auto missed {num}-{kind}: {err.decode(errors='replace').strip()}", file=sys.stderr)
        single = SINGLE[kind]
        if single is None:
            s["single"] += 1
        elif run([args.bin] + single, damaged)[0] == orig:
            s["single"] += 1
        if nkf and kind in NKF:
            got = run([nkf] + NKF[kind], damaged)[0]
            want = as_text(orig, [enc])
            # nkf converts as it likes: any reading of its output that gives the text counts.
            readings = [as_text(got, [e]) for e in [enc, "utf-8", "iso-2022-jp", "euc-jp", "shift_jis"]]
            if want is not None and want in readings:
                s["nkf"] += 1
    print("Damaged messages restored exactly (nkf: the same text)")
    print(f"{'kind':20} {'n':>4} {'auto':>8} {'single cmd':>11} {'nkf':>8}")
    total = {"n": 0, "auto": 0}
    for kind, s in stats.items():
        total["n"] += s["n"]
        total["auto"] += s["auto"]
        nkf_cell = f"{s['nkf']:>4}/{s['n']:<3}" if nkf and s["nkf_told"] else "     n/a"
        print(f"{kind:20} {s['n']:>4} {s['auto']:>4}/{s['n']:<3} {s['single']:>7}/{s['n']:<3} {nkf_cell}")
    print(f"{'all':20} {total['n']:>4} {total['auto']:>4}/{total['n']:<3}  "
          f"({100.0 * total['auto'] / total['n']:.1f}% exact)")


def peers(args):
    folder = os.path.join(args.corpus, "peers", "ftfy")
    print("\nPeer mojibake suite: cases restored to their fixed-encoding text")
    for name in ["in-the-wild", "synthetic", "language-names", "negative"]:
        cases = json.load(open(os.path.join(folder, name + ".json"), encoding="utf-8"))
        if name != "negative":
            cases = [c for c in cases if c.get("expect") == "pass"]
        good = 0
        for c in cases:
            want = c.get("fixed-encoding", c["fixed"])
            out, err = run([args.bin, "auto", "--explain"], c["original"].encode("utf-8"))
            got = as_text(out, ["utf-8", "shift_jis", "euc-jp"])
            if got == want:
                good += 1
            elif args.show_failures:
                print(f"  {name} missed {c.get('label')!r}: {c['original'][:60]!r} -> {got and got[:60]!r}"
                      f" [{err.decode(errors='replace').strip()}]", file=sys.stderr)
        print(f"{name:20} {good:>4}/{len(cases):<4} ({100.0 * good / len(cases):.1f}%)")


def best_cpu(cmd, path, runs=3):
    """Fewest CPU seconds of `runs` runs of cmd on the file at path."""
    import resource
    best = None
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        with open(path, "rb") as f:
            subprocess.run(cmd, stdin=f, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        best = cpu if best is None else min(best, cpu)
    return max(best, 1e-3)


def speed(args):
    """Throughput on the dev messages, clean ones and damaged ones each
    concatenated to a few MB, beside nkf converting the same file to UTF-8
    in the same run; and the time for a 64 KB message of each kind, process
    start included."""
    import statistics
    import tempfile
    folder = os.path.join(args.corpus, "damage", "dev")
    rows = [l.split("\t") for l in open(os.path.join(folder, "index.tsv"), encoding="utf-8").read().splitlines() if l]
    by_kind = {}
    for num, kind, _enc, _what in rows:
        by_kind.setdefault(kind, []).append(open(os.path.join(folder, f"{num}-{kind}.damaged"), "rb").read())
    clean = b"\n".join(by_kind["clean"]) + b"\n"
    damaged = b"\n".join(m for k, ms in by_kind.items() if k != "clean" for m in ms) + b"\n"
    nkf = shutil.which("nkf")
    print("\nSpeed (CPU, best of 3; nkf -w on the same file in the same run)")
    with tempfile.TemporaryDirectory() as tmp:
        for name, text, copies in [("clean", clean, 160), ("damaged", damaged, 9)]:
            path = os.path.join(tmp, name)
            with open(path, "wb") as f:
                f.write(text * copies)
            size = len(text) * copies / 1e6
            mbs = size / best_cpu([args.bin, "auto"], path)
            line = f"{name:8} {size:5.1f} MB: auto {mbs:7.1f} MB/s"
            if nkf:
                peer = size / best_cpu([nkf, "-w"], path)
                line += f", nkf -w {peer:7.1f} MB/s (auto at {mbs / peer:.2f}x)"
            print(line)
        for kind, ms in by_kind.items():
            msg = b"\n".join(ms) + b"\n"
            while len(msg) < 65536:
                msg += msg
            msg = msg[:msg.rfind(b"\n", 0, 65536) + 1]
            path = os.path.join(tmp, "message")
            with open(path, "wb") as f:
                f.write(msg)
            times = []
            for _ in range(5):
                t = time.perf_counter()
                subprocess.run([args.bin, "auto", path], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                times.append(time.perf_counter() - t)
            print(f"  a {len(msg) // 1024} KB message of {kind:20} {statistics.median(times) * 1000:5.0f} ms "
                  f"(median of 5, process start included)")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "src", "cli", "skarvel-repair"))
    default_corpus = os.path.join(ROOT, "..", "shared", "corpus")
    if not os.path.isdir(default_corpus):
        default_corpus = "/work/shared/corpus"
    ap.add_argument("--corpus", default=default_corpus)
    ap.add_argument("--show-failures", action="store_true")
    args = ap.parse_args()
    t = time.time()
    dev_set(args)
    peers(args)
    speed(args)
    print(f"\n({time.time() - t:.1f} s)")


if __name__ == "__main__":
    main()
