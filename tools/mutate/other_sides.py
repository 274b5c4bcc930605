#!/usr/bin/env python3
"""Finds rules with two or more sides of which the mutation lists break only some.

    tools/mutate/other_sides.py --report [LIST ...]   # tell the one-sided rules
    tools/mutate/other_sides.py LIST ...              # append lines for the missing sides

A rule here is a spot of the code with sibling sides:

  operand   the operands of `a && b` / `a || b` (conditions over several lines too)
  bound     two comparisons of one value joined by && / || (`x >= lo && x < hi`):
            one relation is moved by a line (`<` to `<=`), the other is not
  clamp     the two bounds of `std::clamp(v, lo, hi)` or of a nested
            `std::min(std::max(v, lo), hi)`
  ternary   the two branches of `c ? a : b`
  switch    the cases of one switch (a case counts as broken when a line touches
            its labels or a body of at most two lines)
  axis      a line that breaks a width, x, left, right, column or horizontal
            piece whose twin (height, y, top, bottom, row, vertical) in the same
            file no line breaks

Every list in tests/mutations/ counts when telling which sides are broken (a side
is broken when a line changes text inside it alone, or leaves it out while
keeping its siblings). For each missing side of a rule with a broken side the
script builds a line: its old text is the smallest run of whole source lines
around the change that occurs once in the file, and the runner's own matching
must turn it into exactly the intended source. A candidate it cannot build that
way is reported, never written. Lines go to the list of the line they mirror,
at the end of its section "# The other side of each two-sided rule whose one
side is broken above." (made at the end of the list if missing), named
"<mirrored line's name>, the other side: <what changes>", with the mirrored
line's tests and every other suite a line of any list names for that file. Review every written line by hand before running it.
"""

import argparse
import collections
import importlib.util
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
_spec = importlib.util.spec_from_file_location("mutate_run", HERE / "run.py")
runner = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(runner)

CHECKOUT = runner.CHECKOUT
SECTION = "# The other side of each two-sided rule whose one side is broken above."
SHAPES = ("operand", "bound", "clamp", "ternary", "switch", "axis")
MAX_CONTEXT_LINES = 6
RELATIONS = ("<=", ">=", "<", ">")
FLIP = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}
OPENERS = {"(": ")", "[": "]", "{": "}"}
AXIS_PAIRS = [("width", "height"), ("x", "y"), ("left", "top"), ("right", "bottom"),
              ("column", "row"), ("columns", "rows"), ("cols", "rows"), ("col", "row"),
              ("horizontal", "vertical")]


# ---------------------------------------------------------------- source text

def mask(text):
    """Blanks comments, string and character literals and preprocessor lines,
    keeping every offset and newline."""
    out = list(text)
    i, n = 0, len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":
            j = i
            while j < n and text[j] != "\n":
                if text[j] == "\\" and j + 1 < n and text[j + 1] == "\n":
                    j += 1
                j += 1
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
            continue
        if c == "\n":
            line_start = True
            i += 1
            continue
        if not c.isspace():
            line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
            continue
        m = re.match(r'R"([^(\s]*)\(', text[i:i + 20])
        if m and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            for k in range(i + 1, j - 1):
                if out[k] != "\n":
                    out[k] = " "
            i = j
            continue
        if c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
            continue
        i += 1
    return "".join(out)


def match_brackets(masked):
    pairs, stack = {}, []
    for i, c in enumerate(masked):
        if c in OPENERS:
            stack.append(i)
        elif c in ")]}":
            if stack and OPENERS[masked[stack[-1]]] == c:
                pairs[stack.pop()] = i
            else:
                stack.clear()
    return pairs


