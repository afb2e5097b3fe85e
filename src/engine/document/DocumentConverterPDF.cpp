#include "engine/DocumentConverter.h"

#include "core/OutputFile.h"
#include "core/WriteFailure.h"
#include "document/DocumentModel.h"
#include "document/FootnotePages.h"
#include "document/LineHeights.h"
#include "document/PageFlow.h"
#include "document/StyledTextData.h"
#include "engine/ConvertError.h"
#include "engine/NewFile.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <deque>
#include <malloc.h>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

namespace fs = std::filesystem;

namespace morphlane::DocumentConverter {

namespace {

constexpr int maxPages = 5001;
constexpr qsizetype maxKeptCharacters = 1'000'000;

// The PDF writer's device: every write goes to the result's temporary file and is checked. The writer itself
// ignores failed writes, so the first failure is kept here and reported once the document is closed.
class ResultDevice final : public QIODevice {
public:
    explicit ResultDevice(OutputFile& file)
        : m_file(file)
    {
        open(QIODevice::WriteOnly);
    }

    /// The system's error of the first failed write, or 0.
    int error() const { return m_error; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_error != 0)
            return -1;
        try {
            m_file.write(data, static_cast<std::size_t>(size));
        } catch (const WriteFailure& failure) {
            m_error = failure.error();
            return -1;
        }
        return size;
    }

private:
    OutputFile& m_file;
    int m_error = 0;
};

// The PDF writer compresses every page through two new 10 MB buffers. glibc returns blocks that large to the
// system when they are freed, and the next page faults them in again: that took a fifth of a 100-page
// conversion. While PDFs are being written, freed memory is kept for reuse instead; when the last one is done
// the usual thresholds (fixed from then on) come back and the free memory is returned.
class FreedMemoryKept final {
public:
    FreedMemoryKept()
    {
#ifdef __GLIBC__
        std::lock_guard guard(lock());
        if (users()++ == 0) {
            mallopt(M_MMAP_THRESHOLD, 32 << 20);
            mallopt(M_TRIM_THRESHOLD, 64 << 20);
        }
#endif
    }

    ~FreedMemoryKept()
    {
#ifdef __GLIBC__
        std::lock_guard guard(lock());
        if (--users() == 0) {
            mallopt(M_TRIM_THRESHOLD, 128 << 10);
            mallopt(M_MMAP_THRESHOLD, 128 << 10);
            malloc_trim(0);
        }
#endif
    }

    FreedMemoryKept(const FreedMemoryKept&) = delete;
    FreedMemoryKept& operator=(const FreedMemoryKept&) = delete;

private:
    static std::mutex& lock()
    {
        static std::mutex mutex;
        return mutex;
    }
    static int& users()
    {
        static int count = 0;
        return count;
    }
};

/// A header or footer laid out for one page: the page's number put in where the text asks for it.
class PageFurniture {
public:
    PageFurniture(QTextDocument* part, double width, QPaintDevice* device)
        : m_part(part)
        , m_width(width)
        , m_device(device)
    {
        if (!part)
            return;
        const QString text = part->toPlainText();
        m_numbered =
            text.contains(QChar(DocumentModel::pageNumberMark)) || text.contains(QChar(DocumentModel::pageCountMark));
        prepare(*part);
    }

    explicit operator bool() const { return m_part != nullptr; }

    /// Its height laid out (with a page's number as wide as its mark).
    double height() const { return m_part ? m_part->size().height() : 0; }

    /// Draws it with its top (or, for a footer, its bottom) at `y`.
    void draw(QPainter& painter, double x, double y, bool fromBottom, int page, int pages)
    {
        QTextDocument* document = m_part;
        std::unique_ptr<QTextDocument> numbered;
        if (m_numbered) {
            numbered.reset(m_part->clone());
            for (const auto& [mark, value] :
                 {std::pair{DocumentModel::pageNumberMark, page}, std::pair{DocumentModel::pageCountMark, pages}}) {
                QTextCursor cursor(numbered.get());
                while (!(cursor = numbered->find(QString(QChar(mark)), cursor)).isNull())
                    cursor.insertText(QString::number(value));
            }
            prepare(*numbered);
            document = numbered.get();
        }
        const double height = document->size().height();
        painter.save();
        painter.translate(x, fromBottom ? y - height : y);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, Qt::black);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
    }

private:
    void prepare(QTextDocument& document)
    {
        document.setUndoRedoEnabled(false);
        document.setDocumentMargin(0);
        document.documentLayout()->setPaintDevice(m_device);
        document.setTextWidth(m_width);
    }

