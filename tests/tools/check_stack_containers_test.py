#!/usr/bin/env python3
"""The stack-container check on small trees: a container made as a local object or handed out by
value fails, naming its file and line; one held by a KFRef, a member, a static, the result an
operation of by-value interface builds, and a local receiving such a result pass."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check-stack-containers.py")


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as handle:
                handle.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


CASES = [
    # (what, files, expected return code, expected words in the report)
    ("a local array fails, named by file and line",
     {"ui/A.cpp": "void A::f() {\n    KFArray list;\n    list.addObject(x);\n}\n"}, 1,
     "ui/A.cpp:2: KFArray list is declared on the stack"),
    ("a local made with arguments fails",
     {"game/rules/B.cpp": "void B::g(int n) {\n    if (n) {\n        KFDictionary state(n + 1);\n    }\n}\n"}, 1,
     "game/rules/B.cpp:3: KFDictionary state"),
    ("a copy of another container fails",
     {"app/C.cpp": "void C::h(const KFArray& other) {\n    const KFArray copy = other;\n}\n"}, 1,
     "app/C.cpp:2: KFArray copy"),
    ("a local inside a lambda fails",
     {"game/flow/D.cpp": "void D::run() {\n    auto each = [&](int i) {\n        KFSet seen;\n    };\n}\n"}, 1,
     "game/flow/D.cpp:3: KFSet seen"),
    ("data made on the stack fails",
     {"foundation/E.cpp": "KFString E::t() const {\n    KFMutableData bytes(8);\n    return KFString();\n}\n"}, 1,
     "foundation/E.cpp:2: KFMutableData bytes"),
    ("a holder, a pointer and a reference pass",
     {"ui/F.cpp": "void F::f(KFArray* a) {\n    auto list = KFRef<KFArray>::adopt(new KFArray(4));\n"
                  "    KFArray* same = a;\n    const KFArray& view = *a;\n    KFRef<KFDictionary> d;\n}\n"}, 0, ""),
    ("members and statics pass",
     {"ui/G.h": "class G : public KFObject {\n    KFArray mItems;\n    static KFDictionary sTable;\n};\n",
      "ui/G.cpp": "void G::f() {\n    static KFArray cache;\n    struct Kept {\n        KFDictionary loaded;\n    };\n}\n"},
     0, ""),
    ("the result of a by-value archive operation and its receipt pass",
     {"game/world/H.cpp": "KFDictionary H::stateDictionary() const {\n    KFDictionary state = Base::stateDictionary();\n"
                          "    state.setObjectForKey(a, b);\n    return state;\n}\n"
                          "void H::list(KFDictionary* d) {\n    KFArray keys = d->allKeys();\n"
                          "    const KFArray more(d->allKeys());\n}\n"}, 0, ""),
    ("a by-value operation's temporary that it does not return fails",
     {"game/world/I.cpp": "KFDictionary I::stateDictionary() const {\n    KFDictionary state(4);\n"
                          "    KFArray scratch;\n    return state;\n}\n"}, 1,
     "game/world/I.cpp:3: KFArray scratch"),
    ("an operation of our own returning a container by value fails, declared and defined",
     {"game/rules/J.h": "class J : public KFObject {\npublic:\n    virtual KFArray livingMembers() const;\n};\n",
      "game/rules/J.cpp": "KFArray J::livingMembers() const {\n    KFArray result;\n    return result;\n}\n"}, 1,
     "game/rules/J.h:3: livingMembers returns a KFArray by value"),
    ("the result such an operation builds is listed too",
     {"game/rules/J.cpp": "KFArray J::livingMembers() const {\n    KFArray result;\n    return result;\n}\n"}, 1,
     "game/rules/J.cpp:2: KFArray result is declared on the stack"),
    ("a holder handed out passes",
     {"game/rules/K.h": "class K : public KFObject {\n    virtual KFRef<KFArray> livingMembers() const;\n};\n",
      "game/rules/K.cpp": "KFRef<KFArray> K::livingMembers() const {\n"
                          "    auto result = KFRef<KFArray>::adopt(new KFArray());\n    return result;\n}\n"}, 0, ""),
    ("an entry named with its class passes in that class's files only",
     {"ui/KUMenu.h": "class KUMenu : public KFObject {\n    virtual KFArray items() const;\n};\n",
      "game/rules/Battle.h": "class Battle : public KFObject {\n    virtual KFArray items() const;\n};\n"}, 1,
     "game/rules/Battle.h:2: items returns a KFArray by value"),
    ("an operator is judged by its whole name",
     {"foundation/KFSet.h": "class KFSet : public KFObject {\n    KFSet operator+(const KFSet& o) const;\n"
                            "    KFSet operator*(const KFSet& o) const;\n};\n"}, 1,
     "foundation/KFSet.h:3: operator* returns a KFSet by value"),
    ("words in comments and strings are not code",
     {"ui/L.cpp": "void L::f() {\n    // KFArray list;\n    /* KFSet seen; */\n    log(\"KFArray x;\");\n}\n"}, 0, ""),
    ("sources outside the layers are not read",
     {"tests/ui/MTest.cpp": "void t() {\n    KFArray list;\n}\n",
      "bench/ui/MBench.cpp": "void b() {\n    KFDictionary d;\n}\n"}, 0, ""),
]


def main():
    failures = 0
    for what, files, code, words in CASES:
        got, report = run(files)
        if got != code or words not in report:
            failures += 1
            print(f"FAIL {what}: exit {got} (wanted {code}), report: {report!r}")
    print(f"{len(CASES) - failures} of {len(CASES)} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