class Source:
    def __init__(self, path):
        self.path = path
        self.text = (CHECKOUT / path).read_text(encoding="utf-8")
        self.masked = mask(self.text)
        self.pairs = match_brackets(self.masked)
        self.closers = {v: k for k, v in self.pairs.items()}

    def top_split(self, start, end, sep):
        """Splits [start, end) at top-level occurrences of sep (spaced for && and ||)."""
        parts, i, cur = [], start, start
        m = self.masked
        while i < end:
            if m[i] in OPENERS and i in self.pairs:
                i = self.pairs[i] + 1
                continue
            if m.startswith(sep, i):
                ok = True
                if sep in ("&&", "||"):
                    ok = m[i - 1:i].isspace() and m[i + 2:i + 3].isspace()
                if ok:
                    parts.append((cur, i))
                    i += len(sep)
                    cur = i
                    continue
            i += 1
        parts.append((cur, end))
        return parts

    def trim(self, start, end):
        while start < end and self.masked[start].isspace():
            start += 1
        while end > start and self.masked[end - 1].isspace():
            end -= 1
        return start, end

    def line_of(self, pos):
        return self.text.count("\n", 0, pos) + 1


# ---------------------------------------------------------------- mutations

class Located:
    """A mutation of the lists, placed in its source: the range of source text it changes."""

    def __init__(self, m, src):
        self.m = m
        self.src = src
        self.ok = False
        text = src.text
        count = text.count(m.old)
        if count == 0 or (m.nth == 0 and count > 1) or m.nth > count:
            return
        pos = -1
        for _ in range(max(m.nth, 1)):
            pos = text.index(m.old, pos + 1)
        old, new = m.old, m.new
        p = 0
        while p < len(old) and p < len(new) and old[p] == new[p]:
            p += 1
        s = 0
        while s < len(old) - p and s < len(new) - p and old[-1 - s] == new[-1 - s]:
            s += 1
        self.start, self.end = pos + p, pos + len(old) - s
        self.pos = pos
        self.after = text[:pos] + new + text[pos + len(old):]
        self.delta = len(new) - len(old)
        self.ok = True

    def mutated_region(self, start, end):
        """The text of [start, end) after the change, or None when the change reaches outside it."""
        if self.start < start or self.end > end:
            return None
        return self.after[start:end + self.delta]


def load_lists(paths):
    lists = {}
    for p in paths:
        try:
            lists[p] = runner.parse_list(p)
        except runner.ListError as e:
            print(f"skipped: {e}", file=sys.stderr)
    return lists


# ---------------------------------------------------------------- rules

class Rule:
    def __init__(self, shape, src, region, sides, **extra):
        self.shape = shape
        self.src = src
        self.region = region  # (start, end)
        self.sides = sides    # list of (start, end)
        self.extra = extra
        self.covered = [[] for _ in sides]

    def key(self):
        return (self.shape, self.src.path, self.region, tuple(self.sides))

    def side_text(self, i):
        s, e = self.sides[i]
        return " ".join(self.src.text[s:e].split())


def statement_regions(src):
    """Regions between ; { } at every level (the bodies of blocks, outside brackets)."""
    m = src.masked
    regions = []
    bounds = [-1]
    i = 0
    while i < len(m):
        c = m[i]
        if c in "([" and i in src.pairs:
            i = src.pairs[i] + 1
            continue
        if c in ";{}":
            bounds.append(i)
        i += 1
    bounds.append(len(m))
    for a, b in zip(bounds, bounds[1:]):
        regions.append((a + 1, b))
    return regions


HEAD_KEYWORD = re.compile(r"(?:if|while|for|switch|else|return|co_return|do|case\b[^:;]*?:(?!:)|default\s*:|"
                          r"[A-Za-z_]\w*\s*:(?!:))")


