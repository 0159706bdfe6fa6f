"""Finds the environment class of a rewritten environment script.

The script arrives on standard input as UTF-8. One JSON object goes to standard output:
{"envname": "..."} naming the last top-level class that lists BaseEnv among its bases, or
{"error": {"line": N, "message": "..."}} when the script does not compile or has no such class.
"""

import ast
import json
import sys


def analyse(source):
    try:
        tree = ast.parse(source)
        # Compiled as the environment compiles it, so that what only the compiler refuses (a
        # future import below other statements, a return outside a function) fails the export
        # rather than the import of the package.
        compile(tree, "<script>", "exec", dont_inherit=True)
    except SyntaxError as error:
        return {"error": {"line": error.lineno or 0, "message": error.msg}}
    name = None
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            if any(isinstance(base, ast.Name) and base.id == "BaseEnv" for base in node.bases):
                name = node.name
    if name is None:
        return {"error": {"line": 0, "message": "the script has no class derived from BaseEnv"}}
    return {"envname": name}


def main():
    source = sys.stdin.buffer.read().decode("utf-8")
    try:
        reply = analyse(source)
    except (RecursionError, ValueError) as error:
        reply = {"error": {"line": 0, "message": str(error) or "the script cannot be parsed"}}
    sys.stdout.write(json.dumps(reply, allow_nan=False, ensure_ascii=True))
    sys.stdout.flush()


main()
