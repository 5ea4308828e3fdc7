#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/seeds/ from the suites' XML fixtures and the demo store's
data. Run it again after adding a record or fixtures; the seeds are kept in git."""

import hashlib
import pathlib
import re
import shutil

root = pathlib.Path(__file__).resolve().parent.parent
seeds = root / "fuzz" / "seeds"

# Target name -> the element names that hold its records.
records = {
    "accountbalance": ["person"], "config": ["data"], "achievement": ["achievement"],
    "forum": ["forum"], "topic": ["topic"], "category": ["category"], "comment": ["comment"],
    "content": ["content"], "distribution": ["distribution"], "downloaditem": ["content"],
    "homepagetype": ["homepagetype"], "knowledgebaseentry": ["content"], "license": ["license"],
    "activity": ["activity"], "folder": ["folder"], "message": ["message"],
    "person": ["person", "user"], "event": ["event"], "project": ["project", "user"],
    "buildservice": ["buildservice"], "buildservicejob": ["buildjob"],
    "buildservicejoboutput": ["output"], "publisher": ["publisher"], "publisherfield": ["field"],
    "remoteaccount": ["remoteaccount", "user"], "privatedata": ["privatedata"],
}

META = ("<meta><status>ok</status><statuscode>100</statuscode><message></message>"
        "<totalitems>2</totalitems><itemsperpage>10</itemsperpage></meta>")


def envelope(data):
    return '<?xml version="1.0"?><ocs>' + META + "<data>" + data + "</data></ocs>"


def literals(text):
    """The contents of the C++ string literals of a source, raw and plain (adjacent plain
    literals joined)."""
    found = [m.group(1) for m in re.finditer(r'R"\((.*?)\)"', text, re.S)]
    plain = re.sub(r'R"\(.*?\)"', "", text, flags=re.S)
    pieces = re.findall(r'"((?:[^"\\\n]|\\.)*)"((?:\s*"(?:[^"\\\n]|\\.)*")*)', plain)
    for first, rest in pieces:
        joined = first + "".join(re.findall(r'"((?:[^"\\\n]|\\.)*)"', rest))
        found.append(joined.encode().decode("unicode_escape", errors="ignore"))
    return found


def write(target, documents):
    folder = seeds / target
    folder.mkdir(parents=True, exist_ok=True)
    for document in documents:
        data = document.encode("utf-8", errors="ignore")
        if not data or len(data) > 16384:
            continue
        (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


if seeds.exists():
    shutil.rmtree(seeds)

sources = [p.read_text(errors="ignore") for p in (root / "tests").rglob("*.cpp")]
sources += [p.read_text(errors="ignore") for p in (root / "tests").rglob("*.h")]
fixtures = [s for source in sources for s in literals(source) if "<" in s and ">" in s]
demo = {p.name: p.read_text() for p in (root / "demo" / "data").glob("*.xml")}

for target, elements in records.items():
    documents = []
    for fixture in fixtures:
        if any("<" + element for element in elements) and any(
                "<" + element + ">" in fixture or "<" + element + " " in fixture
                for element in elements):
            documents.append(fixture if "<ocs" in fixture else envelope(fixture))
    for name, text in demo.items():
        body = re.sub(r"<\?xml[^>]*\?>", "", text)
        if any("<" + element + ">" in body or "<" + element + " " in body
               for element in elements):
            documents.append(envelope(body))
    documents.append(envelope("<" + elements[0] + "><id>1</id></" + elements[0] + ">"))
    write(target, documents)

write("postanswer", [f for f in fixtures if "<ocs" in f or "<meta" in f] +
      ['<ocs><meta><status>ok</status><statuscode>100</statuscode></meta><data/></ocs>',
       '<ocs><status>ok</status></ocs>',
       '<ocs><meta><status>failed</status><statuscode>102</statuscode><message>no</message>'
       '</meta></ocs>'])
write("providerfile", [f for f in fixtures if "<provider" in f] + [demo.get("providers.xml", "")])
write("timestamp", ["2026-03-14T09:30:00+02:00", "2026-03-14T09:30:00Z", "2026-03-14T09:30:00",
                    "2026-03-14T09:30:00+0530", "2026-03-14T09:30:00-03:00", "2026-03-14",
                    "1970-01-01T00:00:00+14:00", "9999-12-31T23:59:59-12:00", "not a date"])
write("multipart", ["field\0value\0picture.png\0image/png\0localfile\0\x89PNG\r\n",
                    "na\"me\0line\r\nbreak\0a\"b\r\nc.txt\0text/plain\r\nX-Injected: 1\0f\0body",
                    "\0\0\0\0\0"])
print(sum(1 for _ in seeds.rglob("*") if _.is_file()), "seeds")