def expression_of(src, start, end):
    """Strips control heads, labels, `return` and an assignment's target from a statement."""
    m = src.masked
    while True:
        start, end = src.trim(start, end)
        k = HEAD_KEYWORD.match(m, start, end)
        if not k or (k.end() < end and (m[k.end() - 1].isalnum() and (m[k.end()].isalnum() or m[k.end()] == "_"))):
            break
        j = k.end()
        while j < end and m[j].isspace():
            j += 1
        if j < end and m[j] == "(" and j in src.pairs and k.group(0) in ("if", "while", "for", "switch"):
            j = src.pairs[j] + 1
        elif k.group(0) in ("if", "while", "for", "switch"):
            break
        start = j
    # an assignment: take its right side (top level, not == <= >= !=)
    i = start
    while i < end:
        c = m[i]
        if c in OPENERS and i in src.pairs:
            i = src.pairs[i] + 1
            continue
        if c == "=" and m[i + 1:i + 2] != "=" and m[i - 1:i] not in ("=", "!", "<", ">"):
            start = i + 1
            break
        if c == "=" and m[i - 1:i] in ("<", ">") and m[i - 2:i - 1] == m[i - 1:i]:  # <<= >>=
            start = i + 1
            break
        i += 1
    return src.trim(start, end)


def ternary_split(src, start, end):
    """(cond, a, b) ranges of a top-level `c ? a : b`, or None."""
    m = src.masked
    i, q = start, -1
    while i < end:
        c = m[i]
        if c in OPENERS and i in src.pairs:
            i = src.pairs[i] + 1
            continue
        if c == "?":
            if q < 0:
                q = i
                depth = 1
            else:
                depth += 1
        elif c == ":" and q >= 0 and m[i + 1:i + 2] != ":" and m[i - 1:i] != ":":
            depth -= 1
            if depth == 0:
                return (start, q), (q + 1, i), (i + 1, end)
        i += 1
    return None


RELATION = re.compile(r"^(.+?)\s(<=|>=|<|>)\s(.+)$", re.S)


def relation_of(text):
    t = " ".join(text.split())
    if "<<" in t or ">>" in t or "->" in t and re.search(r"\s(<=|>=|<|>)\s", t) is None:
        return None
    found = re.findall(r"\s(<=|>=|<|>)\s", t)
    if len(found) != 1 or "&&" in t or "||" in t or "?" in t:
        return None
    r = RELATION.match(t)
    return (r.group(1).strip(), r.group(2), r.group(3).strip()) if r else None


def expression_rules(src, start, end, out):
    start, end = src.trim(start, end)
    if start >= end:
        return
    t = ternary_split(src, start, end)
    if t:
        cond, a, b = (src.trim(*r) for r in t)
        out.append(Rule("ternary", src, (start, end), [a, b]))
        for r in (cond, a, b):
            expression_rules(src, r[0], r[1], out)
        return
    for op in ("||", "&&"):
        parts = [src.trim(*p) for p in src.top_split(start, end, op)]
        if len(parts) < 2:
            continue
        if any(s >= e for s, e in parts):
            return
        out.append(Rule("operand", src, (start, end), parts, op=op))
        rels = [relation_of(src.text[s:e]) for s, e in parts]
        for i in range(len(parts)):
            for j in range(i + 1, len(parts)):
                ri, rj = rels[i], rels[j]
                if ri and rj and ({ri[0], ri[2]} & {rj[0], rj[2]}):
                    out.append(Rule("bound", src, (start, end), [parts[i], parts[j]], op=op))
        for s, e in parts:
            expression_rules(src, s, e, out)
        return


def call_args(src, open_paren):
    close = src.pairs.get(open_paren)
    if close is None:
        return None
    return [src.trim(*p) for p in src.top_split(open_paren + 1, close, ",")], close


CONSTANT_LIKE = re.compile(r"^-?(?:[\d.]+[a-zA-Z]*|k[A-Z]\w*|[A-Z][A-Z0-9_]+|[\w:]*::k[A-Z]\w*)$")


