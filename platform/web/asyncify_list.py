#!/usr/bin/env python3
"""The functions of the page's engine that can be on the stack when it yields.

    asyncify_list.py PLAIN.wasm LIST [NAME...]

PLAIN.wasm is the engine linked without ASYNCIFY, with its function names
(--profiling-funcs); LIST gets, one a line, every function from which a call
can reach an import that yields to the browser (emscripten_sleep, and
__wasi_fd_sync, which syncs the save folder): the only ones ASYNCIFY needs to
instrument (ASYNCIFY_ONLY). Everything else keeps its plain code, which is
what makes the wasm small and fast. For each NAME given (as binaryen prints
it), the chain of calls through which it yields is printed.

What reaches what:
- a call reaches its callee;
- an invoke_ import (a call inside a try block, or with destructors to run,
  goes out to JavaScript and back through one) reaches the function whose
  table index it is given;
- a virtual call loads its function from the object's vtable, at the call
  or into a local before it, and reaches what the vtables hold at that
  slot, with its signature.
The engine keeps no other function pointer to a function that yields: the
pointers held in the opcode tables, the decoder's callbacks and the mixer's
callback all point at code that never waits. Were that to change, a wait
reached through such a pointer would not wait but run on with its caller
left half done; the browser tests play every loop of the game, and a film,
the bag, a talk, the pause panel and a save would show it.
"""
import os
import re
import subprocess
import sys

YIELDING_IMPORTS = ('emscripten_sleep', '__wasi_fd_sync')

FUNC = re.compile(r'^ \(func \$(\S+)(.*)$')
IMPORT = re.compile(r'^ \(import "[^"]*" "[^"]*" \(func \$(\S+)(.*)\)\)$')
ELEM = re.compile(r'^ \(elem \(i32\.const (\d+)\) (.*)\)$')
CALL = re.compile(r'\(call \$(\S+)')
CALL_INDIRECT = re.compile(r'\(call_indirect (?:\$\S+ )?\(type \$(\S+)\)')
CONST = re.compile(r'^\s*\(i32\.const (-?\d+)\)')
DATA = re.compile(r'^ \(data (?:\$\S+ )?\(i32\.const (\d+)\) "(.*)"\)$')
LOCAL_SET = re.compile(r'^\s*\(local\.(?:set|tee) \$(\S+)$')
LOCAL_GET = re.compile(r'^\s*\(local\.get \$(\S+)\)$')
LOAD_SLOT = re.compile(r'^\s*\(i32\.load(?: offset=(\d+))?$')


def signature(header):
    """'i32,i32->i32' from a function's header or an import's declaration."""
    params = re.findall(r'\(param (?:\$\S+ )?([a-z0-9 ]+)\)', header)
    results = re.findall(r'\(result ([a-z0-9 ]+)\)', header)
    return ','.join(' '.join(params).split()) + '->' + ','.join(' '.join(results).split())


def type_signature(name):
    """The same from a type's name as binaryen prints it: i32_i32_=>_i32."""
    params, results = name.split('=>')
    return ','.join(p for p in params.split('_') if p) + '->' + ','.join(
        r for r in results.split('_') if r and r != 'none')


def unescape(name):
    """Binaryen's \\XX escapes back to the characters, as ASYNCIFY_ONLY wants them."""
    return re.sub(r'\\([0-9a-f]{2})', lambda m: chr(int(m.group(1), 16)), name)


def data_words(wat):
    """Every aligned 32-bit word of the data segments, by address."""
    words = {}
    for line in wat:
        m = DATA.match(line)
        if not m:
            continue
        raw = bytearray()
        text = m.group(2)
        i = 0
        while i < len(text):
            c = text[i]
            if c == '\\':
                n = text[i + 1]
                if n in 'nrt"\'\\':
                    raw.append(ord({'n': '\n', 'r': '\r', 't': '\t'}.get(n, n)))
                    i += 2
                else:
                    raw.append(int(text[i + 1:i + 3], 16))
                    i += 3
            else:
                raw.extend(c.encode('utf8'))
                i += 1
        base = int(m.group(1))
        for a in range((-base) % 4, len(raw) - 3, 4):
            words[base + a] = int.from_bytes(raw[a:a + 4], 'little')
    return words


def expression(wat, i):
    """The lines of the expression that starts on line i, and its operands' first lines."""
    depth = 0
    operands = []
    j = i
    while True:
        line = wat[j]
        if j > i and depth == 1 and line.lstrip().startswith('('):
            operands.append(j)
        depth += line.count('(') - line.count(')')
        if depth <= 0:
            return operands
        j += 1


