#!/usr/bin/env python3
"""Writes src/net/entita_html.inc: the named character references of HTML, from the table
Python's standard library keeps of them (html.entities.html5).

    python3 scripts/entita_html.py > src/net/entita_html.inc
"""
import html.entities

nomi = {}
for nome, valore in html.entities.html5.items():
    nomi[nome.rstrip(";")] = valore

righe = [
    "// Written by scripts/entita_html.py from Python's html.entities.html5: every named character",
    "// reference of HTML, its name without ';' and its one or two code points.",
]
voci = []
for nome in sorted(nomi):
    punti = [ord(c) for c in nomi[nome]]
    assert 1 <= len(punti) <= 2, nome
    voci.append('{"%s", %s}' % (nome, ", ".join("0x%X" % p for p in punti)))
riga = ""
for v in voci:
    if len(riga) + len(v) + 2 > 112:
        righe.append(riga.rstrip())
        riga = ""
    riga += v + ", "
righe.append(riga.rstrip())
print("\n".join(righe))
