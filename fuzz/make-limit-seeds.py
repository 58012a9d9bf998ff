#!/usr/bin/env python3
"""Writes the seeds that sit at the reader's limits, and the shapes of foreign content that once
got through, into both corpora: texts into corpus/stored-xml, the same texts in a state block's
envelope into corpus/state-restore. Run from anywhere; it rewrites only the files it names.

The limits (engine/state/XmlSafety.h, StateFormat.h): 1 MiB of text, 64 nested elements, 256
attributes an element, 1024 distinct names, 64 characters a number, 1024 bytes a preset name."""

import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent
clean = (here / "corpus" / "stored-xml" / "default-state.xml").read_bytes()
declaration = b'<?xml version="1.0" encoding="UTF-8"?> '

max_bytes = 1048576
max_depth = 64
max_attributes = 256
max_names = 1024
max_number = 64
max_name_bytes = 1024
our_names = 8  # PARAMETERS PARAM id value osMode osOffline uiScale detOs


def replaced(text, old, new):
    assert old in text, old
    return text.replace(old, new, 1)


def attributes(count, prefix=b"x"):
    return b" ".join(prefix + str(i).encode() + b'="' + str(i).encode() + b'"' for i in range(count))


def in_root(text, inner):
    at = text.index(b">", len(declaration)) + 1
    return text[:at] + inner + text[at:]


def padded(text, size):
    """The text with a comment after the root that brings it to exactly size bytes."""
    room = size - len(text) - len(b"<!---->")
    assert room >= 0
    return text + b"<!--" + b"x" * room + b"-->"


def block(text):
    return b"VC2!" + struct.pack("<I", len(text)) + text + b"\0"


options = b'osMode="1" osOffline="0" uiScale="100" detOs="0"'
mix = b'<PARAM id="mix" value="100.0"/>'
gr_limit = b'<PARAM id="grLimit" value="0.0"/>'

seeds = {
    # The framework's fromXml makes binary data of any "base64:" attribute, sized by the number
    # before the dot: a negative one aborts with bad_alloc, a large one takes memory and bytes.
    "base64-bare-root": b'<PARAMETERS base64:x="-1."/>',
    "base64-negative-size": replaced(clean, b"<PARAMETERS ", b'<PARAMETERS base64:x="-1." '),
    "base64-hundred-megabytes": replaced(clean, b"detOs=", b'base64:x="100000000." detOs='),
    "base64-beyond-the-size-limit": replaced(clean, b"detOs=", b'base64:x="800000." detOs='),
    "base64-on-an-entry": replaced(clean, mix, b'<PARAM base64:y="-1." id="mix" value="100.0"/>'),
    "base64-on-a-foreign-element": in_root(clean, b'<X base64:z="5."><PARAM id="mix" value="3"/></X>'),
    # Attributes an element, at the limit: an entry without a value (the parameter tree adds one),
    # the root full of foreign ones, and the root at the room an earlier build kept for our own.
    "entry-with-256-attributes-and-no-value":
        replaced(clean, gr_limit, b'<PARAM id="grLimit" ' + attributes(max_attributes - 1) + b"/>"),
    "root-with-256-attributes": replaced(clean, options, options + b" " + attributes(max_attributes - 4)),
    "root-with-247-foreign-attributes": replaced(clean, options, options + b" " + attributes(247)),
    "root-with-256-attributes-and-no-options": replaced(clean, options, attributes(max_attributes)),
    # Distinct names, at the limit and at the room an earlier build kept.
    "distinct-names-at-the-limit": in_root(clean, b"".join(b"<n%d/>" % i for i in range(max_names - our_names))),
    "distinct-names-1015": in_root(clean, b"".join(b"<n%d/>" % i for i in range(1015 - our_names))),
    "distinct-names-past-the-limit": in_root(clean, b"".join(b"<n%d/>" % i for i in range(max_names - our_names + 1))),
    # Depth: the deepest accepted, inside the root.
    "sixty-four-nested": in_root(clean, b"<n>" * (max_depth - 1) + b"</n>" * (max_depth - 1)),
    # Bytes: a foreign value near the limit whose escapes would take a re-save past it. (The texts
    # of exactly the limit and one past it are written below, for each corpus its own.)
    "foreign-value-near-the-size-limit":
        replaced(clean, b"detOs=", b'note="' + b"&lt;" * ((max_bytes - len(clean) - 400) // 4) + b'" detOs='),
    # Numbers and names at their lengths.
    "number-at-the-length-limit": replaced(clean, mix, b'<PARAM id="mix" value="1' + b"0" * (max_number - 3) + b'.0"/>'),
    "preset-name-at-the-limit": replaced(clean, b"detOs=", b'olvanPresetName="' + b"&amp;" * max_name_bytes + b'" detOs='),
    "preset-name-past-the-limit": replaced(clean, b"detOs=", b'olvanPresetName="' + b"n" * (max_name_bytes + 1) + b'" detOs='),
    # Entries the framework would apply and save again: twice, nested, of another tag or case.
    "entry-listed-twice": in_root(clean, b'<PARAM id="mix" value="7"/>'),
    "entry-inside-an-entry": replaced(clean, mix, b'<PARAM id="mix" value="100.0"><PARAM id="attack" value="0"/></PARAM>'),
    "entry-in-lower-case": in_root(clean, b'<param id="input" value="-3"/>'),
    "entry-of-a-parameter-we-do-not-have": in_root(clean, b'<PARAM id="future" value="1"/>'),
    # A zero byte, then what a reader stopping there would never see.
    "zero-byte-then-junk": clean + b"\0<junk",
    # Tiny texts, where a dictionary token often lands inside a tag.
    "minimal-root": b'<PARAMETERS osMode="2"/>',
    "minimal-entry": declaration + b'<PARAMETERS><PARAM id="mix" value="1"/></PARAMETERS>',
}

for name, text in seeds.items():
    (here / "corpus" / "stored-xml" / (name + ".xml")).write_bytes(text)
    (here / "corpus" / "state-restore" / (name + ".bin")).write_bytes(block(text))

# A state block is held to the limit as a whole, its envelope included.
for name, size in (("bytes-at-the-limit", max_bytes), ("bytes-past-the-limit", max_bytes + 1)):
    (here / "corpus" / "stored-xml" / (name + ".xml")).write_bytes(padded(clean, size))
    (here / "corpus" / "state-restore" / (name + ".bin")).write_bytes(block(padded(clean, size - 9)))
