#!/usr/bin/env python3
"""Fails when a source or a header of a unity build does not compile on its own.

A unity build compiles a batch of sources as one file, so a source that uses a class without
including its header still compiles when an earlier source of the batch included it, and then
fails in any plain build. Compiling every source alone again would cost most of a second build,
so what was once proven is remembered: cmake/SourcesCompiledAlone.txt lists a fingerprint of each
source that compiled alone, made of its own text, the project headers it includes (followed to
the end, by name), the names each of them defines at file level (classes, functions, macros,
enumerators, types, constants) and every name each of them uses (the system headers it includes
among them), and its batch's include folders and definitions (whatever else the flags say
decides nothing of what the source sees, and is left out). A source whose fingerprint is listed
compiles alone as it did: nothing it can see alone has changed; a header's comments, spacing and
literals change nothing, but a header that starts to use a name (a member of a type it does not
include) or stops including a system header changes the fingerprint of every source that sees
it. Every other source is compiled alone, syntax only, with those flags, by each compiler given
(the build's own when none is); any error fails. The sources a unity build compiles alone anyway
are checked too, as the build proves them with its own compiler only. Every header of the checkout
that a source sees is compiled alone too, as the one file of a translation unit, with the flags of
the first source by name that sees it: a header that leans on what its includers happened to
include before it fails in the next source that includes it first. A list that names files that
are gone fails: it was not recorded again after they went.

usage: check-sources-alone.py BUILD_FOLDER [--record] [--list FILE] [--root FOLDER] [COMPILER ...]
  --record   writes the fingerprints of every source that compiles alone into the list (run it
             after changing sources, so the test command compiles only what changed since)
  --list     another list than cmake/SourcesCompiledAlone.txt; --root another source folder
  KVX_CHECK_JOBS sets how many compilers run at once (the cores this process may use, at most 4).
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
UNITY_FILE = re.compile(r"/Unity/unity_\d+_cxx\.cxx$")
# The header CMake writes for a target's precompiled headers, and the source that compiles it.
PCH_HEADER = re.compile(r"(^|/)cmake_pch\.hxx$")
PCH_SOURCE = re.compile(r"(^|/)cmake_pch\.hxx\.cxx$")
UNITY_MEMBER = re.compile(r'^#include "([^"]+)"', re.MULTILINE)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
COMMENT_OR_TEXT = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.DOTALL)
WORD = re.compile(r"\b[A-Za-z_]\w*\b")
KEYWORDS = set("""alignas alignof auto bool break case catch char class const constexpr continue decltype
default delete do double else enum explicit extern false final float for friend goto if inline int long
mutable namespace new noexcept nullptr operator override private protected public return short signed
sizeof static struct switch template this throw true try typedef typename union unsigned using virtual
void volatile while""".split())
# What a file defines at file level, as far as a reader of the text can tell.
DEFINITIONS = [
    re.compile(r"\b(?:class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(?::[^;{()]*)?\{"),
    re.compile(r"\b(?:class|struct)\s+(\w+)\s*;"),
    re.compile(r"\benum\s+(?:class\s+|struct\s+)?(\w+)\s*(?::\s*[\w:]+\s*)?\{"),
    re.compile(r"^\s*#\s*define\s+(\w+)", re.MULTILINE),
    re.compile(r"\busing\s+(\w+)\s*="),
    re.compile(r"\busing\s+[\w:]+::(\w+)\s*;"),
    re.compile(r"\btypedef\b[^;{]*?\(\s*\*\s*(\w+)\s*\)"),
    re.compile(r"\btypedef\b[^;{(]*?\b(\w+)\s*;"),
    # A function or variable at the start of a line after its type: "Type name(" or "Type name =".
    re.compile(r"^[ \t]*(?:(?:static|inline|constexpr|const|extern|virtual|explicit|unsigned|signed)\s+)*"
               r"[\w:]+(?:<[^;{}()]*>)?[ \t\*&]+(\w+)\s*(?:\(|=|\[|;|\{)", re.MULTILINE),
]
NOT_A_TYPE = {"return", "else", "delete", "new", "throw", "case", "goto", "using", "namespace", "class",
              "struct", "union", "enum", "friend", "typename", "template"}
ENUM_BODY = re.compile(r"\benum\b[^;{]*\{([^}]*)\}")
BRACE_OR_END = re.compile(r"[{};]")
OPENS_SCOPE = re.compile(r"(?:\bnamespace\b[^;{}]*|\bextern\s*\"\"\s*)$")
# The flags that decide what a source sees; the rest (warnings, sanitizers, optimisation) do not.
SEEN_FLAGS = re.compile(r"^(?:-D|-I|-isystem|-std=|-include)")
HEADER_ENDINGS = (".h", ".hpp")


def strip(text):
    return COMMENT_OR_TEXT.sub(lambda m: '""' if m.group(0)[0] in "'\"" else " ", text)


def top_level(text):
    """The text outside every block but namespaces and extern "C": a block's contents (a function
    body, a class's members) become "{}", so only what a file defines for others is left."""
    kept, stack, start, statement = [], [], 0, 0
    for mark in BRACE_OR_END.finditer(text):
        at, char = mark.start(), mark.group(0)
        hidden = not all(stack)
        if char == "{":
            if not hidden:
                kept.append(text[start:at + 1])
            stack.append(bool(OPENS_SCOPE.search(text[statement:at])))
            start = at + 1
        elif char == "}":
            if stack:
                stack.pop()
            if all(stack):
                kept.append("}" if hidden else text[start:at + 1])
            start = at + 1
        statement = at + 1
    if all(stack):
        kept.append(text[start:])
    return "".join(kept)


