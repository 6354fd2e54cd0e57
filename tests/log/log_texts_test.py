#!/usr/bin/env python3
"""Every text that the library writes into a log has its row in docs/logging.md, and every row a text.

Usage: log_texts_test.py SOURCE_TREE [--print]

A text is what stays of a log call when its values are taken out: the format of a printf-like call
without colours and line ends, or the pieces of a browser log line with "…" for each value.
"""
import itertools
import pathlib
import re
import sys

FOLDERS = ("display_source", "interface", "log", "vmp")
PRINTF_LIKE = {"printf": 0, "puts": 0, "fprintf": 1, "MLOG_ERROR": 0, "MLOG_INFO": 0,
               "MLOG_DEBUG": 0, "MLOG_INFO_AT": 1, "EVLOG_INFO": 0, "EVLOG_DEBUG": 0,
               "OBJECT_LOG_INFO_AT": 2, "OBJECT_LOG_DEBUG_AT": 2}
STREAM_LIKE = {"BLOG_INFO": 1, "BLOG_FAILURE": 1, "BLOG_INFO_AT": 2, "BLOG_FAILURE_AT": 2,
               "BLOG_SCOPE": 1, "writeBrowserLog": 3}
# Texts that reach their log call through a variable.
STORED = re.compile(r'(?:return|\bfailed\()\s*("get [^"]* fail ?"|"xml\w+ fail")')
CHOICE = re.compile(r'.*\?\s*("[^"]*")\s*:\s*("[^"]*")', re.S)
CALL = re.compile(r"\b(" + "|".join([*PRINTF_LIKE, *STREAM_LIKE]) + r")\(")
TOKEN = re.compile(r'"(?:\\.|[^"\\])*"|\'(?:\\.|[^\'\\])*\'|.', re.S)
LITERAL = re.compile(r'"((?:\\.|[^"\\])*)"')


def without_comments(code):
    pattern = re.compile(r'"(?:\\.|[^"\\])*"|//[^\n]*|/\*.*?\*/', re.S)
    code = pattern.sub(lambda m: m[0] if m[0][0] == '"' else " ", code)
    return re.sub(r"^\s*#define(?:.*\\\n)*.*$", "", code, flags=re.M)


def arguments(code, start):
    """The arguments of the call whose bracket has just opened."""
    depth, found, current = 0, [], ""
    for token in TOKEN.findall(code[start:]):
        if token == ")" and depth == 0:
            break
        depth += {"(": 1, "{": 1, "[": 1, ")": -1, "}": -1, "]": -1}.get(token, 0)
        if token == "," and depth == 0:
            found, current = [*found, current], ""
        else:
            current += token
    return [argument.strip() for argument in [*found, current]]


def literal(argument, constants):
    """The text of an argument that is nothing but literals and named texts, or None."""
    argument = re.sub(r"\bk[A-Z]\w*", lambda m: constants.get(m[0], m[0]), argument)
    if LITERAL.sub("", argument).strip() or not argument:
        return None
    text = "".join(LITERAL.findall(argument))
    text = re.sub(r"\\033\[\d+m|\\[nr]", "", text)
    return text.replace('\\"', '"')


def piece(argument, constants):
    """What an argument of a browser log line may add to the text."""
    choice = CHOICE.fullmatch(argument)
    texts = [literal(each, constants) for each in (choice.groups() if choice else [argument])]
    return ["…" if text is None else text for text in texts]


def texts_of(code):
    code = without_comments(code)
    constants = dict(re.findall(r'constexpr char (k\w+)\[\] =\s*("(?:\\.|[^"\\])*");', code))
    for call in CALL.finditer(code):
        values = arguments(code, call.end())
        if call[1] in PRINTF_LIKE:
            texts = [literal((values + [""] * 5)[PRINTF_LIKE[call[1]]], constants) or ""]
        else:
            pieces = [piece(value, constants) for value in values[STREAM_LIKE[call[1]]:]
                      if value != "std::hex"]
            texts = map("".join, itertools.product(*pieces))
        yield from (text.strip() for text in texts if text.strip("…"))
    yield from (stored[1].strip('" ') for stored in STORED.finditer(code))


def main():
    root = pathlib.Path(sys.argv[1])
    in_code = {}
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in (".cpp", ".h"):
                for text in texts_of(path.read_text()):
                    in_code.setdefault(text, path.relative_to(root))
    if "--print" in sys.argv:
        print("\n".join(f"{path}: {text}" for text, path in in_code.items()))
        return 0
    page = (root / "docs" / "logging.md").read_text()
    rows = {row.replace("\\|", "|") for row in re.findall(r"^\| `(.*?)` \|", page, re.M)}
    for text in sorted(in_code.keys() - rows):
        print(f"{in_code[text]}: no row for `{text}`")
    for row in sorted(rows - in_code.keys()):
        print(f"docs/logging.md: nobody writes `{row}`")
    print(f"{len(in_code)} texts, {len(rows)} rows")
    return 0 if in_code and rows == in_code.keys() else 1


sys.exit(main())
