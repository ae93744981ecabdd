"""What a GPU would do with quorvel's kernels, read from the compiler.

Compiles every device source of the library once per targeted architecture
with ptxas's verbose output (the compile commands of a CUDA build, with the
architecture replaced), and writes a table per architecture: kernel,
registers, stack frame, spill stores and loads, static shared memory, the
block size the library launches it with, and the theoretical occupancy at
that block size.

    cuda_resources.py --compile-commands build/cuda/compile_commands.json --out docs/cuda-resources.md [--check]

With --check it exits with 1 when a hot kernel breaks a rule: no spill
stores or loads; no stack frame unless STACK_FRAMES names its reason; a
theoretical occupancy of at least 50% at the launch block size, or of at
least 25% where OCCUPANCY names the reason.
"""

import argparse
import concurrent.futures
import json
import math
import os
import re
import shlex
import subprocess
import sys
from dataclasses import dataclass

ARCHITECTURES = [75, 80, 86, 89, 90]

# Per compute capability: registers per SM, most resident warps and blocks
# per SM, shared memory per SM and the shared memory the runtime reserves per
# block (bytes). From the CUDA C++ Programming Guide, "Technical
# Specifications per Compute Capability" and "Compute Capability 7.x/8.x/9.0"
# (shared memory capacity per SM). Registers are allocated to warps in units
# of 256 and warps to an SM in groups of 4, as the CUDA Occupancy Calculator
# models them.
LIMITS = {
    75: dict(registers=65536, warps=32, blocks=16, shared=64 * 1024, reserved=0),
    80: dict(registers=65536, warps=64, blocks=32, shared=164 * 1024, reserved=1024),
    86: dict(registers=65536, warps=48, blocks=16, shared=100 * 1024, reserved=1024),
    89: dict(registers=65536, warps=48, blocks=24, shared=100 * 1024, reserved=1024),
    90: dict(registers=65536, warps=64, blocks=32, shared=228 * 1024, reserved=1024),
}
REGISTER_UNIT = 256
WARP_GRANULARITY = 4

# The block size the library launches each kernel with: the detection
# kernels take the caller's, 128 by default (the demo's, quorvel-bench's and
# the Python module's); the others their own.
BLOCK_SIZES = {
    "kInitializeHierarchialGridsGlobal": 512,
    "kSpatialCodes": 256,
    "kRankTetrahedra": 256,
    "kComputeBBoxAndMinMaxAxis": 512,
    "kComputeBBoxAndAxisReduce": 512,
    "kComputeBB": 512,
    "kComputeBBFast": 512,
    "kComputeAxis": 512,
    "kComputeHistogram": 512,
    "kComputeHistogramFast": 512,
}
DEFAULT_BLOCK_SIZE = 128

# The hot kernels: the grid's population, pair search and both narrow
# phases, and the brute force's kernels, as instantiated for the SAT (the
# default test, compiled into them). Their instances for a test called
# through its OverlapTestFn (GJK, SAT-MTV, SAT on faces) are listed but not
# held to the rules: the pointer's ABI passes the vertices through memory
# and reserves the callee's registers.
HOT = {"kStoreTetrahedra", "kPopulateGrid", "kFindAllPairsGPUHierarchialGlobal", "checkPairCollisions",
       "checkPairSelfCollisions", "kCheckCollisionNoPairs", "kCheckCollision", "kCheckCollisionNoLoop",
       "kCheckSelfCollision", "kCheckSelfCollisionNoLoop"}
CALLED_TEST = "CalledOverlapTest"

MIN_OCCUPANCY = 0.5
MIN_OCCUPANCY_WITH_REASON = 0.25

# Hot kernels allowed a stack frame, and why.
STACK_FRAMES = {
    "kFindAllPairsGPUHierarchialGlobal":
        "PairBatch's 16 pairs (128 bytes): each thread gathers its candidate pairs and claims places in the "
        "pair list for all of them with one atomic add, a sixteenth of the atomics on the search's most "
        "contended counter. The batch is written once and read once per pair, in the L1 cache.",
}

