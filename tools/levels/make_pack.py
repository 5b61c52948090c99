#!/usr/bin/env python3
"""Builds the shipped levels 16 ... 100 from tools/levels/pack.tsv with `quarryleap-levels generate`.

Each line of pack.tsv is one level: its number, the generate options and the seed that was picked.
`make_pack.py TOOL LEVELS_DIR` writes every listed level into LEVELS_DIR (levels not listed are kept
as they are). `make_pack.py TOOL LEVELS_DIR --pick N ...` searches seeds for the listed levels again:
it tries seeds until `rate` (default tries and seed) puts the random-play win rate, timer on, inside
the level's wanted range, and writes the seed it picked back into pack.tsv.
"""
import fcntl
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
RECIPE = os.path.join(HERE, "pack.tsv")


def read_recipe():
    rows = []
    with open(RECIPE) as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            number, low, high, options, seed = line.split("\t")
            rows.append({"number": int(number), "low": float(low), "high": float(high),
                         "options": options.split(), "seed": int(seed)})
    return rows


def write_recipe(rows):
    with open(RECIPE) as f:
        header = [line for line in f if line.startswith("#")]
    with open(RECIPE, "w") as f:
        f.writelines(header)
        for r in rows:
            f.write("%d\t%g\t%g\t%s\t%d\n" % (r["number"], r["low"], r["high"], " ".join(r["options"]), r["seed"]))


def generate(tool, row, seed, out):
    args = [tool, "generate", *row["options"], "--number", str(row["number"]), "--seed", str(seed), "--out", out]
    return subprocess.run(args, capture_output=True, text=True).returncode == 0


def rate(tool, path):
    done = subprocess.run([tool, "rate", "--json", path], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return json.loads(done.stdout)["levels"][0]


def main():
    tool, levels = sys.argv[1], sys.argv[2]
    rows = read_recipe()
    pick = set()
    if "--pick" in sys.argv:
        pick = {int(n) for n in sys.argv[sys.argv.index("--pick") + 1:]}
    failed = False
    for row in rows:
        out = os.path.join(levels, "level_%d.json" % row["number"])
        if pick and row["number"] not in pick:
            continue
        if row["number"] in pick:
            centre = (row["low"] + row["high"]) / 2
            best = None
            for seed in range(1, 400):
                tmp = out + ".try"
                if not generate(tool, row, seed, tmp):
                    continue
                r = rate(tool, tmp)
                os.remove(tmp)
                if r is None or r["states"] > 20000:
                    continue
                share = r["randomRateTimer"]
                if row["low"] <= share <= row["high"]:
                    if best is None or abs(share - centre) < abs(best[1] - centre):
                        best = (seed, share)
                    if abs(share - centre) <= (row["high"] - row["low"]) / 6:
                        break
            if best is None:
                print("level %d: no seed in range %g ... %g" % (row["number"], row["low"], row["high"]), flush=True)
                continue
            row["seed"] = best[0]
            print("level %d: seed %d, random %.1f%%" % (row["number"], best[0], 100 * best[1]), flush=True)
        if not generate(tool, row, row["seed"], out):
            print("level %d: generate failed" % row["number"], flush=True)
            failed = True
    if pick:
        # Several searches may run at once on parts of the pack: each writes only its own seeds.
        with open(RECIPE + ".lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            picked = {r["number"]: r["seed"] for r in rows if r["number"] in pick}
            fresh = read_recipe()
            for r in fresh:
                r["seed"] = picked.get(r["number"], r["seed"])
            write_recipe(fresh)
        os.remove(RECIPE + ".lock")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