def definitions(text):
    names = set()
    outer = top_level(text)
    for pattern in DEFINITIONS:
        for match in pattern.finditer(outer):
            words = match.group(0).split()
            if pattern is DEFINITIONS[-1] and words and words[0] in NOT_A_TYPE:
                continue
            names.add(match.group(1))
    for body in ENUM_BODY.findall(text):
        for item in body.split(","):
            word = WORD.match(item.strip())
            if word:
                names.add(word.group(0))
    return names - KEYWORDS


class Tree:
    """The project's files as read once: what each includes and defines."""

    def __init__(self, folders):
        self.folders = folders
        self.files = {}

    def read(self, path):
        if path not in self.files:
            with open(path, "rb") as f:
                raw = f.read()
            text = raw.decode(errors="replace")
            included = [self.resolve(name, os.path.dirname(path)) for name in INCLUDE.findall(text)]
            self.files[path] = {
                "digest": hashlib.sha1(raw).hexdigest(),
                "includes": [found for found in included if found],
                "defines": None,
                "uses": None,
                "text": text,
            }
        return self.files[path]

    def defines(self, path):
        info = self.read(path)
        if info["defines"] is None:
            info["defines"] = sorted(definitions(strip(info["text"])))
        return info["defines"]

    def uses(self, path):
        info = self.read(path)
        if info["uses"] is None:
            info["uses"] = sorted(set(WORD.findall(strip(info["text"]))) - KEYWORDS)
        return info["uses"]

    def resolve(self, name, folder):
        for base in [folder] + self.folders:
            candidate = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(candidate):
                return candidate
        return None

    def closure(self, path):
        seen, stack = set(), [path]
        while stack:
            current = stack.pop()
            if current not in seen:
                seen.add(current)
                stack.extend(self.read(current)["includes"])
        return seen

    def fingerprint(self, source, seen_flags, root):
        digest = hashlib.sha1()
        digest.update(self.read(source)["digest"].encode())
        for flag in seen_flags:
            digest.update(flag.encode() + b"\0")
        # Ordered by the names a clone shares, not by where this checkout lies.
        for header in sorted(self.closure(source) - {source}, key=lambda path: portable_path(path, root)):
            digest.update(portable_path(header, root).encode() + b"\0")
            digest.update(" ".join(self.defines(header)).encode() + b"\0")
            digest.update(" ".join(self.uses(header)).encode() + b"\0")
        return digest.hexdigest()