    QTextDocument* m_part;
    double m_width;
    QPaintDevice* m_device;
    bool m_numbered = false;
};

QPageSize pageSizeOf(const DocumentModel::PageLayout& page)
{
    return QPageSize(QSizeF(page.width, page.height), QPageSize::Point, QString(), QPageSize::ExactMatch);
}

/// The text area of the pages with one kind of header and footer: its top and height, and where the footer's text
/// begins when the text area gives it its room (its bottom at the margin otherwise).
struct TextArea {
    double top = 0, height = 0;
    std::optional<double> footerTop;
};

/// A part of the document laid out on pages of one size, margins, headers and footers.
struct SectionPages {
    QTextDocument* document;
    DocumentModel::PageLayout page;
    int firstNumber = 0; // pages before the section's
    double areaWidth = 0;
    TextArea areas[3]; // by DocumentModel::PageSetup::Kind
    int pages = 0;
    // Set when the part is laid out as one column and cut into these pages, each with the notes whose marks it
    // shows at the foot, drawn from `notes`: when it shows footnote marks, or its pages' text areas differ.
    std::vector<PageFlow::Page> flow;
    QTextDocument* notes = nullptr;
};

/// The kind of header and footer on page `index` of `section`: a section's first page may have its own; even
/// pages count through the document (the second page is the first even one).
int kindOf(const SectionPages& section, int index)
{
    const int number = section.firstNumber + index;
    return index == 0 && section.page.titlePage         ? DocumentModel::PageSetup::first
           : section.page.evenAndOdd && number % 2 == 1 ? DocumentModel::PageSetup::even
                                                        : DocumentModel::PageSetup::others;
}

/// The text area of each kind of page of `section`. Where its margins hold neither header nor footer, the text
/// area gives each the room it takes on that kind of page (none where that kind has none).
void makeTextAreas(SectionPages& section, QPaintDevice* device)
{
    const DocumentModel::PageLayout& page = section.page;
    section.areaWidth = page.width - page.left - page.right;
    // The room, and the spacing left between the text and the header or footer in it.
    const auto roomOf = [](const DocumentModel::FurnitureRoom& wanted, double height) {
        if (!wanted.dynamic)
            return std::pair{std::max(wanted.minimum, wanted.spacing + height), wanted.spacing};
        const double taken = std::max(wanted.minimum, height);
        return std::pair{taken, std::clamp(taken - height, 0.0, wanted.spacing)};
    };
    for (int kind = 0; kind < 3; ++kind) {
        double top = page.top, bottom = page.bottom;
        std::optional<double> footerTop;
        if (page.roomInArea) {
            if (const PageFurniture header{page.headers[kind], section.areaWidth, device})
                top += roomOf(page.headerRoom, header.height()).first;
            if (const PageFurniture footer{page.footers[kind], section.areaWidth, device}) {
                const auto [taken, spacing] = roomOf(page.footerRoom, footer.height());
                bottom += taken;
                footerTop = page.height - page.footer - taken + spacing;
            }
        }
        section.areas[kind] = {top, std::max(1.0, page.height - top - bottom), footerTop};
    }
}

/// Whether the text areas of the pages of `section` differ in height or place.
bool areasDiffer(const SectionPages& section)
{
    const TextArea& others = section.areas[DocumentModel::PageSetup::others];
    const auto differs = [&](int kind) {
        return section.areas[kind].top != others.top || section.areas[kind].height != others.height;
    };
    return (section.page.titlePage && differs(DocumentModel::PageSetup::first)) ||
           (section.page.evenAndOdd && differs(DocumentModel::PageSetup::even));
}