def main():
    wat = subprocess.run([os.environ.get("QX_WASM_DIS", "wasm-dis"), sys.argv[1]], check=True, capture_output=True, text=True).stdout.split('\n')
    sigs = {}
    imports = set()
    table = {}
    direct = {}
    locals_set_in = {}
    sites = []
    # The first line of every value each local of the current function is
    # set to: a vtable's function may be loaded into a local before the call.
    locals_set = {}
    current = None
    for i, line in enumerate(wat):
        m = IMPORT.match(line)
        if m:
            imports.add(m.group(1))
            sigs[m.group(1)] = signature(m.group(2))
            continue
        m = ELEM.match(line)
        if m:
            for k, name in enumerate(m.group(2).split()):
                table[int(m.group(1)) + k] = name.lstrip('$')
            continue
        m = FUNC.match(line)
        if m:
            current = m.group(1)
            sigs[current] = signature(m.group(2))
            direct[current] = set()
            locals_set = {}
            locals_set_in[current] = locals_set
            continue
        if current is None:
            continue
        m = LOCAL_SET.match(line)
        if m:
            locals_set.setdefault(m.group(1), []).append(wat[i + 1])
        for callee in CALL.findall(line):
            if not callee.startswith('invoke_'):
                direct[current].add(callee)
                continue
            operands = expression(wat, i)
            c = CONST.match(wat[operands[0]]) if operands else None
            if c and int(c.group(1)) in table:
                direct[current].add(table[int(c.group(1))])
            else:
                params, result = sigs[callee].split('->')
                sites.append((current, ','.join(params.split(',')[1:]) + '->' + result,
                              wat[operands[0]] if operands else ''))
        for t in CALL_INDIRECT.findall(line):
            operands = expression(wat, i)
            sites.append((current, type_signature(t), wat[operands[-1]] if operands else ''))
    index_of = {name: index for index, name in table.items()}
    words = data_words(wat)
    # A virtual function's slot: its word's distance from the start of its
    # vtable, where an object's vtable pointer points: a run of table
    # indexes after the type's typeinfo address and the offset to the top
    # of the object (0, or negative for a base after the first).
    slots = {}
    low, high = min(words), max(words)
    for address, value in words.items():
        if value in table:
            start = address
            while words.get(start - 4) in table:
                start -= 4
            typeinfo, offset = words.get(start - 4, 0), words.get(start - 8, 1)
            if low <= typeinfo <= high and (offset == 0 or offset >= 0xFFFF0000):
                slots.setdefault(table[value], set()).add(address - start)
    callers = {}
    for caller, callees in direct.items():
        for callee in callees:
            callers.setdefault(callee, set()).add(caller)
    reached = {}
    todo = [name for name in YIELDING_IMPORTS if name in imports]
    if not todo:
        sys.exit('asyncify_list.py: %s imports none of %s' % (sys.argv[1], ', '.join(YIELDING_IMPORTS)))
    while todo:
        name = todo.pop()
        news = set(callers.get(name, ()))
        if name in index_of:
            # Reached through the table: every indirect call of its type that
            # loads the function from where a vtable (or any table of function
            # pointers in memory) holds it.
            for caller, sig, callee in sites:
                if sig != sigs.get(name):
                    continue
                got = LOCAL_GET.match(callee)
                values = locals_set_in[caller].get(got.group(1), []) if got else [callee]
                for value in values:
                    load = LOAD_SLOT.match(value)
                    if load and int(load.group(1) or 0) in slots.get(name, ()):
                        news.add(caller)
        for caller in news:
            if caller not in reached:
                reached[caller] = name
                todo.append(caller)
    for name in sys.argv[3:]:
        chain = [name]
        while chain[-1] in reached:
            chain.append(reached[chain[-1]])
        print(' <- '.join(reversed([unescape(n) for n in chain])))
    names = sorted(unescape(n) for n in reached if n not in imports)
    # emcc reads '.', '#' and '?' in these names as ' ', '&' and ','.
    odd = [n for n in names if set(n) & set('.#?')]
    if odd:
        sys.exit('asyncify_list.py: names emcc would misread: ' + ', '.join(odd))
    with open(sys.argv[2], 'w') as out:
        out.write(''.join(n + '\n' for n in names))


if __name__ == '__main__':
    main()