def without_precompiled_header(words):
    """The words of a compile command less those that start it from CMake's precompiled header
    ("-include cmake_pch.hxx", or clang's "-Xclang -include-pch -Xclang <file>" before it): a
    source is proven alone from what it includes itself, and the fingerprints stay those of a
    build without one."""
    kept, at = [], 0
    while at < len(words):
        # After "-Xclang" each word of the option is one more "-Xclang" further on.
        step = 2 if words[at] == "-Xclang" else 1
        option = words[at + step - 1] if at + step - 1 < len(words) else ""
        argument = words[at + 2 * step - 1] if at + 2 * step - 1 < len(words) else ""
        if option == "-include-pch" or (option == "-include" and PCH_HEADER.search(argument)):
            at += 2 * step
        elif option in ("-emit-pch", "-Winvalid-pch", "-fpch-instantiate-templates"):
            at += step
        else:
            kept.append(words[at])
            at += 1
    return kept


def batch_flags(command):
    """The batch's flags for a syntax-only compile of one of its sources: no output, no input."""
    words = without_precompiled_header(shlex.split(command))
    flags, skip = [], False
    for word in words[1:]:
        if skip:
            skip = False
        elif word in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
        elif not word.endswith((".cxx", ".cpp")) and word not in ("-MD", "-MMD"):
            flags.append(word)
    return words[0], flags


def seen_flags(flags):
    """The flags that decide what a source sees (any compiler takes them)."""
    kept, take_next = [], False
    for word in flags:
        if take_next or SEEN_FLAGS.match(word):
            kept.append(word)
            take_next = word in ("-I", "-isystem", "-include")
        else:
            take_next = False
    return kept


def portable_path(path, root):
    """A path inside the checkout relative to it, any other (a system header) as it is."""
    relative = os.path.relpath(path, root)
    return path if relative.startswith(os.pardir + os.sep) else relative


def portable(flags, build, root):
    """The flags with this checkout's folders taken out, so that fingerprints hold in any clone."""
    return [word.replace(os.path.abspath(build), "<build>").replace(root, "<source>") for word in flags]


def include_folders(flags):
    folders = []
    for i, word in enumerate(flags):
        if word.startswith("-I") and len(word) > 2:
            folders.append(word[2:])
        elif word in ("-I", "-isystem") and i + 1 < len(flags):
            folders.append(flags[i + 1])
    return folders


def compile_alone(compiler, flags, source):
    # A header is compiled as the one file of a translation unit, as a source that includes it first sees it.
    language = ["-x", "c++"] if source.endswith(HEADER_ENDINGS) else []
    try:
        result = subprocess.run([compiler] + flags + ["-fsyntax-only", "-w"] + language + [source],
                                capture_output=True, text=True)
    except OSError as error:
        return 1, ["error: cannot run %s: %s" % (compiler, error.strerror)]
    return result.returncode, [line for line in result.stderr.splitlines() if "error" in line]


def members(entry):
    """The sources an entry of the compile commands compiles: a batch's, or the one it names."""
    if UNITY_FILE.search(entry["file"]):
        with open(entry["file"]) as f:
            return UNITY_MEMBER.findall(f.read())
    path = os.path.join(entry.get("directory", ""), entry["file"])
    if PCH_SOURCE.search(path):
        return []
    return [os.path.normpath(path)] if path.endswith((".cpp", ".cc", ".cxx")) else []


def read_record(path):
    try:
        with open(path) as f:
            return {line.split()[0] for line in f if line.strip() and not line.startswith("#")}
    except OSError:
        return set()


def recorded_paths(path):
    try:
        with open(path) as f:
            return {line.split()[1] for line in f if len(line.split()) == 2 and not line.startswith("#")}
    except OSError:
        return set()


def note_headers(readers, tree, member, compiler, flags, root):
    """Keeps, for each header of the checkout a source sees, the flags of the first source by name
    that sees it: a header is compiled alone once, with flags that find what it includes."""
    name = portable_path(member, root)
    for header in tree.closure(member) - {member}:
        if header.endswith(HEADER_ENDINGS) and not os.path.isabs(portable_path(header, root)):
            if header not in readers or name < readers[header][0]:
                readers[header] = (name, compiler, flags, tree)


