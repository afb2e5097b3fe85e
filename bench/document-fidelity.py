#!/usr/bin/env python3
"""Document fidelity against LibreOffice: makes a set of varied documents (pandoc, python's zipfile and
LibreOffice itself write them), converts each to PDF with morphlane_document_engine and with LibreOffice headless,
and prints a Markdown table: the share of LibreOffice's words found in our PDF (pdftotext of both), the page
counts and page sizes (each size in page order, given once for the pages of that size that follow each other), and the time of each side for the whole set.

    bench/document-fidelity.py build/bench/morphlane_document_engine [WORK_DIR]

Needs pandoc, poppler-utils and LibreOffice (libreoffice-writer-nogui). A word is a run of letters and digits,
compared after Unicode compatibility normalisation (list bullets, rules and punctuation are no words);
LibreOffice's words are counted with their repeats, and each of ours matches one of them at most.
"""
import collections
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unicodedata
import zipfile
import zlib

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
W_STRICT = "http://purl.oclc.org/ooxml/wordprocessingml/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
R_STRICT = "http://purl.oclc.org/ooxml/officeDocument/relationships"
REL_BASE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
REL_BASE_STRICT = "http://purl.oclc.org/ooxml/officeDocument/relationships/"

random.seed(11)
VOCABULARY = ("account balance budget change customer design document estimate figure growth measure method "
              "network outcome period policy process project quarter region release report result review sample "
              "schedule service storage summary support survey system team value volume").split()


def sentence(count=12):
    words = [random.choice(VOCABULARY) for _ in range(count)]
    return (" ".join(words)).capitalize() + "."


def paragraph(sentences=4):
    return " ".join(sentence(random.randint(7, 15)) for _ in range(sentences))