/// Keeps the space above the first paragraph of `part` at the top of its first page, which the text system
/// leaves out for a document's first paragraph: a hidden empty paragraph goes before it.
void keepSpaceAboveFirst(QTextDocument& part)
{
    const QTextBlock first = part.begin();
    if (!first.isValid() || !(first.blockFormat().topMargin() > 0))
        return;
    QTextCursor cursor(first);
    cursor.insertBlock(first.blockFormat(), first.charFormat()); // the paragraph goes on in the new block
    QTextCursor(part.begin()).setBlockFormat(QTextBlockFormat());
    part.begin().setVisible(false);
}

/// Room between the text and the notes below it, with a short rule in the middle.
constexpr double noteSeparator = 9;

/// The paragraphs, those of table cells included, that the top `y` of a slice cuts through: with a line wholly
/// above it and a line below it (or across it).
std::vector<QTextBlock> paragraphsAcross(QTextDocument& document, double y)
{
    std::vector<QTextBlock> found;
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // From the left edge a little above `y` to the right edge at it: every cell of the table rows there lies
    // between the two in the text's order.
    const int from = layout->hitTest(QPointF(0, std::max(0.0, y - 24)), Qt::FuzzyHit);
    const int to = layout->hitTest(QPointF(document.textWidth(), y), Qt::FuzzyHit);
    if (from < 0 || to < 0)
        return found;
    for (QTextBlock block = document.findBlock(std::min(from, to));
         block.isValid() && block.position() <= std::max(from, to); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || !block.isVisible() || lines->lineCount() < 2)
            continue;
        const PageFlow::Span first = FootnotePages::lineRoom(block, lines->lineAt(0));
        const PageFlow::Span last = FootnotePages::lineRoom(block, lines->lineAt(lines->lineCount() - 1));
        if (first.bottom <= y + 0.5 && last.bottom > y + 0.5)
            found.push_back(block);
    }
    return found;
}

/// Where the lines about the edge `y` of a slice reach beyond their room (lines of a fixed height below the
/// font's own): `clip` shrunk to leave out the glyph boxes of the lines on the other side of the edge, `visible`
/// grown to show the whole glyphs of the lines on this side.
void fitEdge(QTextDocument& document, double y, bool top, QRectF& clip, QRectF& visible)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const double reach = 24; // far beyond any line's overhang
    // The layout compares the clip with its lines in its own 1/64 units, and draws the lines of table cells a
    // fraction of a point from where they are measured here: the clip stays half a point clear of a line it
    // leaves out.
    const double apart = 0.5;
    const int from = layout->hitTest(QPointF(0, std::max(0.0, y - reach)), Qt::FuzzyHit);
    const int to = layout->hitTest(QPointF(document.textWidth(), y + reach), Qt::FuzzyHit);
    if (from < 0 || to < 0)
        return;
    for (QTextBlock block = document.findBlock(std::min(from, to)); block.isValid() && block.position() <= to;
         block = block.next()) {
        const QTextLayout* text = block.layout();
        if (!text || block.blockFormat().lineHeightType() != QTextBlockFormat::FixedHeight)
            continue;
        const double blockTop = layout->blockBoundingRect(block).top();
        const std::vector<PageFlow::Span> rooms = FootnotePages::lineRooms(block);
        for (int i = 0; i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            const PageFlow::Span room = rooms[static_cast<std::size_t>(i)];
            const double glyphTop = blockTop + line.y(), glyphBottom = glyphTop + line.height();
            const bool below = room.top >= y - 0.5;
            if (top && !below && glyphBottom > clip.top() && glyphBottom < clip.bottom())
                clip.setTop(glyphBottom + apart);
            else if (!top && below && glyphTop < clip.bottom() && glyphTop > clip.top())
                clip.setBottom(glyphTop - apart);
            else if (top && below && glyphTop < visible.top() && room.top < y + 0.5)
                visible.setTop(glyphTop);
            else if (!top && !below && glyphBottom > visible.bottom() && room.bottom > y - 0.5)
                visible.setBottom(glyphBottom);
        }
    }
}

