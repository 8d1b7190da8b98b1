#!/usr/bin/python3
"""Lists the functions of a program that are on the way from main to a wait,
for the browser build's ASYNCIFY_ADD: usage asyncify_list.py GRAPH.wasm OUT.

The browser platform suspends the program only in its wait (the import
deskvr_web_sleep). The tool finds the direct callers of that import by
itself; what it cannot see are the calls through the platform interface,
which are virtual: the machine's functions that call the platform's wait or
key question (SITES below) and every function that calls them, directly or
through others, must be instrumented too. Those are listed here, from the
call graph of a plain link of the same program with its names kept.
Interrupt handlers and timeline events are called through pointers too, but
the platform never suspends inside one (it is asked outside handlers only).
"""
import re
import subprocess
import sys

# The machine's two functions that call Platform::wait and
# Platform::key_query, kept out of line so that their callers are found
# whatever the compiler inlines.
SITES = ["pc::Machine::host_wait(", "pc::Machine::host_key_query("]


def unescape(name):
    return re.sub(r"\\([0-9a-f]{2})", lambda m: chr(int(m.group(1), 16)), name)


def main():
    graph, out = sys.argv[1], sys.argv[2]
    text = subprocess.run(["wasm-dis", graph], check=True, capture_output=True, text=True).stdout
    callers = {}
    names = set()
    current = None
    func = re.compile(r"^ \(func \$([^\s()]+)")
    call = re.compile(r"\(call \$([^\s()]+)")
    for line in text.splitlines():
        m = func.match(line)
        if m:
            current = unescape(m.group(1))
            names.add(current)
            continue
        if current is None:
            continue
        for c in call.findall(line):
            callers.setdefault(unescape(c), set()).add(current)
    sites = [n for n in names if any(n.startswith(s) for s in SITES)]
    missing = [s for s in SITES if not any(n.startswith(s) for n in names)]
    if missing:
        sys.exit("asyncify_list.py: %s...) is not in %s: every caller of the platform's wait must be found"
                 % (missing[0], graph))
    seen = set(sites)
    pending = list(sites)
    while pending:
        f = pending.pop()
        for c in callers.get(f, ()):
            if c not in seen:
                seen.add(c)
                pending.append(c)
    with open(out, "w") as f:
        for name in sorted(seen):
            f.write(name + "\n")
    print("asyncify_list.py: %d functions on the wait path" % len(seen), file=sys.stderr)


if __name__ == "__main__":
    main()
