#!/usr/bin/env python3
"""Recovery of stripped text shaped like mail, beside the bare sentences of
bench/recover_accuracy.py: the dev sentences of each encoding put into
messages with header fields, an attribution line, quoted lines ("> ",
">> "), indented lines, a rule, a signature ("-- ") and, in every other
message, a base64 attachment; the subject is an encoded word; LF line ends,
blank lines between paragraphs. Every byte is stripped of bit 7, and the
message is given to `recover` (told the encoding) and to `auto`.

Reported per encoding: messages that came back exactly, lines right, and
the lines right by their kind (plain, quoted, indented, layout: header
fields, attribution, rule, signature and the attachment). Then short
messages (a few short paragraphs under a server's header fields): how many
`auto` found damaged and undid exactly, and how many `recover` undid.

    bench/mail_accuracy.py [path/to/skarvel-repair] [corpus folder] [encoding...]
"""

import base64
import os
import random
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
BIN = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "src", "cli", "skarvel-repair")
CORPUS = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "..", "shared", "corpus")
ONLY = sys.argv[3:]

# (encoding as the command line names it, Python's codec, dev text)
SETS = [("euc-jp", "euc_jp", "ja_dev_utf8.txt"), ("shift_jis", "shift_jis", "ja_dev_utf8.txt"),
        ("euc-kr", "euc_kr", "multi/ko_dev.txt"), ("gb2312", "gb2312", "multi/zh_cn_dev.txt"),
        ("big5", "big5", "multi/zh_tw_dev.txt"), ("koi8-r", "koi8_r", "multi/ru_dev.txt"),
        ("windows-1252", "cp1252", "multi/latin_dev.txt")]
MESSAGES = 40
SHORT_MESSAGES = 60


def sentences(codec, name):
    out = []
    for line in open(os.path.join(CORPUS, name), encoding="utf-8").read().splitlines():
        try:
            out.append(line.encode(codec))
        except UnicodeEncodeError:
            pass
    return out


def message(rng, lines):
    """A message of (line, kind) pairs."""
    out = [(b"From: Taro Yamada <taro@example.org>", "layout"), (b"To: list@example.org", "layout"),
           (b"Subject: Re: =?ISO-2022-JP?B?GyRCMnE1RCROO3FOQRsoQg==?=", "layout"), (b"Date: Mon, 1 Mar 1999 10:30:00 +0900", "layout"),
           (b"", "blank")]
    take = rng.randint(6, 14)
    start = rng.randrange(0, len(lines) - take)
    para = lines[start:start + take]
    out += [(b"Hanako wrote:", "layout"), (b"> " + para[0], "quoted"), (b"> " + para[1], "quoted"),
            (b">", "layout"), (b">> " + para[2], "quoted"), (b"", "blank")]
    at = 3
    while at < len(para):
        size = rng.randint(1, 4)
        if rng.random() < 0.25:
            out += [(b"    " + line, "indented") for line in para[at:at + size]]
        else:
            out += [(line, "plain") for line in para[at:at + size]]
        out.append((b"", "blank"))
        at += size
    if rng.random() < 0.5:
        out += [(b"-" * 40, "layout"), (b"", "blank")]
    out += [(b"-- ", "layout"), (b"Taro Yamada <taro@example.org>", "layout")]
    if rng.random() < 0.5:
        data = base64.encodebytes(bytes(rng.randrange(256) for _ in range(rng.randint(100, 600))))
        out += [(b"", "blank"), (b"--XYZ", "layout"), (b"Content-Transfer-Encoding: base64", "layout"),
                (b"", "blank")]
        out += [(line, "layout") for line in data.rstrip(b"\n").split(b"\n")]
        out.append((b"--XYZ--", "layout"))
    return out


def chosen_sets():
    """(encoding, its sentences) of each set asked for, all when none was."""
    for enc, codec, name in SETS:
        if not ONLY or enc in ONLY:
            yield enc, sentences(codec, name)


