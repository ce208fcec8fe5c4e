#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks the API reference against the shared library: every function that
libkovra.so exports has its documented entry in the reference, with a
@param line for each of its parameters and a @return line unless it returns
nothing, and a place on the page of the functions by task (docs/tasks.md),
and the reference documents no function that the library does not export.

    scripts/check-docs.py [BUILD_DIRECTORY]     (default: build)

Run it after `cmake --build BUILD_DIRECTORY --target docs`; it reads the XML
that Doxygen writes beside the HTML (BUILD_DIRECTORY/docs/xml).
"""

import glob
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree


def exported_functions(library):
    symbols = subprocess.run(
        ["nm", "-D", "--defined-only", library], check=True, capture_output=True, text=True
    ).stdout
    # Names without their version (kovra_x@@KOVRA_1); the version node itself
    # is an absolute symbol.
    return {fields[-1].split("@")[0] for fields in map(str.split, symbols.splitlines()) if fields and fields[-2] != "A"}


def missing_parts(member):
    """The @param and @return lines that a function's entry lacks."""
    described = {
        name.text
        for item in member.iter("parameteritem")
        for name in item.iter("parametername")
    }
    missing = [
        "@param " + name
        for name in (param.findtext("declname") for param in member.findall("param"))
        if name and name not in described
    ]
    returns = any(section.get("kind") == "return" for section in member.iter("simplesect"))
    if (member.findtext("type") or "").strip() != "void" and not returns:
        missing.append("@return")
    return missing


def documented_functions(xml_directory):
    """The functions of the reference, each with whether it has a text, and
    the @param and @return lines that it lacks."""
    functions = {}
    missing = {}
    for path in glob.glob(os.path.join(xml_directory, "*.xml")):
        for member in ElementTree.parse(path).iter("memberdef"):
            if member.get("kind") != "function":
                continue
            text = "".join(
                "".join(member.find(part).itertext()) if member.find(part) is not None else ""
                for part in ("briefdescription", "detaileddescription")
            )
            name = member.findtext("name")
            functions[name] = functions.get(name, False) or bool(text.strip())
            missing[name] = missing_parts(member)
    return functions, missing


def functions_by_task():
    """The functions that the page of the functions by task names."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "tasks.md")
    with open(path, encoding="utf-8") as page:
        return set(re.findall(r"\b(kovra_\w+)\(\)", page.read()))


def main(arguments):
    build = arguments[1] if len(arguments) > 1 else "build"
    xml_directory = os.path.join(build, "docs", "xml")
    if not os.path.isdir(xml_directory):
        print("no reference in %s: build the docs target first" % xml_directory)
        return 1
    exported = {name for name in exported_functions(os.path.join(build, "libkovra.so")) if name.startswith("kovra_")}
    documented, missing = documented_functions(xml_directory)
    problems = ["exported without an entry in the reference: %s" % name for name in sorted(exported - set(documented))]
    problems += ["in the reference without a text: %s" % name for name in sorted(exported) if documented.get(name) is False]
    problems += ["in the reference but not exported: %s" % name for name in sorted(set(documented) - exported)]
    problems += ["%s lacks %s" % (name, ", ".join(missing[name])) for name in sorted(exported) if missing.get(name)]
    problems += ["not on the page of the functions by task (docs/tasks.md): %s" % name
                 for name in sorted(exported - functions_by_task())]
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print("the reference documents the %d exported functions, their parameters and results" % len(exported))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