def clamp_rules(src, out):
    m = src.masked
    for c in re.finditer(r"std::clamp\s*(<[^;()]*>)?\s*\(", m):
        got = call_args(src, c.end() - 1)
        if not got or len(got[0]) != 3:
            continue
        args, close = got
        out.append(Rule("clamp", src, (c.start(), close + 1), [args[1], args[2]],
                        form="clamp", args=args, targs=c.group(1) or ""))
    for c in re.finditer(r"std::(min|max)\s*(<[^;()]*>)?\s*\(", m):
        got = call_args(src, c.end() - 1)
        if not got or len(got[0]) != 2:
            continue
        args, close = got
        other = "max" if c.group(1) == "min" else "min"
        for k, (s, e) in enumerate(args):
            inner = re.match(r"std::" + other + r"\s*(<[^;()]*>)?\s*\(", m[s:e])
            if not inner:
                continue
            got2 = call_args(src, s + inner.end() - 1)
            if not got2 or len(got2[0]) != 2 or got2[1] != e - 1:
                continue
            inargs = got2[0]
            consts = [bool(CONSTANT_LIKE.match(src.text[a:b].strip())) for a, b in inargs]
            value = None
            if consts.count(True) == 1:
                value = inargs[consts.index(False)]
            outer_bound = args[1 - k]
            inner_side = (s, e)
            if value:
                bound = inargs[consts.index(True)]
                inner_side = bound
            out.append(Rule("clamp", src, (c.start(), close + 1), [inner_side, outer_bound],
                            form="nested", inner=(s, e), value=value))


def switch_rules(src, out):
    m = src.masked
    for sw in re.finditer(r"\bswitch\s*\(", m):
        head = sw.end() - 1
        if head not in src.pairs:
            continue
        j = src.pairs[head] + 1
        while j < len(m) and m[j].isspace():
            j += 1
        if j >= len(m) or m[j] != "{" or j not in src.pairs:
            continue
        body_start, body_end = j + 1, src.pairs[j]
        labels = []
        i = body_start
        while i < body_end:
            if m[i] in OPENERS and i in src.pairs and m[i] != "{":
                i = src.pairs[i] + 1
                continue
            if m[i] == "{" and i in src.pairs:
                i = src.pairs[i] + 1
                continue
            lab = re.compile(r"\b(case\b[^;]*?[^:]:(?!:)|default\s*:)").match(m, i)
            if lab and (i == 0 or not (m[i - 1].isalnum() or m[i - 1] == "_")):
                labels.append((i, lab.end()))
                i = lab.end()
                continue
            i += 1
        if len(labels) < 2:
            continue
        sides, groups = [], []
        for k, (s, e) in enumerate(labels):
            nxt = labels[k + 1][0] if k + 1 < len(labels) else body_end
            if groups and not m[groups[-1][-1][1]:s].strip():
                groups[-1].append((s, e))
            else:
                groups.append([(s, e)])
        for k, g in enumerate(groups):
            nxt = groups[k + 1][0][0] if k + 1 < len(groups) else body_end
            sides.append((g[0][0], src.trim(g[0][0], nxt)[1]))
        out.append(Rule("switch", src, (body_start, body_end), sides, labels=groups))


def find_rules(src):
    out = []
    regions = statement_regions(src)
    pieces = []
    for o, c in src.pairs.items():
        # the arguments of a call, the parts of a for header, the items of a braced list
        if src.masked[o] in "([" or ";" not in src.masked[o:c]:
            for a, b in src.top_split(o + 1, c, ";"):
                pieces += src.top_split(a, b, ",")
    for s, e in regions:
        s, e = expression_of(src, s, e)
        pieces += src.top_split(s, e, ",")
    for s, e in pieces:
        s, e = expression_of(src, s, e)
        expression_rules(src, s, e, out)
    clamp_rules(src, out)
    switch_rules(src, out)
    seen, rules = set(), []
    for r in out:
        if r.key() not in seen:
            seen.add(r.key())
            rules.append(r)
    return rules