def token(rng, alphabet, n):
    return "".join(rng.choice(alphabet) for _ in range(n)).encode()


def short_message(rng, lines):
    """A short message: one to three paragraphs of one or two short
    sentences each (a greeting, a question, thanks), none long enough to
    tell the damage alone; under header fields as a server leaves them, with
    ids and a signature of random letters and digits."""
    short = [line for line in lines if 8 <= len(line) <= 90]
    alnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    out = [b"Received: from mail.example.org (mail.example.org [192.0.2.7])",
           b"\tby mx.example.net with ESMTP id " + token(rng, alnum, 14) + b";",
           b"\tMon, 1 Mar 1999 10:30:00 +0800",
           b"DKIM-Signature: v=1; a=rsa-sha256; d=example.org; s=mail;",
           b"\tbh=" + token(rng, alnum + "+/", 43) + b"=;",
           b"\tb=" + token(rng, alnum + "+/", 64),
           b"Message-ID: <" + token(rng, alnum, 12) + b"@mail.example.org>",
           b"From: Lin <lin@example.org>", b"To: dev@example.org", b"Subject: question", b""]
    for _ in range(rng.randint(1, 3)):
        out += [rng.choice(short) for _ in range(rng.randint(1, 2))]
        out.append(b"")
    out += [b"-- ", b"Lin"]
    return b"\n".join(out) + b"\n"


def short_messages():
    """How often `auto` finds the damage of a short stripped message and
    undoes it exactly, and how often `recover`, told the encoding, does."""
    print(f"\nShort messages ({SHORT_MESSAGES} an encoding)")
    print(f"{'encoding':13} {'auto found':>10} {'auto exact':>10} {'recover exact':>13}")
    for enc, lines in chosen_sets():
        rng = random.Random(11)
        found = exact = recovered = 0
        for _ in range(SHORT_MESSAGES):
            truth = short_message(rng, lines)
            stripped = bytes(b & 0x7F for b in truth)
            got = subprocess.run([BIN, "auto"], input=stripped, capture_output=True, check=True).stdout
            found += got != stripped
            exact += got == truth
            got = subprocess.run([BIN, "recover", "--encoding", enc], input=stripped,
                                 capture_output=True, check=True).stdout
            recovered += got == truth
        n = SHORT_MESSAGES
        print(f"{enc:13} {found:5}/{n:<4} {exact:5}/{n:<4} {recovered:8}/{n:<4}")


def main():
    print(f"{'encoding':13} {'method':8} {'messages':>9} {'lines':>8}   by kind")
    for enc, lines in chosen_sets():
        for method in ("recover", "auto"):
            rng = random.Random(7)
            exact = 0
            right = {}
            for _ in range(MESSAGES):
                msg = message(rng, lines)
                truth = b"".join(line + b"\n" for line, _ in msg)
                args = [BIN, "recover", "--encoding", enc] if method == "recover" else [BIN, "auto"]
                got = subprocess.run(args, input=bytes(b & 0x7F for b in truth),
                                     capture_output=True, check=True).stdout
                exact += got == truth
                at = 0
                for line, kind in msg:
                    end = at + len(line) + 1
                    counts = right.setdefault(kind, [0, 0])
                    counts[0] += truth[at:end] == got[at:end]
                    counts[1] += 1
                    at = end
            total = [sum(c[0] for k, c in right.items() if k != "blank"),
                     sum(c[1] for k, c in right.items() if k != "blank")]
            kinds = "  ".join(f"{k} {100.0 * c[0] / c[1]:.1f}%" for k, c in sorted(right.items())
                              if k != "blank")
            print(f"{enc:13} {method:8} {exact:4}/{MESSAGES:<4} {100.0 * total[0] / total[1]:7.2f}%   {kinds}")


if __name__ == "__main__":
    main()
    short_messages()
