#!/usr/bin/env python3
"""Accuracy and speed of `skarvel-repair recover` on the dev texts, beside the
trivial answers: every byte left as it is, and (Japanese) candidate 2 of the
repair tool taken wherever it offers one.

The dev texts have one sentence per line and CR LF line ends. Mail is more
often LF only, in paragraphs: the same sentences are also measured as
paragraphs of 1 to 6 lines with a blank line between them, LF only, with the
line breaks lost or made by the recovery counted.

    bench/recover_accuracy.py [path/to/skarvel-repair] [corpus folder] [encoding...]

Defaults: build/src/cli/skarvel-repair, ../shared/corpus beside the repo, and
every encoding. The Japanese texts come stripped; the others (multi/, one
sentence a line in UTF-8) are encoded line by line, joined with CR LF and
stripped of bit 7 here.
"""

import os
import random
import resource
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "src", "cli", "skarvel-repair")
CORPUS = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "..", "shared", "corpus")

ENCODINGS = [("euc-jp", "ja_dev_eucjp"), ("shift_jis", "ja_dev_sjis")]
# (encoding as the command line names it, Python's codec, dev text in multi/)
OTHERS = [("euc-kr", "euc_kr", "ko_dev"), ("gb2312", "gb2312", "zh_cn_dev"),
          ("big5", "big5", "zh_tw_dev"), ("koi8-r", "koi8_r", "ru_dev"),
          ("windows-1252", "cp1252", "latin_dev")]
ONLY = sys.argv[3:]


def texts():
    """(encoding, intact bytes, stripped bytes) for every dev text."""
    for enc, base in ENCODINGS:
        if ONLY and enc not in ONLY:
            continue
        truth = open(os.path.join(CORPUS, base + ".txt"), "rb").read()
        yield enc, truth, open(os.path.join(CORPUS, base + "_stripped.txt"), "rb").read()
    for enc, codec, base in OTHERS:
        if ONLY and enc not in ONLY:
            continue
        lines = open(os.path.join(CORPUS, "multi", base + ".txt"), encoding="utf-8").read().splitlines()
        truth = b"".join(line.encode(codec) + b"\r\n" for line in lines)
        yield enc, truth, bytes(b & 0x7F for b in truth)


def candidate2(enc, text):
    """The tool's candidate 2 at every offset where it has one, else the byte."""
    out = bytearray(text)
    n = len(text)
    p = 0
    while p < n:
        b0 = text[p]
        c = b""
        if p + 1 < n:
            b1 = text[p + 1]
            if enc == "euc-jp":
                if 0x21 <= (b0 & 0x7F) <= 0x7E:
                    c = bytes([b0 | 0x80, b1 | 0x80])
            elif 0x20 <= b0 <= 0x5F or 0xA0 <= b0 <= 0xDF:
                c = bytes([b0 | 0x80])
            elif 0x60 <= b0 <= 0x6F:
                c = bytes([b0 | 0x80]) + (bytes([b1 & 0x7F]) if (b1 & 0x7F) >= 0x20 else b"")
            elif 0x01 <= b0 <= 0x1F:
                c = bytes([b0 | 0x80, b1 | 0x80])
        if c:
            out[p:p + len(c)] = c
            p += len(c)
        else:
            p += 1
    return bytes(out)


def score(truth, got):
    """Bytes right, and lines of the intact text that came back exactly."""
    right = sum(1 for a, b in zip(truth, got) if a == b) if len(got) == len(truth) else 0
    lines = ok = start = 0
    while start < len(truth):
        end = truth.find(b"\n", start)
        end = len(truth) if end < 0 else end + 1
        lines += 1
        ok += truth[start:end] == got[start:end]
        start = end
    return 100.0 * right / len(truth), 100.0 * ok / lines, ok, lines


def paragraphs(crlf_text):
    """The lines of a CR LF text as LF-only paragraphs of 1 to 6 lines with a
    blank line between them; the same split every time."""
    lines = crlf_text.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    rng = random.Random(1)
    out, at = [], 0
    while at < len(lines):
        size = rng.randint(1, 6)
        out.append(b"\n".join(lines[at:at + size]) + b"\n")
        at += size
    return b"\n".join(out)


def strip(text):
    return bytes(b & 0x7F for b in text)


def line_breaks(truth, got):
    """Line breaks of the text that the result lost, and ones it made."""
    if len(got) != len(truth):
        return None, None
    lost = sum(1 for a, b in zip(truth, got) if a == 0x0A and b != 0x0A)
    made = sum(1 for a, b in zip(truth, got) if a != 0x0A and b == 0x0A)
    return lost, made


def run(args, data, command=None):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    out = subprocess.run(command or [BIN] + args, input=data, capture_output=True,
                         check=True).stdout
    wall = time.perf_counter() - t0
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return out, wall, cpu


def main():
    if not os.path.exists(BIN):
        sys.exit(f"no {BIN}: build skarvel-repair first")
    print(f"{'encoding':12} {'method':22} {'bytes right':>12} {'lines right':>18}")
    speed = []
    for enc, truth, stripped in texts():
        got, _, _ = run(["recover", "--encoding", enc], stripped)
        rows = [("left as it is", stripped), ("recover", got)]
        if enc in ("euc-jp", "shift_jis"):
            rows.insert(1, ("always candidate 2", candidate2(enc, stripped)))
        for name, result in rows:
            b, l, ok, lines = score(truth, result)
            print(f"{enc:12} {name:22} {b:11.3f}% {l:8.2f}% ({ok}/{lines})")
        intact, _, _ = run(["recover", "--encoding", enc], truth)
        print(f"{enc:12} {'intact text unchanged':22} {'yes' if intact == truth else 'NO'}")

        lf_truth = paragraphs(truth)
        lf_got, _, _ = run(["recover", "--encoding", enc], strip(lf_truth))
        b, l, ok, lines = score(lf_truth, lf_got)
        lost, made = line_breaks(lf_truth, lf_got)
        print(f"{enc:12} {'recover, LF paragraphs':22} {b:11.3f}% {l:8.2f}% ({ok}/{lines}); "
              f"line breaks lost {lost}, made {made}")

        # Throughput on eight copies of the text (about 1 MB), and the time
        # for one 64 KB message, start-up and model loading included.
        # gzip -6 on the same bytes, run in turn with it, is the yardstick:
        # the speed of a shared machine swings by up to half between runs,
        # and a ratio to a program timed alongside swings less.
        big = stripped * 8
        walls, cpus, gzips = [], [], []
        for _ in range(3):
            _, wall, cpu = run(["recover", "--encoding", enc], big)
            walls.append(wall)
            cpus.append(cpu)
            gzips.append(run([], big, ["gzip", "-6", "-c"])[2])
        message = stripped[:stripped.rfind(b"\n", 0, 65536) + 1]
        msg = [run(["recover", "--encoding", enc], message)[1] for _ in range(5)]
        speed.append((enc, len(big) / min(walls) / 1e6, len(big) / min(cpus) / 1e6,
                      min(gzips) / min(cpus), len(message), statistics.median(msg)))
    print()
    for enc, mbs, cpu_mbs, ratio, size, t in speed:
        print(f"{enc:12} {mbs:5.2f} MB/s wall, {cpu_mbs:5.2f} MB/s cpu ({ratio:.2f}x gzip -6's "
              f"speed); a {size // 1024} KB message in {t:.3f} s (median of 5, process start "
              f"included)")


if __name__ == "__main__":
    main()
