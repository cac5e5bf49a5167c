#!/usr/bin/env python3
"""Generates a deterministic large Minecraft root for the refresh benchmark: make_tree.py [--legacy-names] OUT

--legacy-names adds a version folder, a world, a mod and a resource pack whose names are in Latin-1 or
GBK bytes (not UTF-8), as archives unpacked on other systems leave them. A refresh skips each with an
issue and stores everything else."""
import gzip
import io
import json
import os
import random
import struct
import sys
import zipfile
import zlib

rng = random.Random(20240601)


def png(width, height):
    raw = b"".join(b"\x00" + bytes(rng.randrange(256) for _ in range(width * 3)) for _ in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


ICON = png(32, 32)


def nbt_level(name, last_played, version):
    def tag_name(tag, n):
        b = n.encode()
        return bytes([tag]) + struct.pack(">H", len(b)) + b
    def string(n, v):
        b = v.encode()
        return tag_name(8, n) + struct.pack(">H", len(b)) + b
    body = (tag_name(10, "") + tag_name(10, "Data") + string("LevelName", name)
            + tag_name(4, "LastPlayed") + struct.pack(">q", last_played)
            + tag_name(10, "Version") + string("Name", version) + b"\x00" + b"\x00" + b"\x00")
    return gzip.compress(body, mtime=0)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def filler(size):
    return bytes(rng.randrange(256) for _ in range(min(size, 64))) * (size // 64 + 1)


def mod_jar(i):
    buf = io.BytesIO()
    style = i % 4
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        mod_id = f"mod{i}"
        icon = i % 5 == 0
        if style == 0:
            desc = {"schemaVersion": 1, "id": mod_id, "version": f"1.{i % 7}.0", "name": f"Mod {i}",
                    "description": "A generated Fabric mod", "authors": ["Gen"]}
            if icon:
                desc["icon"] = f"assets/{mod_id}/icon.png"
            z.writestr("fabric.mod.json", json.dumps(desc))
        elif style in (1, 2):
            name = "META-INF/mods.toml" if style == 1 else "META-INF/neoforge.mods.toml"
            z.writestr(name, f'modLoader="javafml"\nloaderVersion="[47,)"\nlicense="MIT"\n'
                             f'[[mods]]\nmodId="{mod_id}"\nversion="2.{i % 9}"\ndisplayName="Mod {i}"\n'
                             + (f'logoFile="icon.png"\n' if icon else "") + 'description="""Generated"""\n')
            if icon:
                z.writestr("icon.png", ICON)
        else:
            z.writestr("mcmod.info", json.dumps([{"modid": mod_id, "name": f"Mod {i}", "version": "0.1",
                                                   "description": "Old style", "authorList": ["Gen"]}]))
        if icon and style == 0:
            z.writestr(f"assets/{mod_id}/icon.png", ICON)
        for k in range(3):
            z.writestr(f"com/gen/{mod_id}/C{k}.class", filler(rng.randrange(200, 2000)))
    return buf.getvalue()


def pack_zip(i, shader=False):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        if shader:
            z.writestr("shaders/composite.fsh", filler(500))
        else:
            z.writestr("pack.mcmeta", json.dumps({"pack": {"pack_format": 15, "description": f"Pack {i}"}}))
            if i % 3 == 0:
                z.writestr("pack.png", ICON)
            z.writestr("assets/minecraft/textures/a.png", ICON)
    return buf.getvalue()


def legacy(raw):
    """A name made of raw bytes; str paths carry them as surrogate escapes."""
    return os.fsdecode(raw)


def add_legacy_names(root):
    vid = legacy(b"1.20-Gro\xdf")                       # Latin-1
    d = os.path.join(root, "versions", vid)
    write(os.path.join(d, vid + ".json"), json.dumps({"id": "1.20-legacy", "type": "release"}))
    write(os.path.join(root, "saves", legacy(b"Welt \xe4\xf6\xfc"), "level.dat"),
          nbt_level("Legacy", 1700000000000, "1.20.1"))     # Latin-1
    write(os.path.join(root, "mods", legacy(b"\xd6\xd0\xce\xc4.jar")), mod_jar(99999))  # GBK
    write(os.path.join(root, "resourcepacks", legacy(b"\xb2\xe2\xca\xd4.zip")), pack_zip(99999))  # GBK
    return 4


def main(out, legacy_names=False):
    root = os.path.abspath(out)
    files = 0
    write(os.path.join(root, "launcher_profiles.json"), json.dumps({"profiles": {}}))
    write(os.path.join(root, "options.txt"), "lang:en_us\n")
    for v in range(100):
        vid = f"1.{v // 10}.{v % 10}-gen{v}"
        d = os.path.join(root, "versions", vid)
        loader = ["", "fabric", "forge", "neoforge"][v % 4]
        write(os.path.join(d, vid + ".json"), json.dumps({"id": vid, "type": "release", "mainClass": "net.minecraft.client.main.Main",
                                                           "inheritsFrom": "1.20.1" if loader else None}))
        write(os.path.join(d, vid + ".jar"), filler(4000))
        files += 2
        if v % 5 == 0:  # isolated instance with its own content
            for m in range(5):
                write(os.path.join(d, "mods", f"iso-{v}-{m}.jar"), mod_jar(10000 + v * 10 + m))
            write(os.path.join(d, "saves", f"IsoWorld{v}", "level.dat"), nbt_level(f"Iso {v}", 1700000000000 + v, vid))
            write(os.path.join(d, "config", "a.cfg"), "x=1\n")
            files += 7
    for m in range(2000):
        write(os.path.join(root, "mods", f"mod-{m:04d}.jar"), mod_jar(m))
        files += 1
    for w in range(500):
        d = os.path.join(root, "saves", f"World {w:03d}")
        write(os.path.join(d, "level.dat"), nbt_level(f"World {w}", 1700000000000 + w * 1000, "1.20.1"))
        if w % 4 == 0:
            write(os.path.join(d, "icon.png"), ICON)
        for r in range(150):
            write(os.path.join(d, "region", f"r.{r % 15}.{r // 15}.mca"), filler(rng.randrange(64, 1024)))
        for p in range(40):
            write(os.path.join(d, "playerdata", f"{w:03d}-{p:02d}.dat"), filler(128))
        files += 191
    for p in range(300):
        kind = ["resourcepacks", "shaderpacks"][p % 2]
        if p % 3 == 0:
            d = os.path.join(root, kind, f"FolderPack{p}")
            if kind == "resourcepacks":
                write(os.path.join(d, "pack.mcmeta"), json.dumps({"pack": {"pack_format": 15, "description": f"Folder {p}"}}))
                write(os.path.join(d, "pack.png"), ICON)
            for t in range(10):
                write(os.path.join(d, "assets" if kind == "resourcepacks" else "shaders", f"f{t}.bin"), filler(300))
            files += 12
        else:
            write(os.path.join(root, kind, f"Pack{p}.zip"), pack_zip(p, kind == "shaderpacks"))
            files += 1
    n = 0
    while files < 100000:
        write(os.path.join(root, "logs", f"d{n // 500:03d}", f"log{n:06d}.log.gz"), filler(100))
        files += 1
        n += 1
    skipped = add_legacy_names(root) if legacy_names else 0
    print(f"files={files} legacy_names={skipped}")


if __name__ == "__main__":
    args = sys.argv[1:]
    legacy_names = "--legacy-names" in args
    args = [a for a in args if a != "--legacy-names"]
    if len(args) != 1:
        sys.exit("usage: make_tree.py [--legacy-names] OUT")
    main(args[0], legacy_names)
