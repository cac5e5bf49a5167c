#!/usr/bin/env python3
"""Writes a Minecraft-like folder of about 100,000 files for the storage and duplicate benchmarks.

Usage: make_space_tree.py TARGET [--instances N] [--large]

Each instance holds mods and resource packs drawn from shared pools (so that many are
byte-identical across instances), worlds with region files and data packs, config, logs and an
object store of many small files. The same seed always gives the same tree.

With --large the instances hold only mods and resource packs of 1 to 16 MiB, again drawn from
shared pools: the case where hashing, not the per-file checks, decides the duplicate finder's time.
"""
import argparse
import os
import random


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def instance_dir(target, i):
    return os.path.join(target, "instances", f"inst{i:02d}", ".minecraft")


def mods_and_packs(inst, rng, mod_pool, mods, pack_pool, packs):
    """Writes `mods` mods and `packs` resource packs drawn from the pools; returns the file count."""
    for m in rng.sample(range(len(mod_pool)), mods):
        write(os.path.join(inst, "mods", f"mod{m:03d}.jar"), mod_pool[m])
    for p in rng.sample(range(len(pack_pool)), packs):
        write(os.path.join(inst, "resourcepacks", f"pack{p:02d}.zip"), pack_pool[p])
    return mods + packs


def large_files(target, instances, rng):
    mib = 1024 * 1024
    mod_pool = [rng.randbytes(rng.randint(1 * mib, 6 * mib)) for _ in range(16)]
    pack_pool = [rng.randbytes(rng.randint(4 * mib, 16 * mib)) for _ in range(4)]
    files = 0
    for i in range(instances):
        files += mods_and_packs(instance_dir(target, i), rng, mod_pool, 8, pack_pool, 2)
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("target")
    parser.add_argument("--instances", type=int, default=20)
    parser.add_argument("--large", action="store_true")
    args = parser.parse_args()
    rng = random.Random(20240611)
    if args.large:
        print(f"files={large_files(args.target, args.instances, rng)}")
        return

    mod_pool = [rng.randbytes(rng.randint(20_000, 200_000)) for _ in range(300)]
    pack_pool = [rng.randbytes(rng.randint(50_000, 600_000)) for _ in range(30)]
    small = rng.randbytes(64_000)

    files = 0
    for i in range(args.instances):
        inst = instance_dir(args.target, i)
        files += mods_and_packs(inst, rng, mod_pool, 100, pack_pool, 10)
        for w in range(5):
            world = os.path.join(inst, "saves", f"World{w}")
            write(os.path.join(world, "level.dat"), small[: rng.randint(500, 3000)])
            for r in range(60):
                write(os.path.join(world, "region", f"r.{r % 8}.{r // 8}.mca"), small[: rng.randint(4_000, 32_000)])
            for pl in range(20):
                write(os.path.join(world, "playerdata", f"p{pl}.dat"), small[: rng.randint(200, 2000)])
            for d in range(2):
                write(os.path.join(world, "datapacks", f"dp{d}.zip"), pack_pool[(w + d) % len(pack_pool)][:40_000])
            files += 1 + 60 + 20 + 2
        for c in range(300):
            write(os.path.join(inst, "config", f"mod{c % 40}", f"c{c}.toml"), small[: rng.randint(100, 3000)])
        for lg in range(100):
            write(os.path.join(inst, "logs", f"{lg}.log.gz"), small[: rng.randint(1000, 8000)])
        files += 400
        remaining = 5000 - 100 - 10 - 5 * 83 - 400
        for o in range(remaining):
            h = f"{rng.getrandbits(64):016x}"
            write(os.path.join(inst, "assets", "objects", h[:2], h), small[: rng.randint(200, 4000)])
        files += remaining
    print(f"files={files}")


if __name__ == "__main__":
    main()
