#include "document/RtfReader.h"

#include "document/DocumentModel.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextDocument>

#include <stdexcept>

namespace morphlane::RtfReader {

namespace {

using namespace DocumentModel;

constexpr int maxDepth = 1000;
constexpr char16_t noteMarkPlaceholder = 0xE002;

enum class Destination { text, skip, fontTable, colorTable, styleSheet, picture, fieldInstruction, shapeProperty };

struct State {
    Destination destination = Destination::text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 0; // 0 = not set
    int color = 0;      // 0 = automatic
    int font = -1;
    int unicodeSkip = 1;
    int style = 0;
};

/// The page RTF gives a document that does not set its own: Letter, 1.25-inch margins left and right and
/// 1-inch ones at the top and bottom (\paperw12240 \paperh15840 \margl1800 \margr1800 \margt1440 \margb1440),
/// the header and footer half an inch from the edge.
PageSetup rtfDefaultPage()
{
    PageSetup page;
    page.width = 612;
    page.height = 792;
    page.left = page.right = 90;
    page.top = page.bottom = 72;
    page.header = page.footer = 36;
    return page;
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes)
    {
    }

    void read(QTextDocument& document)
    {
        std::vector<State> stack;
        State state;
        bool started = false;
        qsizetype skipFallback = 0;
        const qsizetype n = m_bytes.size();
        qsizetype i = m_bytes.startsWith("\xef\xbb\xbf") ? 3 : 0;
        while (i < n) {
            const char c = m_bytes[i];
            if (!started && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
                ++i;
                continue;
            }
            if (c == '{' || c == '}')
                m_ignorable = false;
            if (c == '{') {
                if (stack.size() >= maxDepth)
                    throw std::runtime_error("RTF: nested too deeply");
                flushText(state);
                stack.push_back(state);
                m_stackDepth = stack.size();
                started = true;
                ++i;
                continue;
            }
            if (c == '}') {
                if (stack.empty())
                    throw std::runtime_error("RTF: unbalanced group");
                flushText(state);
                if (state.destination == Destination::fontTable && !m_fontName.isEmpty())
                    endFontEntry(state);
                if (state.destination == Destination::picture && stack.back().destination != Destination::picture)
                    endPicture(stack.back());
                state = stack.back();
                stack.pop_back();
                m_stackDepth = stack.size();
                if (m_noteDepth > 0 && static_cast<int>(stack.size()) < m_noteDepth)
                    endNote();
                ++i;
                if (stack.empty())
                    break; // the document's own group is closed: what follows is not part of it
                continue;
            }
            if (!started)
                throw std::runtime_error("RTF: no group");
            if (c == '\\') {
                i = control(i, state, skipFallback);
                continue;
            }
            ++i;
            if (c == '\r' || c == '\n')
                continue;
            if (skipFallback > 0) {
                --skipFallback;
                continue;
            }
            textByte(static_cast<unsigned char>(c), state);
        }
        if (!stack.empty())
            throw std::runtime_error("RTF: unclosed group");
        flushText(state);
        if (!m_paragraph.runs.empty())
            endParagraph();
        closeTable();
        for (auto* notes : {&m_notes, &m_endnotes}) { // notes follow the text
            if (notes->empty())
                continue;
            m_blocks.emplace_back();
            if (notes == &m_notes)
                m_blocks.back().paragraph.format.setProperty(footnoteProperty, 0);
            for (Block& block : *notes)
                m_blocks.push_back(std::move(block));
        }
        endSection();
        for (Section& section : m_sections)
            section.page.evenAndOdd = m_evenAndOdd;
        build(m_blocks, std::move(m_sections), document);
    }

private:
    qsizetype control(qsizetype i, State& state, qsizetype& skipFallback)
    {
        const qsizetype n = m_bytes.size();
        ++i; // past the backslash
        if (i >= n)
            return i;
        const char c = m_bytes[i];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++i;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                if (skipFallback > 0)
                    --skipFallback;
                else
                    textByte(static_cast<unsigned char>(c), state);
                break;
            case '\'': {
                if (i + 2 <= n) {
                    bool ok = false;
                    const int value = m_bytes.mid(i, 2).toInt(&ok, 16);
                    i += 2;
                    if (skipFallback > 0)
                        --skipFallback;
                    else if (ok)
                        textByte(static_cast<unsigned char>(value), state);
                }
                break;
            }
            case '~': addText(QString(QChar(0x00A0)), state); break;
            case '_': addText(QStringLiteral("-"), state); break;
            case '*': m_ignorable = true; return i;
            case '\r':
            case '\n': word("par", false, 0, state); break;
            default: break;
            }
            return i;
        }
        const qsizetype start = i;
        while (i < n && std::isalpha(static_cast<unsigned char>(m_bytes[i])) && i - start < 32)
            ++i;
        const QByteArray name = m_bytes.mid(start, i - start);
        bool hasParameter = false;
        int parameter = 0;
        const qsizetype numberStart = i;
        if (i < n && (m_bytes[i] == '-' || std::isdigit(static_cast<unsigned char>(m_bytes[i])))) {
            ++i;
            while (i < n && std::isdigit(static_cast<unsigned char>(m_bytes[i])) && i - numberStart < 10)
                ++i;
            bool ok = false;
            parameter = m_bytes.mid(numberStart, i - numberStart).toInt(&ok);
            hasParameter = ok;
        }
        if (i < n && m_bytes[i] == ' ')
            ++i;
        if (name == "bin") { // binary data: skip it whole
            const qsizetype end = std::min(n, i + std::max(0, parameter));
            if (state.destination == Destination::picture)
                m_pictureData += m_bytes.mid(i, end - i);
            return end;
        }
        static const QList<QByteArray> furniture = {"header", "headerl", "headerr", "headerf",
                                                    "footer", "footerl", "footerr", "footerf"};
        if (name == "footnote" || furniture.contains(name)) {
            // A note's paragraphs go after the text, a header's and a footer's to the page; the paragraph they
            // interrupt goes on afterwards.
            flushText(state);
            m_ignorable = false;
            if (m_noteDepth > 0 || state.destination != Destination::text) {
                state.destination = Destination::skip;
                return i;
            }
            if (name == "footnote") {
                m_divert = &m_notes;
                m_inNote = true;
                m_endnote = false;
                m_noteStart = m_notes.size();
            } else {
                const int kind = name.endsWith('f')   ? PageSetup::first
                                 : name.endsWith('l') ? PageSetup::even
                                                      : PageSetup::others;
                auto& blocks = name.startsWith("header") ? m_page.headers[kind] : m_page.footers[kind];
                blocks.clear(); // replaces the one the section kept from the section before
                m_divert = &blocks;
                m_inNote = false;
            }
            m_noteDepth = static_cast<int>(m_stackDepth);
            m_interrupted = std::move(m_paragraph);
            m_interruptedLevel = m_level;
            m_interruptedInTable = m_inTable;
            m_paragraph = Paragraph();
            m_inTable = false;
            m_level = 0;
            return i;
        }
        if (name == "u" && hasParameter) {
            if (skipFallback > 0) {
                --skipFallback;
                return i;
            }
            addText(QString(QChar(static_cast<char16_t>(parameter < 0 ? parameter + 65536 : parameter))), state);
            skipFallback = state.unicodeSkip;
            return i;
        }
        skipFallback = 0;
        word(name, hasParameter, parameter, state);
        return i;
    }

    void word(const QByteArray& name, bool hasParameter, int parameter, State& state)
    {
        const bool ignorable = m_ignorable;
        m_ignorable = false;
        const bool on = !hasParameter || parameter != 0;
        // Destinations.
        static const QList<QByteArray> skipped = {
            "info",        "object",       "annotation", "themedata", "colorschememapping",
            "datastore",   "latentstyles", "xmlnstbl",   "listtable", "listoverridetable",
            "rsidtbl",     "generator",    "pntxta",     "pntxtb",    "filetbl",
            "revtbl",      "docvar",       "mmathPr",    "bkmkstart", "bkmkend",
            "xe",          "tc",           "private",    "pgdsctbl",  "nonshppict",
            "atnid",       "atnauthor",    "atrfstart",  "atrfend",   "comment",
            "nonesttables"};
        if (name == "shppict" || name == "shp" || name == "shpinst" || name == "shptxt") {
            // a picture in the form of readers with shapes; a shape, its properties and its text, which starts a
            // paragraph of its own
            flushText(state);
            if (name == "shptxt" && state.destination == Destination::text && !m_paragraph.runs.empty())
                endParagraph();
            return;
        }
        if (name == "shprslt") { // a shape's form for readers without shapes: the shape is read instead
            flushText(state);
            state.destination = Destination::skip;
            return;
        }
        if (name == "sn") { // a shape property's name: only a picture's value is read
            flushText(state);
            state.destination = state.destination == Destination::skip ? Destination::skip : Destination::shapeProperty;
            m_shapeProperty.clear();
            return;
        }
        if (name == "sv") {
            flushText(state);
            if (m_shapeProperty != "pib")
                state.destination = Destination::skip;
            return;
        }
        if (name == "fldinst") {
            flushText(state);
            if (state.destination != Destination::skip)
                state.destination = Destination::fieldInstruction;
            m_fieldInstruction.clear();
            return;
        }
        if (name == "fldrslt") {
            // A header's page number shows the page it is drawn on.
            flushText(state);
            const QString instruction = m_fieldInstruction.trimmed();
            if (m_noteDepth > 0 && !m_inNote && state.destination == Destination::text) {
                const bool page =
                    instruction == QLatin1String("PAGE") || instruction.startsWith(QLatin1String("PAGE "));
                const bool pages = instruction.startsWith(QLatin1String("NUMPAGES"));
                if (page || pages) {
                    append(m_paragraph, QString(QChar(page ? pageNumberMark : pageCountMark)), charFormat(state));
                    state.destination = Destination::skip;
                }
            }
            return;
        }
        if (name == "pict") {
            flushText(state);
            if (state.destination != Destination::text) {
                state.destination = Destination::skip;
                return;
            }
            state.destination = Destination::picture;
            m_pictureData.clear();
            m_pictureHex.clear();
            m_pictureWidth = m_pictureHeight = 0;
            m_pictureScaleX = m_pictureScaleY = 100;
            m_pictureKnown = false;
            return;
        }
        if (name == "fonttbl") {
            flushText(state);
            state.destination = Destination::fontTable;
            return;
        }
        if (name == "colortbl") {
            flushText(state);
            state.destination = Destination::colorTable;
            m_red = m_green = m_blue = 0;
            return;
        }
        if (name == "stylesheet") {
            flushText(state);
            state.destination = Destination::styleSheet;
            return;
        }
        if (skipped.contains(name)) {
            flushText(state);
            state.destination = Destination::skip;
            return;
        }
        if (ignorable) { // an optional destination this reader does not know
            flushText(state);
            state.destination = Destination::skip;
            return;
        }
        if (state.destination == Destination::colorTable) {
            if (name == "red")
                m_red = parameter;
            else if (name == "green")
                m_green = parameter;
            else if (name == "blue")
                m_blue = parameter;
            return;
        }
        if (state.destination == Destination::fontTable) {
            if (name == "f" && hasParameter)
                m_fontNumber = parameter;
            return;
        }
        if (state.destination == Destination::styleSheet) {
            if (name == "s" && hasParameter)
                m_styleNumber = parameter;
            else if (name == "outlinelevel" && hasParameter && parameter >= 0 && parameter < 6)
                m_styleLevels[m_styleNumber] = parameter + 1;
            return;
        }
        if (state.destination == Destination::skip || state.destination == Destination::fieldInstruction ||
            state.destination == Destination::shapeProperty)
            return;
        // Page setup.
        static const QList<QByteArray> pageWords = {"paperw",   "paperh",   "margl",   "margr",    "margt",
                                                    "margb",    "pgwsxn",   "pghsxn",  "marglsxn", "margrsxn",
                                                    "margtsxn", "margbsxn", "headery", "footery"};
        if (pageWords.contains(name) && hasParameter) {
            // The document's page is what a section has until it says otherwise.
            const double points = std::clamp(parameter / 20.0, 0.0, 3168.0);
            const bool document = !name.endsWith("sxn") && !name.endsWith('y');
            for (PageSetup* page : {&m_page, document ? &m_documentPage : nullptr}) {
                if (!page)
                    continue;
                if (name == "paperw" || name == "pgwsxn")
                    page->width = std::max(points, 72.0);
                else if (name == "paperh" || name == "pghsxn")
                    page->height = std::max(points, 72.0);
                else if (name.startsWith("margl"))
                    page->left = points;
                else if (name.startsWith("margr"))
                    page->right = points;
                else if (name.startsWith("margt"))
                    page->top = points;
                else if (name.startsWith("margb"))
                    page->bottom = points;
                else if (name == "headery")
                    page->header = points;
                else
                    page->footer = points;
            }
            return;
        }
        if (name == "titlepg") {
            m_page.titlePage = true;
            return;
        }
        if (name == "facingp") {
            m_evenAndOdd = true;
            return;
        }
        if (name == "sectd" && m_noteDepth == 0) {
            // The section's page as the document's; it keeps the headers and footers of the one before.
            PageSetup page = m_documentPage;
            for (int kind = 0; kind < 3; ++kind) {
                page.headers[kind] = std::move(m_page.headers[kind]);
                page.footers[kind] = std::move(m_page.footers[kind]);
            }
            m_page = std::move(page);
            m_continuous = false;
            return;
        }
        if (name == "sbknone") {
            m_continuous = true;
            return;
        }
        if (name == "pagebb") {
            m_paragraph.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            return;
        }
        if (state.destination == Destination::picture) {
            if (name == "pngblip" || name == "jpegblip" || name == "dibitmap")
                m_pictureKnown = true;
            else if (name == "picwgoal" && hasParameter)
                m_pictureWidth = parameter / 20.0;
            else if (name == "pichgoal" && hasParameter)
                m_pictureHeight = parameter / 20.0;
            else if (name == "picscalex" && hasParameter)
                m_pictureScaleX = std::clamp(parameter, 1, 1000);
            else if (name == "picscaley" && hasParameter)
                m_pictureScaleY = std::clamp(parameter, 1, 1000);
            return;
        }

        // Character formatting.
        const auto format = [&](auto&& change) {
            flushText(state);
            change();
        };
        if (name == "b")
            format([&] { state.bold = on; });
        else if (name == "i")
            format([&] { state.italic = on; });
        else if (name == "ul" || name == "uld" || name == "uldb" || name == "uldash" || name == "ulw" ||
                 name == "ulth" || name == "ulwave")
            format([&] { state.underline = on; });
        else if (name == "ulnone")
            format([&] { state.underline = false; });
        else if (name == "strike" || name == "striked")
            format([&] { state.strike = on; });
        else if (name == "fs" && hasParameter)
            format([&] { state.halfPoints = parameter > 0 && parameter <= 3276 ? parameter : 0; });
        else if (name == "cf" && hasParameter)
            format([&] { state.color = parameter; });
        else if (name == "f" && hasParameter)
            format([&] { state.font = parameter; });
        else if (name == "plain")
            format([&] {
                const State fresh;
                state.bold = fresh.bold;
                state.italic = fresh.italic;
                state.underline = fresh.underline;
                state.strike = fresh.strike;
                state.halfPoints = fresh.halfPoints;
                state.color = fresh.color;
                state.font = fresh.font;
            });
        else if (name == "uc" && hasParameter)
            state.unicodeSkip = std::clamp(parameter, 0, 8);
        else if (name == "ansicpg" && hasParameter)
            setCodePage(parameter);
        // Special characters.
        else if (name == "par")
            endParagraph(state);
        else if (name == "sect") {
            // The section ends the paragraph being written; one already ended by \par leaves none behind.
            flushText(state);
            if (!m_paragraph.runs.empty() || m_paragraph.list)
                endParagraph();
            if (m_noteDepth == 0 && !m_inTable) {
                closeTable();
                endSection();
                m_sectionStart = m_blocks.size();
            }
        } else if (name == "page")
            pageBreak(state);
        else if (name == "ftnalt" && m_inNote)
            m_endnote = true;
        else if (name == "chftn") {
            // the note's number: the next one in the text, the current one in the note
            QTextCharFormat mark = charFormat(state);
            mark.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            flushText(state);
            // Whether the note is a footnote or an endnote is known only once it is read: a placeholder until then.
            append(m_paragraph, QString(QChar(noteMarkPlaceholder)), mark); // the note's text brings its blank
        } else if (name == "line")
            addText(QString(QChar::LineSeparator), state);
        else if (name == "tab")
            addText(QStringLiteral("\t"), state);
        else if (name == "emdash")
            addText(QString(QChar(0x2014)), state);
        else if (name == "endash")
            addText(QString(QChar(0x2013)), state);
        else if (name == "bullet")
            addText(QString(QChar(0x2022)), state);
        else if (name == "lquote")
            addText(QString(QChar(0x2018)), state);
        else if (name == "rquote")
            addText(QString(QChar(0x2019)), state);
        else if (name == "ldblquote")
            addText(QString(QChar(0x201C)), state);
        else if (name == "rdblquote")
            addText(QString(QChar(0x201D)), state);
        else if (name == "emspace" || name == "enspace" || name == "qmspace")
            addText(QStringLiteral(" "), state);
        // Paragraph formatting.
        else if (name == "pard") {
            flushText(state);
            m_paragraph.format = QTextBlockFormat();
            m_inTable = false;
            m_level = 0;
            m_lineSpacing = 0;
            m_lineMultiple = false;
        } else if ((name == "sb" || name == "sa") && hasParameter) {
            // Space before and after the paragraph, in twips; block margins are in CSS pixels.
            const double points = std::clamp(parameter / 20.0, 0.0, 1584.0);
            if (name == "sb")
                m_paragraph.format.setTopMargin(points * cssPixelsPerPoint);
            else
                m_paragraph.format.setBottomMargin(points * cssPixelsPerPoint);
        } else if ((name == "sl" || name == "slmult") && hasParameter) {
            if (name == "sl")
                m_lineSpacing = std::clamp(parameter, -31680, 31680);
            else
                m_lineMultiple = parameter == 1;
            setLineSpacing(m_paragraph.format);
        } else if (name == "qc" || name == "qr" || name == "qj" || name == "ql") {
            m_paragraph.format.setAlignment(name == "qc"   ? Qt::AlignHCenter
                                            : name == "qr" ? Qt::AlignRight
                                            : name == "qj" ? Qt::AlignJustify
                                                           : Qt::AlignLeft);
        } else if (name == "outlinelevel" && hasParameter) {
            m_level = parameter >= 0 && parameter < 6 ? parameter + 1 : 0;
        } else if (name == "s" && hasParameter) {
            m_level = m_styleLevels.value(parameter, m_level);
        }
        // Tables.
        else if (name == "intbl") {
            m_inTable = true;
        } else if (name == "trowd") {
            m_cellMerges.clear();
            m_pendingMerge = 0;
        } else if (name == "clvmgf") {
            m_pendingMerge = 1;
        } else if (name == "clvmrg") {
            m_pendingMerge = 2;
        } else if (name == "cellx") {
            m_cellMerges.push_back(m_pendingMerge);
            m_pendingMerge = 0;
        } else if (name == "cell" || name == "nestcell") {
            endCell(state);
        } else if (name == "row") {
            endRow();
        }
    }

    void setCodePage(int page)
    {
        if (page == 1252)
            return;
        QStringDecoder decoder(QByteArray("windows-") + QByteArray::number(page));
        if (decoder.isValid())
            m_codec = std::move(decoder);
    }

    void textByte(unsigned char byte, State& state)
    {
        if (state.destination == Destination::fieldInstruction) {
            m_fieldInstruction += QLatin1Char(static_cast<char>(byte));
            return;
        }
        if (state.destination == Destination::shapeProperty) {
            m_shapeProperty += static_cast<char>(byte);
            return;
        }
        if (state.destination == Destination::picture) {
            if (std::isxdigit(byte))
                m_pictureHex += static_cast<char>(byte);
            return;
        }
        if (state.destination == Destination::skip || state.destination == Destination::colorTable) {
            if (state.destination == Destination::colorTable && byte == ';') {
                m_colors.push_back(
                    QColor(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255), std::clamp(m_blue, 0, 255)));
                m_red = m_green = m_blue = 0;
            }
            return;
        }
        m_pendingBytes += static_cast<char>(byte);
    }

    QString decode(const QByteArray& bytes)
    {
        if (m_codec.isValid())
            return m_codec.decode(bytes);
        QString text;
        text.reserve(bytes.size());
        for (const char ch : bytes)
            text += fromWindows1252(static_cast<unsigned char>(ch));
        return text;
    }

    void flushText(State& state)
    {
        if (m_pendingBytes.isEmpty())
            return;
        const QString text = decode(m_pendingBytes);
        m_pendingBytes.clear();
        addText(text, state);
    }

    void addText(const QString& text, State& state)
    {
        if (!m_pendingBytes.isEmpty()) {
            const QString before = decode(m_pendingBytes);
            m_pendingBytes.clear();
            addText(before, state);
        }
        switch (state.destination) {
        case Destination::text: append(m_paragraph, text, charFormat(state)); break;
        case Destination::fontTable:
            for (const QChar c : text) {
                if (c == QLatin1Char(';'))
                    endFontEntry(state);
                else
                    m_fontName += c;
            }
            break;
        case Destination::styleSheet:
            for (const QChar c : text) {
                if (c == QLatin1Char(';')) {
                    if (const int level = headingLevelOfStyleName(m_styleName))
                        m_styleLevels[m_styleNumber] = level;
                    m_styleName.clear();
                    m_styleNumber = 0;
                } else {
                    m_styleName += c;
                }
            }
            break;
        default: break;
        }
    }

    void endPicture(State& outer)
    {
        m_pictureData += QByteArray::fromHex(m_pictureHex);
        m_pictureHex.clear();
        if (m_pictureKnown && outer.destination == Destination::text)
            appendPicture(m_paragraph, m_pictureData, m_pictureWidth * m_pictureScaleX / 100,
                          m_pictureHeight * m_pictureScaleY / 100, charFormat(outer));
        m_pictureData.clear();
    }

    void endNote()
    {
        if (!m_paragraph.runs.empty())
            m_divert->push_back(Block{takeParagraph(), {}});
        if (m_inNote) {
            // The note's mark, in the text and in the note, now that its kind is known; endnotes after footnotes.
            const int number = m_endnote ? ++m_endnoteCount : ++m_noteCount;
            const QString mark = noteMark(number, m_endnote);
            const auto setMark = [&](Paragraph& paragraph, bool last) {
                for (auto run = paragraph.runs.rbegin(); run != paragraph.runs.rend(); ++run) {
                    const auto at = last ? run->text.lastIndexOf(QChar(noteMarkPlaceholder))
                                         : run->text.indexOf(QChar(noteMarkPlaceholder));
                    if (at < 0)
                        continue;
                    if (!last || m_endnote) {
                        run->text.replace(at, 1, mark);
                        return;
                    }
                    // A footnote's mark in the text is a run of its own, known to the page it lands on.
                    Run before = *run, after = *run;
                    before.text.truncate(at);
                    after.text.remove(0, at + 1);
                    run->text = mark;
                    run->format.setProperty(footnoteProperty, number);
                    const auto index = std::distance(paragraph.runs.begin(), run.base()) - 1;
                    if (!after.text.isEmpty())
                        paragraph.runs.insert(paragraph.runs.begin() + index + 1, std::move(after));
                    if (!before.text.isEmpty())
                        paragraph.runs.insert(paragraph.runs.begin() + index, std::move(before));
                    return;
                }
            };
            setMark(m_interrupted, true);
            for (std::size_t i = m_noteStart; i < m_notes.size(); ++i)
                if (!m_notes[i].table)
                    setMark(m_notes[i].paragraph, false);
            for (std::size_t i = m_noteStart; i < m_notes.size() && !m_endnote; ++i)
                setFootnote(m_notes[i], number);
            if (m_endnote) {
                for (std::size_t i = m_noteStart; i < m_notes.size(); ++i)
                    m_endnotes.push_back(std::move(m_notes[i]));
                m_notes.resize(m_noteStart);
            }
        }
        m_noteDepth = 0;
        m_inNote = false;
        m_endnote = false;
        m_paragraph = std::move(m_interrupted);
        m_interrupted = Paragraph();
        m_level = m_interruptedLevel;
        m_inTable = m_interruptedInTable;
    }

    /// \page: what follows starts a new page.
    void pageBreak(State& state)
    {
        flushText(state);
        if (!m_paragraph.runs.empty())
            endParagraph();
        m_paragraph.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    }

    void endFontEntry(State&)
    {
        m_fonts[m_fontNumber] = m_fontName.trimmed();
        m_fontName.clear();
    }

    QTextCharFormat charFormat(const State& state) const
    {
        QTextCharFormat format;
        if (state.bold)
            format.setFontWeight(QFont::Bold);
        if (state.italic)
            format.setFontItalic(true);
        if (state.underline)
            format.setFontUnderline(true);
        if (state.strike)
            format.setFontStrikeOut(true);
        if (state.halfPoints > 0)
            format.setFontPointSize(state.halfPoints / 2.0);
        if (state.color > 0 && state.color <= static_cast<int>(m_colors.size()) - 1)
            format.setForeground(m_colors[static_cast<std::size_t>(state.color)]);
        if (const auto it = m_fonts.constFind(state.font); it != m_fonts.constEnd() && !it->isEmpty())
            format.setFontFamilies({*it});
        return format;
    }

    Paragraph takeParagraph()
    {
        Paragraph paragraph = std::move(m_paragraph);
        if (m_level)
            paragraph.format.setHeadingLevel(m_level);
        m_paragraph = Paragraph();
        m_paragraph.format = paragraph.format; // paragraph properties last until \pard
        m_paragraph.format.setHeadingLevel(0);
        return paragraph;
    }

    /// The line spacing of \\sl and \\slmult: none for 0; with \\slmult1 a multiple of single spacing in 240ths;
    /// otherwise twips, at least that much when positive, exactly that much when negative.
    void setLineSpacing(QTextBlockFormat& format) const
    {
        if (m_lineSpacing == 0)
            format.setLineHeight(0, QTextBlockFormat::SingleHeight);
        else if (m_lineMultiple)
            format.setLineHeight(std::abs(m_lineSpacing) * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
        else if (m_lineSpacing > 0)
            format.setLineHeight(m_lineSpacing / 20.0 * cssPixelsPerPoint, QTextBlockFormat::MinimumHeight);
        else
            format.setLineHeight(-m_lineSpacing / 20.0 * cssPixelsPerPoint, QTextBlockFormat::FixedHeight);
    }

    /// Keeps the section read up to here; the next one starts with its page, headers and footers.
    void endSection()
    {
        // The area left for the text must hold a line.
        PageSetup page = m_page;
        if (page.left + page.right > page.width - 72)
            page.left = page.right = 54;
        if (page.top + page.bottom > page.height - 72)
            page.top = page.bottom = 54;
        // A section without a break of its own goes on in the page of the one before when that is the same.
        if (!m_sections.empty() && m_continuous && samePageGeometry(m_sections.back().page, page))
            return;
        if (!m_sections.empty() && m_sections.back().firstBlock == m_sectionStart)
            m_sections.back().page = std::move(page); // no text of its own: the next one's page
        else
            m_sections.push_back({m_sectionStart, std::move(page)});
    }

    void endParagraph(State& state)
    {
        flushText(state);
        endParagraph();
    }

    void endParagraph()
    {
        Block block;
        block.paragraph = takeParagraph();
        block.paragraph.format.setPageBreakPolicy(m_paragraph.format.pageBreakPolicy());
        m_paragraph.format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        if (m_noteDepth > 0) {
            m_divert->push_back(std::move(block));
            return;
        }
        if (m_inTable) {
            m_cell.blocks.push_back(std::move(block));
            return;
        }
        closeTable();
        m_blocks.push_back(std::move(block));
    }

    void endCell(State& state)
    {
        flushText(state);
        Block block;
        block.paragraph = takeParagraph();
        m_cell.blocks.push_back(std::move(block));
        m_row.push_back(std::move(m_cell));
        m_cell = Cell();
    }

    void endRow()
    {
        if (!m_table)
            m_table = std::make_shared<Table>();
        for (std::size_t c = 0; c < m_row.size(); ++c) {
            const int merge = c < m_cellMerges.size() ? m_cellMerges[c] : 0;
            m_row[c].verticalMerge = merge;
        }
        m_table->rows.push_back(std::move(m_row));
        m_row.clear();
    }

    void closeTable()
    {
        if (!m_row.empty())
            endRow();
        if (!m_table)
            return;
        resolveVerticalMerges(*m_table);
        Block block;
        block.table = std::move(m_table);
        m_blocks.push_back(std::move(block));
        m_table.reset();
    }

    const QByteArray& m_bytes;
    std::vector<Block> m_blocks;
    // notes
    std::vector<Block> m_notes;
    int m_noteDepth = 0;                    // the group depth of the note, header or footer being read, 0 outside them
    std::vector<Block>* m_divert = nullptr; // where its paragraphs go
    bool m_inNote = false;
    bool m_endnote = false;
    std::size_t m_noteStart = 0;
    std::vector<Block> m_endnotes;
    int m_endnoteCount = 0;
    PageSetup m_page = rtfDefaultPage();         // the section's being read
    PageSetup m_documentPage = rtfDefaultPage(); // what \sectd takes the section's back to
    std::vector<Section> m_sections;
    std::size_t m_sectionStart = 0;
    bool m_continuous = false; // the section goes on in the page of the one before
    int m_lineSpacing = 0;     // \sl of the paragraph being read
    bool m_lineMultiple = false;
    bool m_evenAndOdd = false;
    bool m_pageGiven = false;
    QString m_fieldInstruction;
    QByteArray m_shapeProperty;
    int m_noteCount = 0;
    Paragraph m_interrupted;
    int m_interruptedLevel = 0;
    bool m_interruptedInTable = false;
    std::size_t m_stackDepth = 0;
    // pictures
    QByteArray m_pictureHex;
    QByteArray m_pictureData;
    double m_pictureWidth = 0, m_pictureHeight = 0;
    int m_pictureScaleX = 100, m_pictureScaleY = 100;
    bool m_pictureKnown = false;
    Paragraph m_paragraph;
    int m_level = 0;
    bool m_inTable = false;
    bool m_ignorable = false;
    QByteArray m_pendingBytes;
    QStringDecoder m_codec;
    // tables
    std::shared_ptr<Table> m_table;
    std::vector<Cell> m_row;
    Cell m_cell;
    std::vector<int> m_cellMerges;
    int m_pendingMerge = 0;
    // tables of the header
    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    QHash<int, QString> m_fonts;
    int m_fontNumber = 0;
    QString m_fontName;
    QHash<int, int> m_styleLevels;
    int m_styleNumber = 0;
    QString m_styleName;
};

} // namespace

bool recognises(const QByteArray& bytes)
{
    qsizetype i = 0;
    if (bytes.startsWith("\xef\xbb\xbf"))
        i = 3;
    while (i < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[i])))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

void read(const QByteArray& bytes, QTextDocument& document)
{
    Reader(bytes).read(document);
}

} // namespace morphlane::RtfReader