def png(width, height, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


# --- Markdown sources for pandoc ---------------------------------------------------------------------------------

def md_prose():
    return "\n\n".join(paragraph(5) for _ in range(8)) + "\n"


def md_structure():
    out = []
    for chapter in range(1, 4):
        out += ["# Chapter %d %s" % (chapter, sentence(3)), "", paragraph(), ""]
        out += ["## Section %d.1" % chapter, "", paragraph(), ""]
        out += ["- " + sentence(6) for _ in range(4)] + [""]
        out += ["%d. %s" % (i + 1, sentence(6)) for i in range(4)] + [""]
        out += ["### Detail", "", paragraph(3), ""]
    return "\n".join(out)


def md_tables():
    out = [paragraph(2), ""]
    for table in range(3):
        out += ["| Item | Owner | Status | Note |", "|---|---|---|---|"]
        out += ["| %s | %s | %s | %s |" % (random.choice(VOCABULARY), random.choice(VOCABULARY),
                                          random.choice(VOCABULARY), sentence(4)) for _ in range(6)]
        out += ["", paragraph(2), ""]
    return "\n".join(out)


def md_footnotes():
    out, notes = [], []
    for i in range(1, 9):
        out += [paragraph(2) + "[^n%d] " % i + sentence(8), ""]
        notes += ["[^n%d]: %s" % (i, paragraph(2)), ""]
    return "\n".join(out + notes)


def md_images():
    out = ["# Pictures", ""]
    for i in range(1, 4):
        out += [paragraph(2), "", "![Figure caption number %d for the picture](pic%d.png){width=3in}" % (i, i), ""]
    out += ["A picture inline ![](pic1.png){width=0.5in} in the middle of a sentence.", ""]
    return "\n".join(out)


def md_fancy_lists():
    out = [paragraph(1), ""]
    out += ["I. %s" % sentence(5), "II. %s" % sentence(5), "III. %s" % sentence(5), ""]
    out += ["a) %s" % sentence(5), "b) %s" % sentence(5), "c) %s" % sentence(5), ""]
    out += ["i. %s" % sentence(5), "ii. %s" % sentence(5), ""]
    out += ["1. %s" % sentence(5), "    1. %s" % sentence(4), "    2. %s" % sentence(4), "2. %s" % sentence(5), ""]
    out += ["- %s" % sentence(5), "    - %s" % sentence(4), "        - %s" % sentence(4), ""]
    return "\n".join(out)


def md_code_quotes():
    return "\n".join([paragraph(2), "", "```", "def measure(value):", "    return value * 2", "```", "",
                      "> " + paragraph(3), "", "> > " + sentence(8), "", "Term one", ":   " + sentence(9), "",
                      "Term two", ":   " + sentence(9), "", "See [the report](https://example.org/report) now.", ""])


def md_long():
    out = []
    for section in range(1, 25):
        out += ["## Part %d" % section, ""] + [paragraph(6) + "\n" for _ in range(4)]
    return "\n".join(out)


def md_math():
    return "\n".join([paragraph(2), "", "$$E = m c^2$$", "", "The sum $a + b = c$ holds.", "",
                      "$$\\frac{x}{y} = z$$", "", paragraph(1), ""])


def md_cjk():
    return "\n\n".join(["# 報告書の概要", "これは日本語の文章です。会議は明日の午前十時に始まります。",
                        "中文段落：我们明天上午开会，讨论项目进度和预算。", "한국어 문장입니다. 내일 회의가 있습니다.",
                        paragraph(2)]) + "\n"


def md_rtl():
    return "\n\n".join(["مرحبا بكم في التقرير السنوي للشركة", "שלום וברוכים הבאים לדוח השנתי",
                        paragraph(2), "العربية والعبرية في مستند واحد"]) + "\n"


# --- DOCX made by hand -------------------------------------------------------------------------------------------

def docx(path, body, parts=(), strict=False, settings=None):
    w, r, base = (W_STRICT, R_STRICT, REL_BASE_STRICT) if strict else (W, R, REL_BASE)
    ns = ('xmlns:w="%s" xmlns:r="%s" xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
          'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
          'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
          'xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
          'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
          'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="" '
          'xmlns:v="urn:schemas-microsoft-com:vml" '
          'xmlns:m="http://schemas.openxmlformats.org/officeDocument/2006/math"' % (w, r))
    parts = list(parts)
    if settings:
        parts.append(("settings.xml", "settings", "<w:settings %s>%s</w:settings>" % (ns, settings)))
    types = ['<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>',
             '<Default Extension="xml" ContentType="application/xml"/>',
             '<Default Extension="png" ContentType="image/png"/>',
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'wordprocessingml.document.main+xml"/>']
    kinds = {"footnotes": "footnotes", "endnotes": "endnotes", "header": "header", "footer": "footer",
             "numbering": "numbering", "styles": "styles", "settings": "settings", "chart": "drawingml.chart"}
    rels = []
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for i, (name, kind, data) in enumerate(parts):
            rels.append('<Relationship Id="rId%d" Type="%s%s" Target="%s"/>' % (i + 1, base, kind, name))
            if kind in kinds:
                sub = "wordprocessingml." + kinds[kind] if kind != "chart" else kinds[kind]
                types.append('<Override PartName="/word/%s" ContentType="application/vnd.openxmlformats-'
                             'officedocument.%s+xml"/>' % (name, sub))
            if isinstance(data, str):
                data = data.replace("NS", ns).encode()
            z.writestr("word/" + name, data)
        z.writestr("[Content_Types].xml", '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/content-types">%s</Types>' % "".join(types))
        z.writestr("_rels/.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%sofficeDocument" '
                   'Target="word/document.xml"/></Relationships>' % base)
        z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0" encoding="UTF-8"?><Relationships '
                   'xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>'
                   % "".join(rels))
        z.writestr("word/document.xml", '<?xml version="1.0" encoding="UTF-8"?><w:document %s><w:body>%s'
                   '</w:body></w:document>' % (ns, body))


def p(text, props=""):
    return "<w:p>%s<w:r><w:t xml:space=\"preserve\">%s</w:t></w:r></w:p>" % (
        "<w:pPr>%s</w:pPr>" % props if props else "", text)


PAGE = ('<w:pgSz w:w="12240" w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
        'w:header="720" w:footer="720" w:gutter="0"/>')


def sect(extra=""):
    return "<w:sectPr>%s%s</w:sectPr>" % (extra, PAGE)


def page_break():
    return '<w:p><w:r><w:br w:type="page"/></w:r></w:p>'


