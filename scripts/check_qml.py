#!/usr/bin/env python3
"""Runs qmllint over every QML file of the screens and fails on any warning that
scripts/qmllint_allowed.txt does not name, or on a rule of that list no warning needs.

Usage: check_qml.py QMLLINT MODULE_BUILD_DIR [repository root]
MODULE_BUILD_DIR is the build folder of the application library (it holds the module's qmldir,
its type file and the resource files of the QML module).
Prints one line per refused warning (file:line:column: message [text]) and exits 1 when there is any.
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile


def load_rules(path):
    rules = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            cells = line.split("\t")
            if len(cells) != 3 or not cells[2].strip():
                sys.exit(f"{path}:{number}: expected message, tab, text, tab, reason")
            rules.append({"message": re.compile(cells[0]), "text": cells[1],
                          "where": f"{path}:{number}", "used": 0})
    return rules


def allowed(rules, message, text, ids):
    for rule in rules:
        if not rule["message"].fullmatch(message):
            continue
        if rule["text"] == "@id":
            if text not in ids:
                continue
        elif not re.fullmatch(rule["text"], text):
            continue
        rule["used"] += 1
        return True
    return False


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    qmllint, module_dir = sys.argv[1], os.path.abspath(sys.argv[2])
    root = os.path.abspath(sys.argv[3] if len(sys.argv) > 3 else os.path.join(os.path.dirname(__file__), ".."))
    rules = load_rules(os.path.join(root, "scripts", "qmllint_allowed.txt"))
    qml_dir = os.path.join(root, "src", "app", "qml")
    files = sorted(glob.glob(os.path.join(qml_dir, "*.qml")))
    resources = sorted(glob.glob(os.path.join(module_dir, ".rcc", "*.qrc")))

    with tempfile.TemporaryDirectory() as imports:
        # The module is imported as "Tavelo": qmllint looks for a folder of that name.
        os.symlink(module_dir, os.path.join(imports, "Tavelo"))
        report = os.path.join(imports, "report.json")
        command = [qmllint, "-I", imports, "--json", report]
        for resource in resources:
            command += ["--resource", resource]
        subprocess.run(command + files, cwd=os.path.join(root, "src", "app"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        if not os.path.exists(report):
            sys.exit("qmllint wrote no report")
        with open(report, encoding="utf-8") as f:
            result = json.load(f)

    refused = 0
    seen = 0
    for entry in result["files"]:
        name = entry["filename"]
        with open(name, encoding="utf-8") as f:
            text = f.read()
        lines = text.split("\n")
        ids = set(re.findall(r"\bid:\s*(\w+)", text))
        seen += 1
        for warning in entry["warnings"]:
            if warning.get("type") != "warning":
                continue
            line, column = warning.get("line", 0), warning.get("column", 0)
            at = ""
            if line:
                at = lines[line - 1][column - 1:column - 1 + warning.get("length", 0)]
            if allowed(rules, warning["message"], at, ids):
                continue
            refused += 1
            print(f"{os.path.relpath(name, root)}:{line}:{column}: {warning['message']} [{at}]")
    if seen != len(files):
        print(f"qmllint reported on {seen} of {len(files)} files")
        refused += 1
    for rule in rules:
        if not rule["used"]:
            print(f"{rule['where']}: no warning needs this rule any more")
            refused += 1
    return 1 if refused else 0


if __name__ == "__main__":
    sys.exit(main())