def side_hit(rule, loc):
    """The side a located mutation breaks alone, or None."""
    rs, re_ = rule.region
    if loc.start == loc.end:
        if not rs <= loc.start <= re_:
            return None
        added = loc.after[loc.start:loc.start + loc.delta].strip()
        if rule.shape == "operand" and (added.startswith(rule.extra["op"]) or added.endswith(rule.extra["op"])):
            return None  # a new operand beside the others breaks none of them
    elif loc.end <= rs or loc.start >= re_ or (loc.start < rs and loc.end > re_):
        return None
    hits = []
    for i, (s, e) in enumerate(rule.sides):
        if loc.start == loc.end:
            if s <= loc.start <= e:
                hits.append(i)
        elif loc.start < e and loc.end > s:
            hits.append(i)
    if len(hits) == 1:
        return hits[0]
    # left out while the siblings stay
    after = loc.mutated_region(rs, re_)
    if after is None:
        return None
    texts = [" ".join(rule.src.text[s:e].split()) for s, e in rule.sides]
    flat = " ".join(after.split())
    gone = [i for i, t in enumerate(texts) if t not in flat]
    if len(gone) == 1 and len(set(texts)) == len(texts):
        return gone[0]
    return None


def is_flip(rule, i, loc):
    s, e = rule.sides[i]
    after = loc.mutated_region(s, e)
    if after is None:
        return False
    a, b = relation_of(rule.src.text[s:e]), relation_of(after)
    return bool(a and b and a[0] == b[0] and a[2] == b[2] and a[1] != b[1])


# ---------------------------------------------------------------- axis twins

def _split_ident(word):
    return re.findall(r"[A-Z]+(?![a-z])|[A-Z]?[a-z]+|\d+|_+", word)


AXIS = {}
for _a, _b in AXIS_PAIRS:
    AXIS.setdefault(_a, _b)
    AXIS.setdefault(_b, _a)


def _case_like(model, word):
    if model.isupper() and len(model) > 1:
        return word.upper()
    if model[0].isupper():
        return word[0].upper() + word[1:]
    return word


def swap_axes(text):
    def ident(mo):
        word = mo.group(0)
        if word in ("w", "h"):
            return "h" if word == "w" else "w"
        segs = _split_ident(word)
        if "".join(segs) != word:
            return word
        out = []
        for s in segs:
            low = s.lower()
            if low in AXIS:
                out.append(_case_like(s, AXIS[low]))
            else:
                out.append(s)
        return "".join(out)
    return re.sub(r"[A-Za-z_]\w*", ident, text)


# ---------------------------------------------------------------- building lines

def build_line(src, start, end, replacement):
    """(old, new, nth) for replacing [start, end) of the source, or (None, why)."""
    text = src.text
    target = text[:start] + replacement + text[end:]
    a = text.rfind("\n", 0, start) + 1
    b = text.find("\n", end)
    b = len(text) if b < 0 else b
    for grow in range(MAX_CONTEXT_LINES):
        old = text[a:b]
        new = old[:start - a] + replacement + old[end - a:]
        if text.count(old) == 1 and old.strip():
            fake = runner.Mutation(Path("-"), 0, "-", old=old, new=new)
            got, _ = runner.apply_mutation(text, fake)
            if got == target and old != new:
                return old, new
            return None, "the change does not apply exactly"
        if grow % 2 == 0 and b < len(text):
            nb = text.find("\n", b + 1)
            b = len(text) if nb < 0 else nb
        elif a > 0:
            a = text.rfind("\n", 0, a - 1) + 1
    return None, "no run of up to %d lines around it occurs once" % MAX_CONTEXT_LINES


def format_entry(name, path, tests, old, new):
    def field(key, value):
        if "\n" in value or value != value.strip("\n"):
            return f"{key}:\n<<<\n{value}\n>>>"
        return f"{key}: {value}"
    return f"mutation: {name}\nfile: {path}\ntests: {' '.join(tests)}\n{field('old', old)}\n{field('new', new)}\n"


