#!/usr/bin/env python3
"""Collects the texts that the design documents quote for each text-table key.

Usage: extract_texts.py DOC.md... > extracted.json

Finds every text key (file keys such as screens_home_screen.012, main.NNN, shared.*,
account_verification.*, permission_catalog.*, named keys) and the quoted texts attached to it,
in the forms the documents use:

  `key` "English" / "Arabic"        `key` "English" ("Arabic")      `key`, "English", "Arabic"
  `key` ("English", "Arabic")       "key" ("Arabic" / "English")    "English" (`key`)
  | `key` | "English" | "Arabic" |  `key` / .NNN | "A" / "B"         `key`, .NNN, .NNN | "A", "B", "C"
  key .NNN ("Arabic" / "English")   (a number alone stands for the last file key's family)

Each quoted text is sorted into English or Arabic by its letters; "\\n" in a quote is a line
break. The output maps each key to everything seen for it, with file and line, and lists the
keys mentioned with no text attached, so a person can review every conflict and gap.
"""
import json
import re
import sys
from collections import defaultdict

FAMILY = r"(?:screens|services|widgets_admin|widgets)_[a-z_]+"
KEY = (r"(?:" + FAMILY + r"\.(?:\d{3}|[a-z_]+)|main\.\d{3}|shared\.[a-z_]+|account_verification\.[a-z_]+"
       r"|permission_catalog\.(?:label\.|description\.)?[A-Za-z_]+)")
QUOTE = r'"((?:[^"\\\n]|\\.)*)"'
ARABIC = re.compile(r"[\u0600-\u06FF]")
FULL_FILE_KEY = re.compile(r"\b(" + FAMILY + r")\.\d{3}\b")
# ".033" or "key .033" standing alone: not part of a larger number or name.
SHORT_KEY = re.compile(r"(?<![\w.])(?:key )?\.(\d{3})(?![\d\w])")

TOKEN = re.compile(r"`(?P<bkey>" + KEY + r")`|\"(?P<qkey>" + KEY + r")\"|(?P<nkey>\x00(" + KEY + r")\x00)|"
                   + QUOTE.replace("(", "(?P<text>", 1) + r"|(?P<other>.)")


def lang(text):
    return "ar" if ARABIC.search(text) else "en"


def unescape(text):
    return text.replace("\\n", "\n").replace('\\"', '"')


def tokenize(line):
    out = []
    for m in TOKEN.finditer(line):
        key = m.group("bkey") or m.group("qkey") or (m.group("nkey") and m.group("nkey").strip("\x00"))
        if key:
            out.append(["key", key])
        elif m.group("text") is not None:
            out.append(["text", unescape(m.group("text"))])
        elif out and out[-1][0] == "sep":
            out[-1][1] += m.group("other")
        else:
            out.append(["sep", m.group("other")])
    return out


ATTACH_AFTER = re.compile(r"^\s*,?\s*\(?\s*$")     # key "x"   key ("x"   key, "x"
CONTINUE = re.compile(r"^\s*(?:/|,|\(|\)\s*\(|\)\s*/\s*\(?)\s*$|^\s*$")


def texts_after(tokens, i):
    res = []
    j = i + 1
    if j < len(tokens) and tokens[j][0] == "sep":
        if not ATTACH_AFTER.match(tokens[j][1]):
            return res
        j += 1
    if j >= len(tokens) or tokens[j][0] != "text":
        return res
    res.append(tokens[j][1])
    j += 1
    while j + 1 < len(tokens) and tokens[j][0] == "sep" and CONTINUE.match(tokens[j][1]) and tokens[j + 1][0] == "text":
        res.append(tokens[j + 1][1])
        j += 2
    return res


def text_before(tokens, i):
    if i >= 2 and tokens[i - 1][0] == "sep" and re.match(r"^\s*\(\s*$", tokens[i - 1][1]) and tokens[i - 2][0] == "text":
        return [tokens[i - 2][1]]
    return []


def cells(line):
    return [c.strip() for c in line.strip().strip("|").split("|")]


def cell_texts(cell):
    """A cell made only of quoted texts: "a" / "b", "a", "b" (inner quotes allowed in a lone text)."""
    if not (cell.startswith('"') and cell.endswith('"')):
        return None
    parts = re.split(r'"\s*(?:/|,)\s*"', cell[1:-1])
    return [unescape(p) for p in parts]


def table_row(line, _unused):
    """Rows whose first key cell holds one key or several (`k.024` / .023, `k.004`, .005)."""
    cs = cells(line)
    if len(cs) < 2:
        return None
    for idx, c in enumerate(cs):
        m = re.fullmatch(r"`?(" + KEY + r")`?((?:\s*(?:,|/)\s*\.\d{3})*)", c)
        if not m:
            continue
        keys = [m.group(1)] + [m.group(1).rsplit(".", 1)[0] + "." + n for n in re.findall(r"\.(\d{3})", m.group(2))]
        texts = []
        for c2 in cs[idx + 1:]:
            t = cell_texts(c2)
            if t is None:
                break
            texts.append(t)
        if not texts:
            return None
        if len(keys) == 1:
            flat = [t for group in texts for t in group]
            return [(keys[0], flat)]
        # several keys: the k-th text of each text cell belongs to the k-th key
        out = []
        for k, key in enumerate(keys):
            out.append((key, [group[k] for group in texts if k < len(group)]))
        return out
    return None


def is_separator(line):
    return re.fullmatch(r"\s*\|(?:\s*:?-+:?\s*\|)+\s*", line) is not None