def docx_headers(path):
    hdr = lambda text: "<w:hdr NS>%s</w:hdr>" % p(text)
    footer = ('<w:ftr NS><w:p><w:r><w:t xml:space="preserve">Page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/>'
              '</w:r><w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r>'
              '<w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve"> '
              'of the quarterly review</w:t></w:r></w:p></w:ftr>')
    body = "".join(p(paragraph(3)) + page_break() for _ in range(5)) + p(paragraph(3))
    body += sect('<w:headerReference w:type="first" r:id="rId1"/><w:headerReference w:type="even" r:id="rId2"/>'
                 '<w:headerReference w:type="default" r:id="rId3"/><w:footerReference w:type="default" r:id="rId4"/>'
                 '<w:titlePg/>')
    docx(path, body, [("header1.xml", "header", hdr("Title page header of the annual report")),
                      ("header2.xml", "header", hdr("Even page header with the chapter name")),
                      ("header3.xml", "header", hdr("Odd page header with the section name")),
                      ("footer1.xml", "footer", footer)], settings="<w:evenAndOddHeaders/>")


def docx_sections(path):
    a5 = ('<w:pgSz w:w="8391" w:h="11906"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" '
          'w:header="567" w:footer="567" w:gutter="0"/>')
    body = "".join(p(paragraph(4)) for _ in range(6))
    body += p(paragraph(2), '<w:sectPr><w:type w:val="nextPage"/>%s</w:sectPr>' % a5)
    body += "".join(p(paragraph(4)) for _ in range(6)) + "<w:sectPr>%s</w:sectPr>" % a5
    docx(path, body)


def docx_mixed_sections(path):
    # Letter portrait, Letter landscape with a first page of its own, portrait again: each with its headers
    landscape = ('<w:pgSz w:w="15840" w:h="12240" w:orient="landscape"/><w:pgMar w:top="1440" w:right="1440" '
                 'w:bottom="1440" w:left="1440" w:header="720" w:footer="720" w:gutter="0"/>')
    hdr = lambda text: "<w:hdr NS>%s</w:hdr>" % p(text)
    body = "".join(p(paragraph(5)) for _ in range(8))
    body += p(paragraph(2), sect('<w:headerReference w:type="default" r:id="rId1"/>'))
    body += "".join(p(paragraph(5)) for _ in range(8))
    body += p(paragraph(2), '<w:sectPr><w:type w:val="nextPage"/><w:headerReference w:type="default" r:id="rId2"/>'
                            '<w:headerReference w:type="first" r:id="rId3"/>%s<w:titlePg/></w:sectPr>' % landscape)
    body += "".join(p(paragraph(5)) for _ in range(6))
    body += sect('<w:type w:val="nextPage"/><w:headerReference w:type="default" r:id="rId4"/>')
    docx(path, body, [("header1.xml", "header", hdr("Portrait header of the opening section")),
                      ("header2.xml", "header", hdr("Landscape header of the wide tables")),
                      ("header3.xml", "header", hdr("First landscape page header")),
                      ("header4.xml", "header", hdr("Closing section header in portrait"))])


def docx_textboxes(path):
    box = lambda text: "<w:txbxContent>%s</w:txbxContent>" % "".join(p(t) for t in text)
    shape = lambda text: ('<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor '
                          'distT="0" distB="0" distL="114300" distR="114300" simplePos="0" relativeHeight="1" '
                          'behindDoc="0" locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
                          '<wp:positionH relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH>'
                          '<wp:positionV relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV>'
                          '<wp:extent cx="2743200" cy="914400"/><wp:wrapTopAndBottom/><wp:docPr id="%d" name="Box"/>'
                          '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/'
                          'wordprocessingShape"><wps:wsp><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2743200" '
                          'cy="914400"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr>'
                          '<wps:txbx>%s</wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor>'
                          '</w:drawing></mc:Choice><mc:Fallback><w:pict><v:rect style="width:216pt;height:72pt">'
                          '<v:textbox>%s</v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>'
                          % (random.randint(1, 999), box(text), box(text)))
    body = ""
    for i in range(4):
        texts = [sentence(6), sentence(5)]
        body += "<w:p><w:r><w:t>%s</w:t></w:r>%s</w:p>" % (paragraph(2), shape(texts))
    docx(path, body + sect())


def lvl(index, fmt, text, start=1):
    return ('<w:lvl w:ilvl="%d"><w:start w:val="%d"/><w:numFmt w:val="%s"/><w:lvlText w:val="%s"/>'
            '<w:pPr><w:ind w:left="%d" w:hanging="360"/></w:pPr></w:lvl>' % (index, start, fmt, text, 720 * (index + 1)))


