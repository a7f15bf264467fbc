"""Prints the comparisons of bench/comparisons.txt from the benchmarks' JSON results:
each benchmark beside its reference of the same run, with the ratio of their times. Then
every benchmark that reported an error, and exits 1 if any did: a benchmark that measured
nothing must not pass for one that ran."""

import json
import pathlib
import re
import sys

NANOSECONDS = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def times(result_file):
    """Real time per iteration in nanoseconds, by benchmark name."""
    runs = json.loads(result_file.read_text()).get("benchmarks", [])
    return {run["name"]: run["real_time"] * NANOSECONDS[run.get("time_unit", "ns")]
            for run in runs if "real_time" in run and not run.get("error_occurred")}


def errors(results):
    """"<program>: <benchmark>: <message>" for each run that reported an error."""
    found = []
    for result_file in sorted(pathlib.Path(results).glob("*.json")):
        for run in json.loads(result_file.read_text()).get("benchmarks", []):
            if run.get("error_occurred"):
                found.append(f"{result_file.stem}: {run['name']}: {run.get('error_message', '')}")
    return found


def main(table, results):
    print("== Comparisons (real time per iteration; ratio below 1: faster than the reference)")
    for number, line in enumerate(pathlib.Path(table).read_text().splitlines(), start=1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = [field.strip() for field in line.split(" | ")]
        if len(fields) != 4:
            sys.exit(f"{table}:{number}: needs four fields apart by ' | ' (program | benchmarks | reference | meaning)")
        program, subjects, reference, meaning = fields
        print(f"-- {meaning} ({program}: {reference})")
        result_file = pathlib.Path(results) / f"{program}.json"
        if not result_file.exists():
            print("   no results")
            continue
        measured = times(result_file)
        pattern = re.compile(subjects)
        for name, nanoseconds in measured.items():
            match = pattern.fullmatch(name)
            if not match:
                continue
            # A reference that names the subject's groups (\1) is each subject's own.
            own = match.expand(reference)
            if own not in measured:
                print(f"   {name:<40} the reference {own} did not run")
                continue
            print(f"   {name:<40} {nanoseconds:14.0f} ns {measured[own]:14.0f} ns   x {nanoseconds / measured[own]:.2f}")

    failed = errors(results)
    if failed:
        print("== Benchmarks that reported an error")
        for line in failed:
            print(f"   {line}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
