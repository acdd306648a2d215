#!/usr/bin/env python3
"""Writes a table of examination journals (format 1) for replaying on both systems:
all answers right, none, across midnight, a test over 100 minutes, odd texts, an abandoned one.
usage: make_journals.py KEY_FILE OUT_FOLDER"""
import datetime
import pathlib
import sys

key = [int(x) for x in pathlib.Path(sys.argv[1]).read_text().split()]
out = pathlib.Path(sys.argv[2])
out.mkdir(parents=True, exist_ok=True)


def escape(text):
    return (text.replace("\\", "\\\\").replace("\t", "\\t").replace("\r", "\\r")
            .replace("\n", "\\n"))


class Journal:
    def __init__(self, start, code, name):
        self.t = start
        self.lines = ["HOKC-Raven journal 1",
                      "start\t%s\t%s\t%s\t%s" % (start.strftime("%Y-%m-%d"), self.stamp(),
                                                 escape(code), escape(name))]

    def stamp(self):
        return self.t.strftime("%H:%M:%S.") + "%03d" % (self.t.microsecond // 1000)

    def add(self, seconds, word, argument=None):
        self.t += datetime.timedelta(seconds=seconds)
        line = "%s\t%s" % (word, self.stamp())
        if argument is not None:
            line += "\t%d" % argument
        self.lines.append(line)

    def write(self, name):
        (out / (name + ".journal")).write_text("\n".join(self.lines) + "\n", encoding="utf-8")


def answered(j, choose, step=7.25, n20_after=None):
    elapsed = 0.0
    for task in range(1, 61):
        option = choose(task)
        if option:
            j.add(step, "answer", option)
            elapsed += step
        j.add(1.5 + task % 4 * 0.333, "next")
        elapsed += 1.5 + task % 4 * 0.333
        if n20_after is not None and elapsed >= n20_after:
            j.add(0.001, "n20")
            n20_after = None


j = Journal(datetime.datetime(2026, 3, 5, 9, 4, 58, 125000), "A-01", "Иванов И.И.")
j.add(95.5, "test")
answered(j, lambda t: key[t - 1])
j.add(2.0, "finish")
j.write("all-right")

j = Journal(datetime.datetime(2026, 12, 15, 14, 0, 0, 0), "B-02", "Петрова А.Б.")
j.add(61.0, "test")
for _ in range(60):
    j.add(0.75, "next")
j.add(3.0, "finish")
j.write("none")

j = Journal(datetime.datetime(2026, 12, 31, 23, 55, 30, 0), "C-03", "Night")
j.add(180.25, "test")
answered(j, lambda t: key[t - 1] if t % 3 else (key[t - 1] % 6) + 1, step=4.0)
j.add(1.0, "finish")
j.write("midnight")

j = Journal(datetime.datetime(2026, 6, 1, 8, 0, 0, 0), "D-04", "Long test")
j.add(300.0, "test")
answered(j, lambda t: key[t - 1] if t % 2 else 0, step=205.0, n20_after=1200.0)
j.add(0.5, "select", 13)
j.add(40.0, "answer", key[12])
j.add(0.5, "select", 0)
j.add(12.0, "finish")
j.write("long")

j = Journal(datetime.datetime(2026, 2, 28, 10, 10, 10, 10), "=1+1;\"x\"\\y\tz",
            "Ёлкина-Д'Артаньян Ä. 😀 \u202ertl")
j.add(33.333, "test")
j.add(5.0, "answer", 2)
j.add(1.0, "select", 60)
j.add(4.0, "answer", 7)
j.add(1.0, "next")
j.add(2.0, "answer", key[0])
j.add(1.0, "select", 30)
j.add(1.0, "select", 30)
j.add(3.0, "answer", 8)
j.add(1.0, "finish")
j.write("odd-texts")

j = Journal(datetime.datetime(2026, 12, 15, 11, 0, 0, 0), "E-05", "Abandoned")
j.add(45.0, "test")
for task in range(1, 13):
    j.add(9.0, "answer", key[task - 1])
    j.add(1.0, "next")
j.write("abandoned")