def item(text, num, level=0):
    return p(text, '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % (level, num))


def docx_numbering(path):
    numbering = ("<w:numbering NS>"
                 '<w:abstractNum w:abstractNumId="1">%s%s</w:abstractNum>'
                 '<w:abstractNum w:abstractNumId="2">%s%s%s</w:abstractNum>'
                 '<w:abstractNum w:abstractNumId="3">%s</w:abstractNum>'
                 '<w:num w:numId="1"><w:abstractNumId w:val="1"/></w:num>'
                 '<w:num w:numId="2"><w:abstractNumId w:val="2"/></w:num>'
                 '<w:num w:numId="3"><w:abstractNumId w:val="2"/><w:lvlOverride w:ilvl="0"><w:startOverride '
                 'w:val="1"/></w:lvlOverride></w:num>'
                 '<w:num w:numId="4"><w:abstractNumId w:val="3"/></w:num></w:numbering>'
                 % (lvl(0, "upperRoman", "%1."), lvl(1, "lowerLetter", "%2)"), lvl(0, "decimal", "%1."),
                    lvl(1, "decimal", "%1.%2."), lvl(2, "lowerRoman", "(%3)"), lvl(0, "decimal", "Step %1:", 5)))
    body = p(paragraph(1))
    body += item(sentence(5), 1) + item(sentence(5), 1, 1) + item(sentence(5), 1, 1) + item(sentence(5), 1)
    body += item(sentence(5), 1, 1) + p(paragraph(1)) + item(sentence(5), 2) + item(sentence(5), 2, 1)
    body += item(sentence(5), 2, 2) + item(sentence(5), 2, 2) + item(sentence(5), 2, 1) + item(sentence(5), 2)
    body += p(paragraph(1)) + item(sentence(5), 2) + item(sentence(5), 3) + item(sentence(5), 3)
    body += item(sentence(5), 4) + item(sentence(5), 4)
    docx(path, body + sect(), [("numbering.xml", "numbering", numbering)])


def docx_heading_numbers(path):
    numbering = ('<w:numbering NS><w:abstractNum w:abstractNumId="1">%s%s</w:abstractNum><w:num w:numId="1">'
                 '<w:abstractNumId w:val="1"/></w:num></w:numbering>'
                 % (lvl(0, "decimal", "%1"), lvl(1, "decimal", "%1.%2")))
    styles = ('<w:styles NS><w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr>'
              '<w:numPr><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/>'
              '</w:rPr></w:style><w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:pPr>'
              '<w:numPr><w:ilvl w:val="1"/><w:numId w:val="1"/></w:numPr><w:outlineLvl w:val="1"/></w:pPr><w:rPr>'
              '<w:b/></w:rPr></w:style></w:styles>')
    body = ""
    for chapter in range(3):
        body += p("Chapter " + sentence(2), '<w:pStyle w:val="Heading1"/>') + p(paragraph(2))
        for _ in range(2):
            body += p(sentence(3), '<w:pStyle w:val="Heading2"/>') + p(paragraph(2))
    docx(path, body + sect(), [("numbering.xml", "numbering", numbering), ("styles.xml", "styles", styles)])


def docx_fields(path):
    field = lambda instr, result: ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText '
                                   'xml:space="preserve"> %s </w:instrText></w:r><w:r><w:fldChar '
                                   'w:fldCharType="separate"/></w:r><w:r><w:t>%s</w:t></w:r><w:r><w:fldChar '
                                   'w:fldCharType="end"/></w:r>' % (instr, result))
    # the references point at bookmarks that exist, so that LibreOffice, which works fields out again, shows
    # what the file last showed
    body = ""
    for i in range(4):
        body += ('<w:p><w:bookmarkStart w:id="%d" w:name="_Ref%d"/><w:r><w:t>Budget review part %d</w:t></w:r>'
                 '<w:bookmarkEnd w:id="%d"/></w:p>' % (i, i, i, i))
        body += p(paragraph(2))
    for i in range(4):
        body += ('<w:p><w:r><w:t xml:space="preserve">%s See </w:t></w:r>%s<w:r><w:t xml:space="preserve"> and '
                 'the </w:t></w:r>%s<w:r><w:t xml:space="preserve"> for details.</w:t></w:r></w:p>'
                 % (paragraph(2), field("REF _Ref%d \\h" % i, "Budget review part %d" % i),
                    field('HYPERLINK "https://example.org/%d"' % i, "published summary")))
    docx(path, body + sect())