def header_roles(header):
    """Per column: 'key', 'en', 'ar', 'both' or None."""
    roles = []
    for h in cells(header):
        low = h.lower()
        if re.search(r"\bkey\b", low) and "english" not in low and "arabic" not in low:
            roles.append("key")
        elif low in ("text", "key or text", "key or pair"):
            roles.append("key")
        elif "english" in low and "arabic" in low:
            roles.append("both")
        elif "english" in low:
            roles.append("en")
        elif "arabic" in low:
            roles.append("ar")
        else:
            roles.append(None)
    return roles


def parse_key_cell(cell, family):
    """A key cell: a full key, a number standing for the family's key, or a key with more numbers."""
    c = cell.strip().strip("`\"").strip()
    c = c.replace("`", "").replace('"', "")
    m = re.fullmatch(r"(" + KEY + r")((?:\s*(?:,|/)\s*\.\d{3})*)", c)
    if m:
        base = m.group(1)
        return [base] + [base.rsplit(".", 1)[0] + "." + n for n in re.findall(r"\.(\d{3})", m.group(2))]
    m = re.fullmatch(r"\.?(\d{3})", c)
    if m and family:
        return [f"{family}.{m.group(1)}"]
    return []


def table_cell_texts(cell):
    cell = cell.strip()
    if not cell or cell.startswith("(") or cell in ("-",):
        return []
    if cell.startswith('"') and cell.endswith('"'):
        parts = re.split(r'"\s*(?:/|,)\s*"', cell[1:-1])
        if all('"' not in p or re.search(r'\{\w+\}', p) for p in parts):
            return [unescape(p) for p in parts]
    quoted = re.findall(QUOTE, cell)
    if quoted:
        return [unescape(q) for q in quoted]
    if "`" in cell:
        return []
    return [cell]


def headed_row(line, roles, family):
    cs = cells(line)
    if len(cs) != len(roles):
        return None
    key_cols = [i for i, r in enumerate(roles) if r == "key"]
    if not key_cols:
        return None
    out = []
    for n, kc in enumerate(key_cols):
        keys = parse_key_cell(cs[kc], family)
        if not keys:
            continue
        end = key_cols[n + 1] if n + 1 < len(key_cols) else len(cs)
        groups = [table_cell_texts(cs[i]) for i in range(kc + 1, end) if roles[i] in ("en", "ar", "both")]
        groups = [g for g in groups if g]
        if not groups:
            continue
        if len(keys) == 1:
            out.append((keys[0], [t for g in groups for t in g]))
        else:
            for k, key in enumerate(keys):
                out.append((key, [g[k] for g in groups if k < len(g)]))
    return out


def main(paths):
    seen = defaultdict(list)
    bare = defaultdict(list)
    for path in paths:
        with open(path, encoding="utf-8") as f:
            lines = [line.rstrip("\n") for line in f]
        family = None  # the family a number alone stands for
        roles = None   # the column roles of the table being read
        for lineno, line in enumerate(lines, 1):
            where = f"{path.split('/')[-1]}:{lineno}"
            if line.startswith("# "):
                family = None
            # "screens_x_screen." followed by the number
            fm = re.search(r"(" + FAMILY + r")\.(?![\w])", line)
            if fm:
                family = fm.group(1)
            if not line.lstrip().startswith("|"):
                roles = None
            elif lineno < len(lines) and is_separator(lines[lineno]):
                roles = header_roles(line)
                continue
            elif is_separator(line):
                continue
            elif roles:
                row = headed_row(line, roles, family)
                if row:
                    for key, texts in row:
                        record(seen, key, texts, where, "table")
                    for cur in FULL_FILE_KEY.finditer(line):
                        family = cur.group(1)
                    continue
            m = FULL_FILE_KEY.search(line)
            if m:
                family = m.group(1)
            if family:
                line = SHORT_KEY.sub(lambda mm: f"\x00{family}.{mm.group(1)}\x00", line)
                line = re.sub(r"`\x00(" + KEY + r")\x00`", lambda mm: f"`{mm.group(1)}`", line)
                line = re.sub(r"(?<=[`\"])\x00(" + KEY + r")\x00(?=[`\"])", lambda mm: mm.group(1), line)
            for cur in FULL_FILE_KEY.finditer(line.replace("\x00", " ")):
                family = cur.group(1)
            if line.lstrip().startswith("|"):
                row = table_row(line.replace("\x00", "`"), None)
                if row:
                    for key, texts in row:
                        record(seen, key, texts, where, "table")
                    continue
            tokens = tokenize(line)
            for i, tok in enumerate(tokens):
                if tok[0] != "key":
                    continue
                key = tok[1]
                texts = texts_after(tokens, i)
                form = "after"
                if not texts:
                    texts = text_before(tokens, i)
                    form = "before"
                if not texts:
                    bare[key].append(where)
                    continue
                record(seen, key, texts, where, form)
    json.dump({"seen": seen, "bare": bare}, sys.stdout, ensure_ascii=False, indent=1, sort_keys=True)


def record(seen, key, texts, where, form):
    en = [t for t in texts if lang(t) == "en"]
    ar = [t for t in texts if lang(t) == "ar"]
    seen[key].append({"en": en[0] if en else None, "ar": ar[0] if ar else None,
                      "extra": (en[1:] + ar[1:]) or None, "at": where, "form": form})


if __name__ == "__main__":
    main(sys.argv[1:])
