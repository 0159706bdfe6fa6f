"""Finds the special calls of an environment script.

The script arrives on standard input as UTF-8. One JSON object goes to standard output:
{"calls": [...], "longest": "..."} or, when the script cannot be used, {"error": {"line": N,
"message": "..."}}. Positions are [line from 1, column, end line, end column] with columns
counted in UTF-8 bytes, as Python reports them.
"""

import ast
import json
import re
import sys

# Calls that stand as statements of their own, and collided, which is a value.
STATEMENTS = ("reward", "terminate", "truncate", "add_observation_space", "add_action_space")
SPECIAL = STATEMENTS + ("collided",)

# Parameter names, so that keyword arguments map onto positions.
PARAMETERS = {
    "reward": ("value", "name"),
    "collided": ("a", "b"),
    "terminate": (),
    "truncate": (),
    "add_observation_space": ("low", "high"),
    "add_action_space": ("low", "high"),
}
REQUIRED = {"reward": 1, "collided": 2, "terminate": 0, "truncate": 0,
            "add_observation_space": 2, "add_action_space": 2}

# Every word of the text, identifiers in strings and comments included: a generated name longer
# than all of them cannot meet anything the script writes.
WORD = re.compile(r"[^\W\d]\w*")


class ScriptError(Exception):
    def __init__(self, line, message):
        super().__init__(message)
        self.line = line
        self.message = message


def span(node):
    return [node.lineno, node.col_offset, node.end_lineno, node.end_col_offset]


def parents_of(tree):
    parents = {}
    for node in ast.walk(tree):
        for child in ast.iter_child_nodes(node):
            parents[child] = node
    return parents


def environment_classes(tree):
    """The top-level classes derived from BaseEnv, directly or through another of them."""
    names = {"BaseEnv"}
    found = set()
    for node in tree.body:
        if isinstance(node, ast.ClassDef) and any(
                isinstance(base, ast.Name) and base.id in names for base in node.bases):
            names.add(node.name)
            found.add(node)
    return found


def method_of(node, parents):
    """(method, class) of the method that holds node, or (None, None) outside any method."""
    child = node
    parent = parents.get(child)
    while parent is not None:
        if isinstance(child, (ast.FunctionDef, ast.AsyncFunctionDef)) and isinstance(parent, ast.ClassDef):
            return child, parent
        child, parent = parent, parents.get(parent)
    return None, None


def receiver(method):
    """The first parameter of a method, or None for a static method or one without any."""
    static = any(isinstance(d, ast.Name) and d.id == "staticmethod" for d in method.decorator_list)
    params = method.args.posonlyargs + method.args.args
    return None if static or not params else params[0].arg


def special_name(call, parents, environments):
    """(name, receiver) of a call of the vocabulary, or None for any other call.

    A plain name counts, and an attribute of the method's own object (self.reward), inside the
    methods of the environment class; a call on any other object (proc.terminate()), and a
    helper class's call of its own methods, are the user's own.
    """
    func = call.func
    method, owner_class = method_of(call, parents)
    in_environment = owner_class in environments
    if isinstance(func, ast.Name) and func.id in SPECIAL:
        return func.id, receiver(method) if in_environment else None
    if (in_environment and isinstance(func, ast.Attribute) and func.attr in SPECIAL
            and isinstance(func.value, ast.Name)):
        owner = receiver(method)
        if owner is not None and func.value.id in ("self", owner):
            return func.attr, func.value.id
    return None


def bind(name, call):
    """Maps the call's arguments onto the parameters of name."""
    params = PARAMETERS[name]
    bound = {}
    for i, arg in enumerate(call.args):
        if isinstance(arg, ast.Starred):
            raise ScriptError(call.lineno, "%s() takes no * arguments" % name)
        if i >= len(params):
            raise ScriptError(call.lineno, "%s() takes %d arguments, %d given" % (name, len(params), len(call.args)))
        bound[params[i]] = arg
    for keyword in call.keywords:
        if keyword.arg is None:
            raise ScriptError(call.lineno, "%s() takes no ** arguments" % name)
        if keyword.arg not in params:
            raise ScriptError(call.lineno, "%s() has no argument '%s'" % (name, keyword.arg))
        if keyword.arg in bound:
            raise ScriptError(call.lineno, "%s() got argument '%s' twice" % (name, keyword.arg))
        bound[keyword.arg] = keyword.value
    for param in params[:REQUIRED[name]]:
        if param not in bound:
            raise ScriptError(call.lineno, "%s() is missing its argument '%s'" % (name, param))
    return bound


def record(call, name, owner, parents):
    if owner is None:
        raise ScriptError(call.lineno, "%s() can only be used inside a method of the environment class" % name)
    if name in STATEMENTS:
        statement = parents.get(call)
        if not isinstance(statement, ast.Expr) or span(statement) != span(call):
            raise ScriptError(call.lineno, "%s() must stand as a statement of its own" % name)
    bound = bind(name, call)
    entry = {"name": name, "line": call.lineno, "call": span(call), "callee": span(call.func), "receiver": owner}
    if name == "reward":
        entry["value"] = span(bound["value"])
        label = bound.get("name")
        if label is not None:
            if not (isinstance(label, ast.Constant) and isinstance(label.value, str)):
                raise ScriptError(call.lineno, "the name of a reward must be a string literal")
            entry["label"] = label.value
    return entry


def analyse(source):
    if "\0" in source:
        raise ScriptError(source.count("\n", 0, source.index("\0")) + 1, "the script contains a null byte")
    try:
        tree = ast.parse(source)
    except SyntaxError as error:
        raise ScriptError(error.lineno or 0, error.msg)
    parents = parents_of(tree)
    environments = environment_classes(tree)
    if not environments:
        # Said before any call outside it is refused for standing outside the class.
        raise ScriptError(0, "the script has no class derived from BaseEnv")
    calls = []
    for node in ast.walk(tree):
        if isinstance(node, ast.Call):
            found = special_name(node, parents, environments)
            if found is not None:
                calls.append(record(node, found[0], found[1], parents))
    calls.sort(key=lambda entry: entry["call"])
    longest = ""
    for match in WORD.finditer(source):
        if len(match.group()) > len(longest):
            longest = match.group()
    return {"calls": calls, "longest": longest}


def main():
    source = sys.stdin.buffer.read().decode("utf-8")
    try:
        reply = analyse(source)
    except ScriptError as error:
        reply = {"error": {"line": error.line, "message": error.message}}
    except RecursionError:
        reply = {"error": {"line": 0, "message": "the script is nested too deeply"}}
    sys.stdout.write(json.dumps(reply, allow_nan=False, ensure_ascii=True))
    sys.stdout.flush()


main()