def docx_tracked(path):
    body = ""
    for i in range(6):
        body += ('<w:p><w:r><w:t xml:space="preserve">%s </w:t></w:r><w:ins w:id="%d" w:author="A"><w:r><w:t '
                 'xml:space="preserve">%s </w:t></w:r></w:ins><w:del w:id="%d" w:author="A"><w:r><w:delText>%s'
                 '</w:delText></w:r></w:del><w:r><w:t>%s</w:t></w:r></w:p>'
                 % (sentence(8), 2 * i, sentence(6), 2 * i + 1, sentence(6), sentence(5)))
    docx(path, body + sect())


def docx_strict(path):
    body = p(sentence(4), '<w:jc w:val="center"/>') + "".join(p(paragraph(3)) for _ in range(6))
    docx(path, body + sect(), strict=True)


def docx_notes(path):
    foot = "".join('<w:footnote w:id="%d"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> %s</w:t>'
                   '</w:r></w:p></w:footnote>' % (i, paragraph(1)) for i in range(1, 6))
    end = "".join('<w:endnote w:id="%d"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t xml:space="preserve"> %s</w:t>'
                  '</w:r></w:p></w:endnote>' % (i, paragraph(1)) for i in range(1, 4))
    body = ""
    for i in range(1, 6):
        note = '<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="%d"/></w:r>' % i
        if i <= 3:
            note += '<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:endnoteReference w:id="%d"/></w:r>' % i
        body += "<w:p><w:r><w:t>%s</w:t></w:r>%s</w:p>" % (paragraph(2), note)
    sep = ('<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
           '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
           '</w:footnote>')
    docx(path, body + sect(), [("footnotes.xml", "footnotes", "<w:footnotes NS>%s%s</w:footnotes>" % (sep, foot)),
                               ("endnotes.xml", "endnotes", "<w:endnotes NS>%s</w:endnotes>" % end)])


def docx_pictures(path):
    def drawing(rid, cx, cy, anchored):
        kind = "wp:anchor" if anchored else "wp:inline"
        extra = ('distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="1" behindDoc="0" '
                 'locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH '
                 'relativeFrom="column"><wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV '
                 'relativeFrom="paragraph"><wp:posOffset>0</wp:posOffset></wp:positionV' if anchored else "")
        wrap = "<wp:wrapTopAndBottom/>" if anchored else ""
        return ('<w:r><w:drawing><%s %s><wp:extent cx="%d" cy="%d"/>%s<wp:docPr id="%d" name="P"/><a:graphic>'
                '<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
                '<pic:cNvPr id="0" name="p.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed="%s"/>'
                '<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext '
                'cx="%d" cy="%d"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>'
                '</a:graphicData></a:graphic></%s></w:drawing></w:r>'
                % (kind, extra, cx, cy, wrap, random.randint(1, 9999), rid, cx, cy, kind))
    body = ""
    for i in range(9):
        body += "<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % paragraph(1)
        body += "<w:p>%s</w:p>" % drawing("rId%d" % (i % 3 + 1), 1828800, 914400, i % 2 == 1)
        body += p("Figure %d: %s" % (i + 1, sentence(5)))
    parts = [("media/image%d.png" % i, "image", png(120, 60, colour))
             for i, colour in enumerate([(200, 30, 30), (30, 160, 30), (30, 30, 200)])]
    docx(path, body + sect(), parts)


def docx_page_breaks(path):
    body = ""
    for i in range(5):
        body += p(paragraph(2)) + '<w:p><w:r><w:t>%s</w:t><w:br w:type="page"/><w:t>%s</w:t></w:r></w:p>' % (
            sentence(5), sentence(5))
    body += p(sentence(4), "<w:pageBreakBefore/>")
    docx(path, body + sect())


def docx_hidden(path):
    body = "".join('<w:p><w:r><w:t xml:space="preserve">%s </w:t></w:r><w:r><w:rPr><w:vanish/></w:rPr><w:t>%s'
                   '</w:t></w:r><w:r><w:t>%s</w:t></w:r></w:p>' % (sentence(7), sentence(5), sentence(6))
                   for _ in range(6))
    docx(path, body + sect())