def short(text, limit=70):
    t = " ".join(text.split())
    return t if len(t) <= limit else t[:limit - 3] + "..."


def candidates_for(rule, i, mirror):
    """Yields (what changes, start, end, replacement) for breaking side i of a rule."""
    src = rule.src
    s, e = rule.sides[i]
    text = src.text
    if rule.shape == "operand":
        parts = rule.sides
        if i + 1 < len(parts):
            cut = (s, parts[i + 1][0])
        else:
            cut = (parts[i - 1][1], e)
        return [(f"`{short(text[s:e])}` left out", cut[0], cut[1], "")]
    if rule.shape == "bound":
        rel = relation_of(text[s:e])
        if not rel:
            return []
        opm = re.search(r"\s(" + re.escape(rel[1]) + r")\s", text[s:e])
        o = s + opm.start(1)
        new = FLIP[rel[1]]
        flipped = text[s:o] + new + text[o + len(rel[1]):e]
        return [(f"`{short(text[s:e])}` made `{short(flipped)}`", o, o + len(rel[1]), new)]
    if rule.shape == "ternary":
        other = rule.sides[1 - i]
        return [(f"`{short(text[s:e])}` made `{short(text[other[0]:other[1]])}`", s, e, text[other[0]:other[1]])]
    if rule.shape == "clamp":
        if rule.extra["form"] == "clamp":
            v, lo, hi = (text[a:b] for a, b in rule.extra["args"])
            rs, re_ = rule.region
            targs = rule.extra["targs"]
            if i == 0:
                return [(f"the lower bound `{short(lo)}` left out", rs, re_, f"std::min{targs}({v}, {hi})")]
            return [(f"the upper bound `{short(hi)}` left out", rs, re_, f"std::max{targs}({v}, {lo})")]
        rs, re_ = rule.region
        ins, ine = rule.extra["inner"]
        if i == 1:
            return [(f"the outer bound `{short(text[s:e])}` left out", rs, re_, text[ins:ine])]
        value = rule.extra["value"]
        if not value:
            return []
        return [(f"the inner bound `{short(text[s:e])}` left out", ins, ine, text[value[0]:value[1]])]
    if rule.shape == "switch":
        return switch_candidate(rule, i, mirror)
    return []


STATEMENT_WORDS = {"return", "break", "continue", "goto", "co_return", "throw", "delete", "else", "if",
                   "for", "while", "do", "switch", "case", "default", "co_await", "co_yield"}
DECLARATION = re.compile(r"^(?:(?:const|constexpr|static|auto)\s+)*([A-Za-z_][\w:]*)(?:<[^;]*>)?[\s*&]+\w+\s*(?:=|\{|;|\(|\[)")


def case_body(rule, k):
    """(labels, body start, body end) of side k, or None when its body declares a name
    at the switch's own level (moving it would cross an initialisation)."""
    src = rule.src
    s, e = rule.sides[k]
    body_s, body_e = src.trim(rule.extra["labels"][k][-1][1], e)
    if body_s >= body_e:
        return None
    for a, b in src.top_split(body_s, body_e, ";"):
        a, b = src.trim(a, b)
        d = DECLARATION.match(src.masked[a:b + 1])
        if d and d.group(1) not in STATEMENT_WORDS:
            return None
    labels = " ".join(" ".join(src.text[a:b].split()) for a, b in rule.extra["labels"][k])
    return labels, body_s, body_e


def breaks_case(rule, k, loc):
    """A line breaks a case as a value of its switch when it touches the case's labels
    or a body of at most two lines without a block (the case maps its value to a result); a change
    deep in a longer body breaks that body's own logic, not the choice between values."""
    labels = rule.extra["labels"][k]
    if any(loc.start < b and loc.end > a for a, b in labels) or any(a <= loc.start <= b for a, b in labels):
        return True
    got = case_body(rule, k)
    if not got:
        return False
    body = rule.src.masked[got[1]:got[2]]
    return body.count("\n") <= 1 and "{" not in body