# Hot kernels allowed an occupancy between 25% and 50%, and why.
OCCUPANCY = {
    "kCheckCollisionNoPairs":
        "the walk and the SAT in one thread (grid mode 5): the walk's state (level frame, cell range, "
        "probe sequence, chain position and the walker's box) stays live while the inlined SAT uses about "
        "55 registers. Held to 80 registers it spills about 250 bytes per thread. Mode 2 is the same work "
        "split in two kernels: the pair search and checkPairCollisions.",
    "kFindAllPairsGPUHierarchialGlobal":
        "the walk over levels and cells needs about 80 registers; held to 64 (two blocks of 512) it spills "
        "12 to 28 bytes for three of the five hashes.",
    "kCheckCollision":
        "the loop over B keeps the thread's own tetrahedron (vertices and box, 18 floats) live beside the "
        "SAT; held to 64 registers it spills 20 bytes.",
    "kCheckSelfCollision":
        "as kCheckCollision: the thread's own tetrahedron stays live through the loop; held to 64 registers "
        "it spills 24 bytes.",
}


@dataclass
class Kernel:
    name: str
    registers: int = 0
    stack: int = 0
    spill_stores: int = 0
    spill_loads: int = 0
    shared: int = 0

    @property
    def base(self):
        return self.name.split("<")[0].split("(")[0].split("::")[-1]


def demangle(names):
    if not names:
        return {}
    run = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True, text=True, check=True)
    return dict(zip(names, run.stdout.splitlines()))


def short_name(demangled):
    """vorx::cuda::kPopulateGrid<vorx::cuda::FnvProbing>(...) -> kPopulateGrid<FnvProbing>"""
    name = demangled.split("(")[0]
    name = re.sub(r"\bvoid ", "", name)
    return re.sub(r"(?:[A-Za-z_]\w*::)+", "", name)


def is_ours(demangled):
    return re.sub(r"^void ", "", demangled).startswith("vorx::")


def compile_for(entry, arch):
    """ptxas's report of one compile command, for one architecture."""
    words = shlex.split(entry["command"])
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
            continue
        if word == "-o":
            skip = True
            continue
        if word.startswith("--generate-code") or word.startswith("-gencode") or word.startswith("-arch"):
            continue
        kept.append(word)
    kept += [f"-arch=sm_{arch}", "-Xptxas=-v", "-o", "/dev/null"]
    run = subprocess.run(kept, cwd=entry["directory"], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"compiling {entry['file']} for sm_{arch} failed:\n{run.stderr}")
    return run.stderr


def parse(report):
    kernels = {}
    current = None
    properties_of = None
    for line in report.splitlines():
        entry = re.search(r"Compiling entry function '([^']+)'", line)
        if entry:
            current = kernels.setdefault(entry.group(1), Kernel(entry.group(1)))
            continue
        if re.search(r"Compiling function '", line):
            current = None
            continue
        props = re.search(r"Function properties for (\S+)", line)
        if props:
            properties_of = kernels.get(props.group(1))
            continue
        frame = re.search(r"(\d+) bytes stack frame, (\d+) bytes spill stores, (\d+) bytes spill loads", line)
        if frame and properties_of is not None:
            properties_of.stack, properties_of.spill_stores, properties_of.spill_loads = map(int, frame.groups())
            properties_of = None
            continue
        used = re.search(r"Used (\d+) registers", line)
        if used and current is not None:
            current.registers = int(used.group(1))
            shared = re.search(r"(\d+) bytes smem", line)
            current.shared = int(shared.group(1)) if shared else 0
            current = None
    return kernels