def docx_formula(path):
    math = ('<w:p><m:oMathPara><m:oMath><m:r><m:t>x=</m:t></m:r><m:f><m:num><m:r><m:t>a+b</m:t></m:r></m:num>'
            '<m:den><m:r><m:t>2</m:t></m:r></m:den></m:f></m:oMath></m:oMathPara></w:p>')
    docx(path, p(paragraph(2)) + math + p(paragraph(2)) + math + sect())


# --- The set -----------------------------------------------------------------------------------------------------

def make_fixtures(work):
    src = os.path.join(work, "src")
    out = os.path.join(work, "fixtures")
    os.makedirs(src, exist_ok=True)
    os.makedirs(out, exist_ok=True)
    for i, colour in enumerate([(200, 30, 30), (30, 160, 30), (30, 30, 200)], 1):
        with open(os.path.join(src, "pic%d.png" % i), "wb") as f:
            f.write(png(160, 80, colour))
    markdown = {"prose": md_prose(), "structure": md_structure(), "tables": md_tables(),
                "footnotes": md_footnotes(), "images": md_images(), "fancy-lists": md_fancy_lists(),
                "code-quotes": md_code_quotes(), "long": md_long(), "math": md_math(), "cjk": md_cjk(),
                "rtl": md_rtl()}
    formats = {"prose": "docx odt rtf", "structure": "docx odt rtf", "tables": "docx odt rtf",
               "footnotes": "docx odt", "images": "docx odt", "fancy-lists": "docx odt",
               "code-quotes": "docx odt", "long": "docx odt", "math": "docx odt", "cjk": "docx odt",
               "rtl": "docx"}
    made = []
    for name, text in markdown.items():
        with open(os.path.join(src, name + ".md"), "w") as f:
            f.write(text)
        for fmt in formats[name].split():
            target = os.path.join(out, "pandoc-%s-%s.%s" % (name, fmt, fmt))
            subprocess.run(["pandoc", "-s", "--resource-path", src, os.path.join(src, name + ".md"), "-o", target],
                           check=True, cwd=src, stderr=subprocess.DEVNULL)
            made.append(target)
    hand = {"headers": docx_headers, "sections": docx_sections, "mixed-sections": docx_mixed_sections,
            "textboxes": docx_textboxes,
            "numbering": docx_numbering, "heading-numbers": docx_heading_numbers, "fields": docx_fields,
            "tracked": docx_tracked, "strict": docx_strict, "notes": docx_notes,
            "pictures": docx_pictures, "page-breaks": docx_page_breaks, "hidden": docx_hidden,
            "formula": docx_formula}
    for name, make in hand.items():
        target = os.path.join(out, "zip-%s.docx" % name)
        make(target)
        made.append(target)
    # LibreOffice writes the same documents as ODT and RTF
    for fmt, names in (("odt", "headers mixed-sections textboxes numbering notes pictures fields"),
                       ("rtf", "headers mixed-sections numbering notes pictures textboxes")):
        sources = [os.path.join(out, "zip-%s.docx" % n) for n in names.split()]
        lo_dir = os.path.join(work, "lo-" + fmt)
        soffice(["--convert-to", fmt, "--outdir", lo_dir] + sources, work)
        for n in names.split():
            produced = os.path.join(lo_dir, "zip-%s.%s" % (n, fmt))
            target = os.path.join(out, "lo-%s-%s.%s" % (n, fmt, fmt))
            shutil.move(produced, target)
            made.append(target)
    return sorted(made)


def soffice(arguments, work):
    profile = "file://" + os.path.join(work, "lo-profile")
    subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless"] + arguments, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=1800)


def words(pdf):
    text = subprocess.run(["pdftotext", pdf, "-"], check=True, capture_output=True, text=True).stdout
    text = unicodedata.normalize("NFKC", text)
    text = re.sub("[\u200e\u200f\u202a-\u202e]", "", text)
    # runs of letters and digits: "volume.1" (a word and its note's mark, which one PDF sets apart and the
    # other not) counts as the two words it is on both sides
    return collections.Counter(re.findall(r"[^\W_]+", text))


def pdf_info(pdf):
    """The page count and the page sizes in page order, a size repeated by the pages after it given once."""
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "99999", pdf], check=True, capture_output=True,
                          text=True).stdout
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    sizes = []
    for width, height in re.findall(r"Page\s+\d+ size:\s+([\d.]+) x ([\d.]+)", info):
        size = "%d×%d" % (round(float(width)), round(float(height)))
        if not sizes or sizes[-1] != size:
            sizes.append(size)
    return pages, ", ".join(sizes)