def switch_candidate(rule, i, mirror_side):
    mine = case_body(rule, i)
    if not mine:
        return []
    text = rule.src.text
    own = " ".join(text[mine[1]:mine[2]].split())
    others = []
    for k in range(len(rule.sides)):
        theirs = case_body(rule, k) if k != i else None
        if theirs and " ".join(text[theirs[1]:theirs[2]].split()) != own:
            others.append((k != mirror_side, theirs[2] - theirs[1], k, theirs))
    if not others:
        return []
    theirs = min(others)[3]
    return [(f"`{short(mine[0], 40)}` does what `{short(theirs[0], 40)}` does", mine[1], mine[2],
             text[theirs[1]:theirs[2]])]


# ---------------------------------------------------------------- the work

def base_name(m):
    """A line's name without the other-side part of a line that mirrors another."""
    return m.name.split(", the other side: ")[0]


class Finding:
    def __init__(self, shape, list_path, mirror, path, line, what, entry=None, why=""):
        self.shape, self.list_path, self.mirror = shape, list_path, mirror
        self.path, self.line, self.what, self.entry, self.why = path, line, what, entry, why


def analyse(all_lists, targets):
    sources, located = {}, collections.defaultdict(list)
    for lp, muts in all_lists.items():
        for m in muts:
            if m.file not in sources:
                try:
                    sources[m.file] = Source(m.file)
                except (OSError, UnicodeDecodeError):
                    sources[m.file] = None
            src = sources[m.file]
            if src is None:
                continue
            loc = Located(m, src)
            if loc.ok:
                located[m.file].append(loc)
    findings = []
    names = {m.name for muts in all_lists.values() for m in muts}
    suites = collections.defaultdict(list)  # every suite a line names for a file
    for muts in all_lists.values():
        for m in muts:
            suites[m.file] += [t for t in m.tests if t not in suites[m.file]]

    def tests_for(mirror):
        return mirror.tests + [t for t in suites[mirror.file] if t not in mirror.tests]
    made = set()

    def emit(shape, mirror, src, what, span, why="", line=0):
        name = f"{base_name(mirror)}, the other side: {what}"
        if name in names:
            return
        names.add(name)
        entry = None
        if not why:
            start, end, repl = span
            line = src.line_of(start)
            old, new_or_why = build_line(src, start, end, repl)
            if old is None:
                why = new_or_why
            elif (src.path, old, new_or_why) in made or any(
                    l.m.old == old and l.m.new == new_or_why for l in located[src.path]):
                return
            else:
                made.add((src.path, old, new_or_why))
                entry = format_entry(name, src.path, tests_for(mirror), old, new_or_why)
        findings.append(Finding(shape, mirror.list_path, mirror, src.path, line, what, entry, why))

    for path, locs in located.items():
        src = sources[path]
        for rule in find_rules(src):
            flips = [[] for _ in rule.sides]
            for loc in locs:
                k = side_hit(rule, loc)
                if k is None or (rule.shape == "switch" and not breaks_case(rule, k, loc)):
                    continue
                rule.covered[k].append(loc)
                if rule.shape == "bound" and is_flip(rule, k, loc):
                    flips[k].append(loc)
            hit = flips if rule.shape == "bound" else rule.covered
            done = [k for k in range(len(rule.sides)) if hit[k]]
            if not done or len(done) == len(rule.sides):
                continue
            mirror_side = done[0]
            mirror = min(hit[mirror_side], key=lambda l: (str(l.m.list_path), l.m.line)).m
            if mirror.list_path not in targets:
                continue
            for k in range(len(rule.sides)):
                if hit[k]:
                    continue
                cands = candidates_for(rule, k, mirror_side)
                if not cands:
                    emit(rule.shape, mirror, src, f"`{short(rule.side_text(k))}` broken", None,
                         why="no exact change for this shape", line=src.line_of(rule.sides[k][0]))
                    continue
                for what, s, e, repl in cands:
                    emit(rule.shape, mirror, src, what, (s, e, repl))
        # axis twins
        for loc in locs:
            m = loc.m
            if m.list_path not in targets or m.nth:
                continue
            twin_old, twin_new = swap_axes(m.old), swap_axes(m.new)
            if twin_old == m.old or src.text.count(twin_old) != 1 or twin_new == twin_old:
                continue
            tpos = src.text.index(twin_old)
            if tpos == loc.pos:
                continue
            twin = runner.Mutation(m.list_path, 0, "-", file=m.file, old=twin_old, new=twin_new)
            tl = Located(twin, src)
            if any(o.start < max(tl.end, tl.start + 1) and o.end > tl.start - (1 if o.start == o.end else 0)
                   for o in locs if o is not loc and not (o.start == loc.start and o.end == loc.end)):
                continue
            if swap_axes(twin_new) != m.new:
                continue
            words = sorted({w for w in re.findall(r"[A-Za-z_]\w*", m.old) if swap_axes(w) != w})
            what = "the same change on its twin (" + ", ".join(f"{w} for {swap_axes(w)}" for w in words[:3]) + ")"
            line = src.line_of(tpos)
            name = f"{base_name(m)}, the other side: {what}"
            if name in names:
                continue
            names.add(name)
            entry = format_entry(name, m.file, tests_for(m), twin_old, twin_new)
            findings.append(Finding("axis", m.list_path, m, m.file, line, what, entry))
    return findings