/// Draws the slice `span` of `document`'s layout with its top at `top`.
void drawSlice(QPainter& painter, QTextDocument& document, const PageFlow::Span& span, double left, double top,
               double width)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    QAbstractTextDocumentLayout::PaintContext context;
    // Text without a colour of its own is black on the white page, whatever colours the desktop uses.
    context.palette.setColor(QPalette::Text, Qt::black);
    painter.save();
    painter.translate(left, top - span.top);
    QRectF area(0, span.top, width, span.height());
    // Half a point inside the slice: a line that starts where it ends belongs to the next one only.
    QRectF clip = span.height() > 1 ? area.adjusted(0, 0.5, 0, -0.5) : area;
    // A line's glyphs are drawn where they reach past the slice, and the layout is asked for no line whose room
    // is on the other side of its edges (it draws every line whose glyph box meets the clip).
    if (span.height() > 1) {
        fitEdge(document, span.top, true, clip, area);
        fitEdge(document, span.bottom, false, clip, area);
    }
    painter.setClipRect(area);
    // Qt's QTextLayout::draw also draws the last line of a paragraph that lies wholly above the clip (clipped
    // away on the page, but its words stay in the PDF's text), so the paragraphs that the slice's top cuts
    // through, in table cells too, are hidden from the layout's drawing and have their lines in the slice drawn
    // one by one.
    std::vector<QTextBlock> across = paragraphsAcross(document, span.top);
    if (!across.empty()) {
        painter.save();
        painter.setPen(Qt::black);
        for (QTextBlock& block : across) {
            const QPointF at = layout->blockBoundingRect(block).topLeft();
            const QTextLayout* lines = block.layout();
            const std::vector<PageFlow::Span> rooms = FootnotePages::lineRooms(block);
            for (int i = 0; i < lines->lineCount(); ++i) {
                const PageFlow::Span& room = rooms[static_cast<std::size_t>(i)];
                if (room.bottom > span.top + 0.5 && room.top < span.bottom - 0.5)
                    lines->lineAt(i).draw(&painter, at);
            }
            block.setVisible(false);
        }
        painter.restore();
    }
    if (clip.height() > 0) {
        context.clip = clip;
        layout->draw(&painter, context);
    }
    for (QTextBlock& block : across)
        block.setVisible(true);
    painter.restore();
}

/// Where the drawing of a page that begins at `y` in `document`'s layout starts, on pages where the format's word
/// processor decides the space above the paragraph at a page's top (ODF's). After a page break the paragraph keeps
/// its own space above only, where the text system may give it the space below the paragraph before instead.
/// Where the text runs on from the page before, it keeps none: the text system leaves there what of that space
/// reached past the foot of the page before, which is skipped (to the top of the paragraph's first line). A
/// section's first page keeps its first paragraph's space (keepSpaceAboveFirst). Otherwise `y`.
double pageTextTop(QTextDocument& document, double y)
{
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const int position = layout->hitTest(QPointF(0, y + 1), Qt::FuzzyHit);
    if (position < 0)
        return y;
    QTextBlock block = document.findBlock(position);
    if (block.isValid() && layout->blockBoundingRect(block).bottom() <= y + 0.5)
        block = block.next();
    if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0 ||
        QTextCursor(block).currentFrame() != document.rootFrame())
        return y;
    const QTextBlock previous = block.previous();
    const double top = FootnotePages::lineRoom(block, block.layout()->lineAt(0)).top;
    if ((block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) ||
        (previous.isValid() && (previous.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)))
        return top > y + 0.5 ? std::clamp(FootnotePages::ownSpaceTop(block), y, top) : y;
    const QPaintDevice* device = layout->paintDevice();
    const double space = block.blockFormat().topMargin() * (device ? device->logicalDpiY() / 96.0 : 1.0);
    if (!(top > y + 0.5) || top > y + space + 0.5 ||
        (previous.isValid() && layout->blockBoundingRect(previous).bottom() > y + 0.5))
        return y;
    return top;
}

