#include "engine/DocumentConverter.h"

#include "document/StyledTextData.h"
#include "engine/ConvertError.h"

#include <QAbstractTextDocumentLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <memory>

namespace fs = std::filesystem;

namespace morphlane::DocumentConverter {

namespace {

constexpr double pageWidth = 612;
constexpr double pageHeight = 792;
constexpr double margin = 54;
constexpr double areaWidth = 504;
constexpr double areaHeight = 684;
constexpr int maxPages = 5001;

} // namespace

void renderPDF(const StyledText& text, const fs::path& out)
{
    QPdfWriter writer(QString::fromStdString(out.string()));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Morphlane"));

    // Lay out a copy at the writer's resolution, paginated into text areas.
    std::unique_ptr<QTextDocument> document(text.data().document.clone());
    document->documentLayout()->setPaintDevice(&writer);
    document->setDocumentMargin(0);
    document->setPageSize(QSizeF(areaWidth, areaHeight));
    const int pages = std::clamp(document->pageCount(), 1, maxPages);

    QPainter painter;
    if (!painter.begin(&writer))
        throw ConvertError("Failed to create PDF");
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.save();
        painter.translate(margin, margin - page * areaHeight);
        const QRectF area(0, page * areaHeight, areaWidth, areaHeight);
        painter.setClipRect(area);
        QAbstractTextDocumentLayout::PaintContext context;
        // Half a point inside the area: a line that starts on the page boundary belongs to the next page only.
        context.clip = area.adjusted(0, 0.5, 0, -0.5);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    if (!painter.end())
        throw ConvertError("Failed to create PDF");
    static_assert(pageWidth == margin * 2 + areaWidth && pageHeight == margin * 2 + areaHeight);
}

} // namespace morphlane::DocumentConverter
