"""Independent item analysis of a results register, for the raven-stats tests.

Usage: python3 stats_check.py REGISTER KEY_FILE EDITION
Prints one JSON object: n, mean, sd, median, kr20, sem, and per item p, r, not_answered,
mean_time, median_time and the count of each option. Only the rows of EDITION are taken (all
rows when the register has no edition column). A task with neither an answer nor time was never
shown: it counts in none of its item's figures. The score figures and r take the examinations
not marked recovered.
"""
import csv
import io
import json
import sys

import numpy as np


def main():
    register, key_file, edition = sys.argv[1:4]
    key = np.array([int(v) for v in open(key_file, encoding="utf-8").read().split()])
    text = open(register, encoding="utf-8-sig", newline="").read()
    rows = list(csv.reader(io.StringIO(text), delimiter=";"))
    header, body = rows[0], [r for r in rows[1:] if r]
    col = {name: i for i, name in enumerate(header)}
    if "edition" in col:
        body = [r for r in body if r[col["edition"]] == edition]
    answers = np.array([[int(r[col[f"answer_{t}"]]) for t in range(1, 61)] for r in body])
    times = np.array([[float(r[col[f"time_{t}"]].replace(",", ".")) for t in range(1, 61)]
                      for r in body])
    complete = np.array([("status" not in col) or r[col["status"]] != "recovered" for r in body])
    shown = (answers != -1) | (times > 0)
    right_all = (answers == key).astype(float)
    right = right_all[complete]
    total = right.sum(axis=1)
    p = right.mean(axis=0)
    variance = total.var()  # population, as in KR-20
    kr20 = 60 / 59 * (1 - (p * (1 - p)).sum() / variance)
    sd = total.std(ddof=1)
    items = []
    for i in range(60):
        s = shown[:, i]
        cs = shown[complete, i]
        x = right[cs, i]
        rest = total[cs] - x
        r = None
        if x.std() > 0 and rest.std() > 0:
            r = float(np.corrcoef(x, rest)[0, 1])
        items.append({
            "p": float(right_all[s, i].mean()),
            "r": r,
            "not_answered": float((answers[s, i] == -1).mean()),
            "mean_time": float(times[s, i].mean()),
            "median_time": float(np.median(times[s, i])),
            "counts": [int((answers[s, i] == k).sum()) for k in range(1, 9)],
        })
    print(json.dumps({
        "n": len(body),
        "mean": float(total.mean()),
        "sd": float(sd),
        "median": float(np.median(total)),
        "kr20": float(kr20),
        "sem": float(sd * np.sqrt(1 - kr20)),
        "items": items,
    }))


main()