def write_record(path, proven):
    with open(path, "w") as f:
        f.write("# Fingerprints of sources and headers proven to compile alone (scripts/check-sources-alone.py --record).\n")
        for fingerprint, path in sorted(proven, key=lambda entry: (entry[1], entry[0])):
            f.write("%s %s\n" % (fingerprint, path))


def main():
    arguments = sys.argv[1:]
    record = "--record" in arguments
    arguments = [word for word in arguments if word != "--record"]
    options = {"--list": None, "--root": ROOT}
    for option in options:
        if option in arguments:
            at = arguments.index(option)
            options[option] = os.path.abspath(arguments[at + 1])
            del arguments[at:at + 2]
    if not arguments:
        print(__doc__)
        return 2
    root = os.path.normpath(options["--root"])
    listing = options["--list"] or os.path.join(root, "cmake", "SourcesCompiledAlone.txt")
    build, compilers = arguments[0], arguments[1:]
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    if not any(UNITY_FILE.search(entry["file"]) for entry in entries):
        print("no unity batches in %s: every source was compiled alone" % build)
        return 0
    known = read_record(listing)
    gone = sorted(path for path in recorded_paths(listing) if not os.path.isfile(os.path.join(root, path)))
    trees, sources, work = {}, {}, []
    readers = {}  # each project header: the first source (by name) that includes it, and its flags
    for entry in entries:
        compiler, flags = batch_flags(entry["command"])
        flags = seen_flags(flags)
        tree = trees.setdefault(tuple(flags), Tree(include_folders(flags)))
        for member in members(entry):
            fingerprint = tree.fingerprint(member, portable(flags, build, root), root)
            note_headers(readers, tree, member, compiler, flags, root)
            if fingerprint in sources:
                continue  # the same source with the same flags in another program
            sources[fingerprint] = portable_path(member, root)
            if fingerprint not in known:
                work += [(each, flags, member, fingerprint) for each in compilers or [compiler]]
    headers = {}
    for header, (_, compiler, flags, tree) in sorted(readers.items()):
        fingerprint = tree.fingerprint(header, portable(flags, build, root), root)
        if fingerprint in sources or fingerprint in headers:
            continue
        headers[fingerprint] = portable_path(header, root)
        if fingerprint not in known:
            work += [(each, flags, header, fingerprint) for each in compilers or [compiler]]
    sources_only = dict(sources)
    sources.update(headers)
    jobs = int(os.environ.get("KVX_CHECK_JOBS", 0)) or max(1, min(4, len(os.sched_getaffinity(0))))
    failed, waiting = set(), {}
    for job in work:
        waiting[job[3]] = waiting.get(job[3], 0) + 1
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        running = {pool.submit(compile_alone, job[0], job[1], job[2]): job for job in work}
        for done in concurrent.futures.as_completed(running):
            compiler, _, member, fingerprint = running[done]
            status, errors = done.result()
            waiting[fingerprint] -= 1
            if status != 0:
                failed.add(fingerprint)
                print("FAILED %s does not compile alone with %s:" % (os.path.relpath(member, root), compiler))
                for line in errors[:5]:
                    print("  " + line)
            elif record and waiting[fingerprint] == 0 and fingerprint not in failed:
                # Kept as soon as proven, so a long first run may stop and go on later.
                with open(listing, "a") as f:
                    f.write("%s %s\n" % (fingerprint, sources[fingerprint]))
            sys.stdout.flush()
    if record:
        write_record(listing, [(fingerprint, path) for fingerprint, path in sources.items()
                               if fingerprint not in failed and (fingerprint in known or waiting.get(fingerprint) == 0)])
    for kind, listed in (("sources", sources_only), ("headers", headers)):
        compiled = {job[3] for job in work if job[3] in listed}
        print("%d %s, %d compiled alone (the others unchanged since they did), %d failed" %
              (len(listed), kind, len(compiled), len(failed & set(listed))))
    if gone and not record:
        # A list naming files that are gone is a list nobody recorded again after a change.
        print("FAILED the list names %d files that are gone (record it again with --record): %s" %
              (len(gone), ", ".join(gone[:10])))
    return 1 if failed or (gone and not record) else 0


if __name__ == "__main__":
    sys.exit(main())