def text_edges(pdf):
    """Where the text of the first page begins: the left edge of its leftmost word and the top of its body's first
    line (below a header: the first word at least 48 points from the page's top), in whole points."""
    boxes = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"], check=True, capture_output=True,
                           text=True).stdout
    found = [(float(x), float(y)) for x, y in re.findall(r'<word xMin="([\d.]+)" yMin="([\d.]+)"', boxes)]
    if not found:
        return "-"
    body = [y for _, y in found if y >= 48] or [y for _, y in found]
    return "%d, %d" % (round(min(x for x, _ in found)), round(min(body)))


def main():
    engine = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="fidelity-")
    os.makedirs(work, exist_ok=True)
    fixtures = make_fixtures(work)
    lo_pdf = os.path.join(work, "lo-pdf")
    ours_pdf = os.path.join(work, "ours-pdf")
    os.makedirs(ours_pdf, exist_ok=True)
    soffice(["--convert-to", "pdf", "--outdir", lo_pdf, fixtures[0]], work)  # the profile, untimed
    start = time.monotonic()
    soffice(["--convert-to", "pdf", "--outdir", lo_pdf] + fixtures, work)
    lo_time = time.monotonic() - start
    ours_time = 0.0
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    rows = []
    for fixture in fixtures:
        base = os.path.basename(fixture)
        stem = os.path.splitext(base)[0]
        ours = os.path.join(ours_pdf, base + ".pdf")
        if os.path.exists(ours):
            os.remove(ours)
        start = time.monotonic()
        status = subprocess.run([engine, fixture, ours], env=env, stderr=subprocess.DEVNULL).returncode
        ours_time += time.monotonic() - start
        theirs = os.path.join(lo_pdf, stem + ".pdf")
        if not os.path.exists(theirs):
            print("LibreOffice made no PDF of %s: left out" % base, file=sys.stderr)
            continue
        if status != 0:
            rows.append((base, 0.0, "refused", pdf_info(theirs)[0], "-", "-"))
            continue
        ref = words(theirs)
        got = words(ours)
        kept = sum(min(count, got[word]) for word, count in ref.items())
        share = kept / max(1, sum(ref.values()))
        our_pages, our_size = pdf_info(ours)
        lo_pages, lo_size = pdf_info(theirs)
        same_page = our_size == lo_size
        our_edges, lo_edges = text_edges(ours), text_edges(theirs)
        rows.append((base, share, our_pages, lo_pages, our_size, lo_size if not same_page else "same", our_edges,
                     lo_edges))
    print("| document | words kept | pages (ours / LibreOffice) | page size (ours; LibreOffice) "
          "| text starts at x, y (ours; LibreOffice) |")
    print("|---|---|---|---|---|")
    for base, share, our_pages, lo_pages, our_size, lo_size, our_edges, lo_edges in rows:
        print("| %s | %.1f %% | %s / %s | %s; %s | %s; %s |" % (base, 100 * share, our_pages, lo_pages, our_size,
                                                             lo_size, our_edges, lo_edges))
    shares = [row[1] for row in rows]
    print()
    print("%d documents; words kept: lowest %.1f %%, mean %.1f %%; %d at or above 98 %%." % (
        len(rows), 100 * min(shares), 100 * sum(shares) / len(shares), sum(s >= 0.98 for s in shares)))
    counted = [row for row in rows if row[2] != "refused"]
    close = [row for row in counted if abs(row[2] - row[3]) <= 0.1 * row[3]]

    def same_place(row):
        if row[5] != "same" or "-" in (row[6], row[7]):
            return False
        ours, theirs = [[int(v) for v in edges.split(", ")] for edges in (row[6], row[7])]
        # the left edge: the top of the text also holds the space above its first paragraph, which LibreOffice
        # gives at the top of the first page in every format and we give in ODT only
        return abs(ours[0] - theirs[0]) <= 2

    comparable = [row for row in counted if same_place(row)]
    print("Pages within 10 %%: %d of %d; of the %d with the same page sizes and left margin, %d." % (
        len(close), len(counted), len(comparable), sum(row in close for row in comparable)))
    print("Time for the whole set: Morphlane %.1f s (one process a document), LibreOffice %.1f s (one process)." % (
        ours_time, lo_time))


if __name__ == "__main__":
    main()