/// Draws a page of a part laid out as one column in `area`: its slice of the text, then its notes at the foot.
void drawFlowPage(QPainter& painter, const SectionPages& section, const TextArea& area, const PageFlow::Page& flow)
{
    const DocumentModel::PageLayout& page = section.page;
    double top = area.top;
    if (flow.header) {
        drawSlice(painter, *section.document, *flow.header, page.left, top, section.areaWidth);
        top += flow.header->height();
    }
    PageFlow::Span body = flow.body;
    if (page.roomInArea && body.top > 0)
        body.top = std::min(pageTextTop(*section.document, body.top), body.bottom);
    drawSlice(painter, *section.document, body, page.left, top, section.areaWidth);
    if (flow.notes.empty())
        return;
    double height = 0;
    for (const PageFlow::Span& slice : flow.notes)
        height += slice.height();
    double y = area.top + area.height - height;
    painter.save();
    painter.setPen(QPen(Qt::black, 0.5));
    const double rule = y - noteSeparator / 2;
    painter.drawLine(QPointF(page.left, rule), QPointF(page.left + std::min(144.0, section.areaWidth / 3), rule));
    painter.restore();
    for (const PageFlow::Span& slice : flow.notes) {
        drawSlice(painter, *section.notes, slice, page.left, y, section.areaWidth);
        y += slice.height();
    }
}

/// The footnotes laid out at each width the sections need.
class NoteColumns {
public:
    NoteColumns(const FootnotePages::Footnotes& notes, QPaintDevice* device)
        : m_notes(notes)
        , m_device(device)
    {
    }

    /// The notes at `width` and their geometry.
    std::pair<QTextDocument*, const PageFlow::Notes*> at(double width)
    {
        for (const Column& column : m_columns)
            if (column.width == width)
                return {column.document.get(), &column.geometry};
        Column column{width, std::unique_ptr<QTextDocument>(m_notes.document->clone()), {}};
        column.document->setUndoRedoEnabled(false);
        column.document->setDocumentMargin(0);
        column.document->documentLayout()->setPaintDevice(m_device);
        column.document->setTextWidth(width);
        column.geometry = FootnotePages::measureNotes(*column.document, m_notes);
        m_columns.push_back(std::move(column));
        return {m_columns.back().document.get(), &m_columns.back().geometry};
    }

private:
    struct Column {
        double width;
        std::unique_ptr<QTextDocument> document;
        PageFlow::Notes geometry;
    };
    const FootnotePages::Footnotes& m_notes;
    QPaintDevice* m_device;
    std::deque<Column> m_columns;
};

