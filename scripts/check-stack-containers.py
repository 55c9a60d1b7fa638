#!/usr/bin/env python3
"""Fails when production code declares a reference-counted container on the stack.

A dictionary, array, set or data object counts its references; one made as a local object has a
count that means nothing, and a holder or container that retains it keeps a pointer into a frame
that ends. Short-lived containers are made the way every other object is, on the heap and held by
a KFRef. Two forms stay, both fixed by the published interface:
  - the result an operation of VALUE_RESULTS builds and returns by value (`return name;`);
  - a local that receives such a result (`KFArray keys = dictionary->allKeys();`).
Every other operation hands its container out through a holder; one returning a container by value
that is not in VALUE_RESULTS fails the check too, so a new by-value result is a decision, not an
accident. A static local lives for the process, not in a frame, and is not counted.

Run from anywhere: python3 scripts/check-stack-containers.py [repository folder] [--list]
"""
import os
import re
import sys

ROOT = os.path.normpath(next((a for a in sys.argv[1:] if not a.startswith("--")),
                             os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")))
LAYERS = ("foundation", "render", "graphics", "ui", "app", "game")
CONTAINERS = ("KFArray", "KFDictionary", "KFSet", "KFData", "KFMutableData",
              "KFThreadSafeArray", "KFThreadSafeDictionary")
# Operations whose interface returns a container by value: the archive operations every
# serialisable class shares, the containers' own derived collections, and the listings the
# environment, the file system, the views and the game's records publish. An entry "Class::name"
# counts only in that class's own files (one class a file), where the bare name would also pass
# another class's operation of the same name.
VALUE_RESULTS = {
    "stateDictionary", "archiveDictionary",
    "allKeys", "allObjects", "arrayByIntersectingWithArray", "arrayByRemovingObjectsInArray",
    "sortedArrayUsingFunction", "subarrayWithRange", "unionWithArray",
    "componentsSeparatedByString",
    "searchPaths", "extensions",
    "allObjectIDs", "viewsForState", "viewsWithClassName", "options", "cellStates", "touches",
    "selectedCells",
    "allAchievementIdentifiers", "allLeaderboardIdentifiers", "scores", "metadata",
    "tileProperties", "tilePropertiesAt", "layers",
    # A sprite's written description; a script's table read as a dictionary or as a list.
    "spriteDictionary",
    "scriptDictionaryAt",
    "scriptArrayAt",
    # The listings of a folder, the keys and the screens, windows and controllers in play; a set's
    # sum and difference.
    "backendContentsOfDirectory",
    "operator+",
    "operator-",
    "objectIDs",
    "pressedKeys",
    "keysForAction",
    "KUMenu::items",
    "allScreens",
    "windowsOfScreen",
    "allWindows",
    "controllersForPlayer",
}

TYPE = "|".join(CONTAINERS)
LOCAL = re.compile(r'^\s*(static\s+)?(?:const\s+)?(%s)\s+(\w+)\s*(\(|;|=|\{|\[)(.*)$' % TYPE)
# An operator counts by its whole name ("operator+"), so a by-value sum is judged like any call.
OPERATOR = r'operator\s*[-+*/^&|!<>=\[\]]+'
FUNCTION = re.compile(r'(?:^|[\s(])(?:const\s+)?(%s)\s+((?:\w+::)*~?(%s|\w+))\s*\(' % (TYPE, OPERATOR))
CALL = re.compile(r'\b(\w+)\s*\(')


def strip(text):
    """The text with comments, string and character literals blanked, lines kept."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + " " * (min(j, n) - i - 1) + (c if j < n else ""))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def brace_kind(header, inside_code):
    """What a brace opens, from the text before it since the last statement."""
    h = header.strip()
    if re.search(r'\bnamespace\b|\bextern\s+"', h):
        return "scope"
    if re.search(r'\b(class|struct|union|enum)\b[^()]*$', h) and not inside_code:
        return "scope"
    if re.search(r'\b(class|struct|union)\b[^()=]*$', h):
        return "scope"
    if not inside_code and (h.endswith("=") or h == "" or h.endswith(",")):
        return "data"
    return "code"


def function_name(header):
    """The name of the function a body belongs to, from its header, or None."""
    m = re.search(r'((?:\w+::)*~?(?:' + OPERATOR + r'|\w+))\s*\([^()]*(?:\([^()]*\)[^()]*)*\)\s*(const)?\s*'
                  r'(override|final|noexcept|\s)*(:[^{]*)?$', header.strip(), re.S)
    if not m:
        return None
    name = m.group(1).split("::")[-1]
    return None if name in ("if", "for", "while", "switch", "catch") else name


def scan(path, text):
    """Yields (line number, kind, name, line) for each finding and each by-value operation."""
    clean = strip(text)
    lines = clean.split("\n")
    raw = text.split("\n")
    stack = []          # (kind, function name) per open brace
    header = []
    bodies = {}         # function name -> list of body texts, for `return name;`
    findings = []
    open_bodies = []    # (start line, name) of functions being read
    for number, line in enumerate(lines, 1):
        inside = bool(stack) and stack[-1][0] == "code"
        if inside:
            m = LOCAL.match(line)
            if m and not m.group(1):
                findings.append((number, "local", m.group(3), m.group(2), m.group(4) + m.group(5),
                                 next((f for k, f in reversed(stack) if f), None)))
        else:
            for m in FUNCTION.finditer(line):
                findings.append((number, "byvalue", m.group(3), m.group(1), "", None))
        for ch in line:
            if ch == "{":
                h = "".join(header)
                code = bool(stack) and stack[-1][0] == "code"
                kind = brace_kind(h, code)
                name = function_name(h) if kind == "code" and not code else None
                if name:
                    fm = FUNCTION.search(" " + h.strip())
                    if fm:
                        findings.append((number, "byvalue", fm.group(3), fm.group(1), "", None))
                    open_bodies.append((number, name, len(stack)))
                stack.append((kind, name))
                header = []
            elif ch == "}":
                if stack:
                    stack.pop()
                if open_bodies and open_bodies[-1][2] == len(stack):
                    start, name, _ = open_bodies.pop()
                    bodies.setdefault(name, []).append((start, "\n".join(lines[start - 1:number])))
                header = []
            elif ch == ";":
                header = []
            else:
                header.append(ch)
        header.append("\n")
    return findings, bodies, raw


def value_results_in(path):
    """The names of VALUE_RESULTS that hold in one source: the bare ones and its own class's."""
    owner = os.path.splitext(os.path.basename(path))[0]
    return {n.split("::")[-1] for n in VALUE_RESULTS if "::" not in n or n.split("::")[0] == owner}


def judge(path, text):
    """The problems of one source: (line, message)."""
    findings, bodies, raw = scan(path, text)
    results = value_results_in(path)
    problems = []
    seen_byvalue = set()
    for number, kind, name, type_name, rest, function in findings:
        if kind == "byvalue":
            if name in results or name == type_name or (number, name) in seen_byvalue:
                continue
            seen_byvalue.add((number, name))
            problems.append((number, "%s returns a %s by value; hand it out through a KFRef"
                             % (name, type_name)))
            continue
        calls = {c for c in CALL.findall(rest)}
        if calls & results:
            continue
        if function in results and any(
                start <= number and re.search(r'\breturn\s+%s\s*;' % re.escape(name), body)
                for start, body in bodies.get(function, [])):
            continue
        problems.append((number, "%s %s is declared on the stack: make it with new and hold it in "
                         "a KFRef" % (type_name, name)))
    return problems


def sources(root):
    for layer in LAYERS:
        for folder, _, files in os.walk(os.path.join(root, layer)):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    yield os.path.join(folder, f)


def main():
    count = 0
    for path in sources(ROOT):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for number, message in judge(path, text):
            count += 1
            print("%s:%d: %s" % (os.path.relpath(path, ROOT), number, message))
    if count:
        print("%d reference-counted container(s) on the stack or handed out by value" % count)
        return 1
    print("no reference-counted container on the stack")
    return 0


if __name__ == "__main__":
    sys.exit(main())