def occupancy(kernel, arch, block):
    """Resident warps per SM over the most an SM holds, at blocks of `block` threads."""
    limit = LIMITS[arch]
    warps_per_block = math.ceil(block / 32)
    by_blocks = limit["blocks"]
    by_warps = limit["warps"] // warps_per_block
    registers_per_warp = math.ceil(max(kernel.registers, 1) * 32 / REGISTER_UNIT) * REGISTER_UNIT
    warps_by_registers = (limit["registers"] // registers_per_warp) // WARP_GRANULARITY * WARP_GRANULARITY
    by_registers = warps_by_registers // warps_per_block
    by_shared = limit["shared"] // (kernel.shared + limit["reserved"]) if kernel.shared else by_blocks
    blocks = min(by_blocks, by_warps, by_registers, by_shared)
    return blocks * warps_per_block / limit["warps"]


def rules_broken(kernel, base, share):
    """The rules a hot kernel breaks, as text."""
    broken = []
    if kernel.spill_stores or kernel.spill_loads:
        broken.append(f"spills {kernel.spill_stores} bytes stored, {kernel.spill_loads} loaded")
    if kernel.stack and base not in STACK_FRAMES:
        broken.append(f"a {kernel.stack}-byte stack frame without a reason")
    least = MIN_OCCUPANCY_WITH_REASON if base in OCCUPANCY else MIN_OCCUPANCY
    if share < least:
        broken.append(f"occupancy {share:.1%} below {least:.0%}")
    return broken


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--compile-commands", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--check", action="store_true", help="exit with 1 when a hot kernel breaks a rule")
    args = parser.parse_args()
    with open(args.compile_commands) as file:
        entries = [e for e in json.load(file) if e["file"].endswith(".cu") and "/src/vorx_tetrahedron/" in e["file"]]
    if not entries:
        sys.exit("no device sources of the library in " + args.compile_commands)

    lines = ["# What a GPU would do with quorvel's kernels", "",
             "Generated by `scripts/cuda-resources.sh` (run by CI's CUDA step) from ptxas's verbose output, "
             "one table per architecture the build targets. Occupancy is theoretical: resident warps per SM over "
             "the most an SM holds, at the block size the library launches the kernel with (the detection "
             "kernels take the caller's, 128 by default), from each architecture's registers, warps, blocks and "
             "shared memory per SM (CUDA C++ Programming Guide, technical specifications per compute capability), "
             "registers allocated per warp in units of 256 and warps in groups of 4 (the CUDA Occupancy "
             "Calculator's model). Hot kernels are marked *.", "",
             "Rules for the hot kernels, checked on every architecture (the CUDA build fails on a break): no spill "
             "stores or loads; no stack frame unless named below with its reason; a theoretical occupancy of at "
             f"least {MIN_OCCUPANCY:.0%} at the launch block size, or of at least {MIN_OCCUPANCY_WITH_REASON:.0%} "
             "with the reason given below. Instances for a test called through its function pointer "
             f"(`{CALLED_TEST}`: GJK, SAT-MTV, SAT on faces) are listed without the mark: the call's ABI passes "
             "the vertex pointers through local memory and reserves the callee's registers, which no bound on "
             "the caller changes.", "", "### Stack frames kept", ""]
    lines += [f"- `{name}`: {reason}" for name, reason in STACK_FRAMES.items()]
    lines += ["", "### Occupancy below 50%", ""]
    lines += [f"- `{name}`: {reason}" for name, reason in OCCUPANCY.items()]
    lines.append("")
    broken = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 1) as pool:
        reports = {(arch, index): pool.submit(compile_for, entry, arch)
                   for arch in ARCHITECTURES for index, entry in enumerate(entries)}
    for arch in ARCHITECTURES:
        kernels = {}
        for index in range(len(entries)):
            kernels.update(parse(reports[(arch, index)].result()))
        names = demangle(list(kernels))
        lines += [f"## sm_{arch}", "",
                  "| kernel | registers | stack frame (bytes) | spill stores | spill loads | static shared (bytes) "
                  "| block | occupancy |", "|---|---|---|---|---|---|---|---|"]
        ours = sorted((k for k in kernels if is_ours(names[k])), key=lambda k: short_name(names[k]))
        theirs = sorted((k for k in kernels if not is_ours(names[k])), key=lambda k: short_name(names[k]))
        for mangled in ours + theirs:
            kernel = kernels[mangled]
            name = short_name(names[mangled])
            base = name.split("<")[0]
            hot = base in HOT and CALLED_TEST not in name
            if is_ours(names[mangled]):
                block = BLOCK_SIZES.get(base, DEFAULT_BLOCK_SIZE)
                share = occupancy(kernel, arch, block)
                launch = f"{block} | {share:.1%}"
                if hot:
                    broken += [f"sm_{arch} {name}: {rule}" for rule in rules_broken(kernel, base, share)]
            else:
                launch = "CUB's policy | -"  # Thrust's sorts and scans choose their own blocks
            lines.append(f"| {name}{' *' if hot else ''} | {kernel.registers} | {kernel.stack} | "
                         f"{kernel.spill_stores} | {kernel.spill_loads} | {kernel.shared} | {launch} |")
        lines.append("")
    with open(args.out, "w") as file:
        file.write("\n".join(lines))
    print(f"wrote {args.out}")
    if broken:
        print("hot kernels that break a rule:\n  " + "\n  ".join(broken))
        if args.check:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