void layOut(QTextDocument& document, QPdfWriter& writer)
{
    std::vector<QTextDocument*> parts = DocumentModel::sectionDocuments(document);
    if (parts.empty())
        parts.push_back(&document);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Morphlane"));

    // Each section laid out once, at the writer's resolution, paginated into its text areas: everything the
    // layout depends on is set before the page size, which starts it. All are laid out before any is drawn, as
    // headers and footers may show the number of pages.
    std::vector<SectionPages> sections;
    // Footnotes go to the foot of the page that shows their marks.
    const FootnotePages::Footnotes footnotes = FootnotePages::take(parts);
    NoteColumns noteColumns(footnotes, &writer);
    // Paragraphs keep the glyphs shaped for their layout to be drawn with; otherwise every line is shaped
    // again when its page is drawn. About 36 bytes a character: past the first few hundred pages, paragraphs
    // are shaped twice rather than hold hundreds of megabytes.
    qsizetype kept = 0;
    int pages = 0;
    for (QTextDocument* part : parts) {
        if (pages >= maxPages)
            break;
        SectionPages section{part, DocumentModel::pageLayout(*part), pages, 0, {}, 0, {}, nullptr};
        makeTextAreas(section, &writer);
        if (section.page.roomInArea)
            keepSpaceAboveFirst(*part);
        part->setUndoRedoEnabled(false);
        part->setDocumentMargin(0);
        part->documentLayout()->setPaintDevice(&writer);
        for (QTextBlock block = part->begin(); block.isValid() && kept < maxKeptCharacters; block = block.next()) {
            block.layout()->setCacheEnabled(true);
            kept += block.length();
        }
        const bool noted = footnotes.document && FootnotePages::hasMarks(*part, footnotes);
        if (noted || areasDiffer(section)) {
            part->setTextWidth(section.areaWidth); // one column, cut into pages here
            PageFlow::Notes none;
            const PageFlow::Notes* geometry = &none;
            if (noted)
                std::tie(section.notes, geometry) = noteColumns.at(section.areaWidth);
            const auto heightOf = [&section](int index) { return section.areas[kindOf(section, index)].height; };
            section.flow = PageFlow::paginate(FootnotePages::measureBody(*part, footnotes, section.page.roomInArea),
                                              *geometry, heightOf, noteSeparator, maxPages - pages);
            if (section.flow.empty())
                section.flow.emplace_back();
            section.pages = static_cast<int>(section.flow.size());
        } else {
            const TextArea& area = section.areas[DocumentModel::PageSetup::others];
            part->setPageSize(QSizeF(section.areaWidth, area.height));
            section.pages = std::clamp(part->pageCount(), 1, maxPages - pages);
        }
        pages += section.pages;
        sections.push_back(section);
    }
    writer.setPageSize(pageSizeOf(sections.front().page));

    QPainter painter;
    if (!painter.begin(&writer))
        throw ConvertError("Failed to create PDF");
    int number = 0; // pages drawn before
    for (const SectionPages& section : sections) {
        const DocumentModel::PageLayout& page = section.page;
        PageFurniture headers[3] = {{page.headers[0], section.areaWidth, &writer},
                                    {page.headers[1], section.areaWidth, &writer},
                                    {page.headers[2], section.areaWidth, &writer}};
        PageFurniture footers[3] = {{page.footers[0], section.areaWidth, &writer},
                                    {page.footers[1], section.areaWidth, &writer},
                                    {page.footers[2], section.areaWidth, &writer}};
        for (int index = 0; index < section.pages; ++index, ++number) {
            if (number > 0) {
                if (index == 0)
                    writer.setPageSize(pageSizeOf(page)); // from the page that begins now
                writer.newPage();
            }
            const int kind = kindOf(section, index);
            const TextArea& area = section.areas[kind];
            if (!section.flow.empty())
                drawFlowPage(painter, section, area, section.flow[static_cast<std::size_t>(index)]);
            else {
                const double top = index * area.height;
                drawSlice(painter, *section.document,
                          {page.roomInArea && index > 0 ? pageTextTop(*section.document, top) : top, top + area.height},
                          page.left, area.top, section.areaWidth);
            }
            if (headers[kind])
                headers[kind].draw(painter, page.left, page.header, false, number + 1, pages);
            if (footers[kind])
                footers[kind].draw(painter, page.left, area.footerTop.value_or(page.height - page.footer),
                                   !area.footerTop, number + 1, pages);
        }
    }
    if (!painter.end())
        throw ConvertError("Failed to create PDF");
}

} // namespace

fs::path renderPDF(const StyledText& text, const fs::path& out)
{
    // Laid out in a copy: the caller's text keeps its own layout.
    const std::unique_ptr<QTextDocument> document(text.data().document.clone());
    DocumentModel::copyPageSetup(text.data().document, *document);
    return renderPDF(*document, out);
}

fs::path renderPDF(QTextDocument& document, const fs::path& out)
{
    LineHeights::useFontLineMetrics(document);
    return writeNewFile(out, [&](const fs::path& temporary) {
        OutputFile file(temporary);
        ResultDevice device(file);
        {
            const FreedMemoryKept kept;
            QPdfWriter writer(&device);
            layOut(document, writer);
        }
        if (device.error() != 0)
            throw WriteFailure(device.error());
        file.close();
    });
}

} // namespace morphlane::DocumentConverter
