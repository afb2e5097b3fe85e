#!/usr/bin/env python3
"""Prints the Markdown of a report for the document measurements: 44 chapters of sections with headings,
paragraphs with bold and italic words, bullet and numbered lists and a table each; about 32,000 words, which
pandoc turns into a DOCX of 100 US Letter pages in LibreOffice. The same text every run.

    bench/pandoc-report.py > report.md && pandoc report.md -o report.docx
"""
import random

random.seed(7)
WORDS = ("lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod tempor incididunt ut labore et "
         "dolore magna aliqua enim ad minim veniam quis nostrud exercitation ullamco laboris nisi aliquip ex ea "
         "commodo consequat duis aute irure in reprehenderit voluptate velit esse cillum fugiat nulla pariatur").split()


def sentence(count):
    words = [random.choice(WORDS) for _ in range(count)]
    for i, word in enumerate(words):
        roll = random.random()
        if roll < 0.03:
            words[i] = "**" + word + "**"
        elif roll < 0.06:
            words[i] = "*" + word + "*"
    text = " ".join(words)
    return text[0].upper() + text[1:] + "."


def paragraph():
    return " ".join(sentence(random.randint(8, 18)) for _ in range(random.randint(3, 6)))


def main():
    out = ["% A report", ""]
    for chapter in range(1, 45):
        out += ["# Chapter %d" % chapter, "", paragraph(), ""]
        for section in range(1, 4):
            out += ["## Section %d.%d" % (chapter, section), "", paragraph(), "", paragraph(), ""]
            if section == 1:
                out += ["- " + sentence(random.randint(5, 12)) for _ in range(4)] + [""]
                out += ["1. " + sentence(random.randint(5, 12)) for _ in range(3)] + [""]
            if section == 2:
                out += ["| Item | Quantity | Note |", "|---|---:|---|"]
                out += ["| %s | %d | %s |" % (random.choice(WORDS), random.randint(1, 999), sentence(4))
                        for _ in range(5)]
                out += [""]
            out += ["### Details", "", paragraph(), ""]
    print("\n".join(out))


main()