def insert_section(list_path, entries):
    text = list_path.read_text(encoding="utf-8")
    block = "\n".join(entries)
    lines = text.split("\n")
    at = None
    for i, l in enumerate(lines):
        if l.strip() == SECTION:
            at = i
            break
    if at is None:
        body = text.rstrip("\n") + "\n\n" + SECTION + "\n\n" + block
        list_path.write_text(body, encoding="utf-8")
        return
    end = len(lines)
    for j in range(at + 1, len(lines)):
        if lines[j].startswith("# ") and j > 0 and not lines[j - 1].strip():
            end = j
            break
    head = "\n".join(lines[:end]).rstrip("\n")
    tail = "\n".join(lines[end:])
    out = head + "\n\n" + block + ("\n" + tail if tail.strip() else "")
    list_path.write_text(out.rstrip("\n") + "\n", encoding="utf-8")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--report", action="store_true", help="tell the one-sided rules, write nothing")
    ap.add_argument("lists", nargs="*", type=Path)
    args = ap.parse_args()
    every = sorted(runner.LISTS.glob("*.mut"))
    targets = [p.resolve() for p in (args.lists or every)]
    all_lists = load_lists([p.resolve() for p in every] + [t for t in targets if t not in every])
    findings = analyse(all_lists, set(targets))
    by_shape = collections.Counter(f.shape for f in findings)
    written = collections.Counter()
    per_list = collections.defaultdict(list)
    for f in findings:
        rel = f.list_path.name
        if args.report or f.entry is None:
            state = "can write" if f.entry else f"not built: {f.why}"
            print(f"{rel}: {f.shape}: {f.path}:{f.line}: {f.mirror.name!r} -> {f.what} [{state}]")
        if f.entry and not args.report:
            per_list[f.list_path].append(f.entry)
    if not args.report:
        for lp, entries in per_list.items():
            insert_section(lp, entries)
            written[lp.name] = len(entries)
            print(f"{lp.name}: {len(entries)} line(s) written")
    print("one-sided per shape: " + ", ".join(f"{s} {by_shape[s]}" for s in SHAPES), file=sys.stderr)
    print(f"not built: {sum(1 for f in findings if f.entry is None)}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
