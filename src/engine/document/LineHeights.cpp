#include "document/LineHeights.h"

#include "document/DocumentModel.h"

#include <QHash>
#include <QRawFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtEndian>

#include <algorithm>
#include <optional>

namespace morphlane::LineHeights {

namespace {

constexpr double type1LineDistance = 1.2;

/// A font's line distance for a size of 1: (ascent + descent + line gap) / units per em from its horizontal
/// header, and the font to check characters against; none for a font without a usable header.
struct FontLines {
    double perSize = 0;
    QRawFont raw;
};

class FontLineCache {
public:
    const FontLines& of(const QFont& font)
    {
        const QString key = font.families().join(QLatin1Char(',')) + QLatin1Char('/') + font.family() +
                            QLatin1Char('/') + QString::number(font.weight()) + QLatin1Char('/') +
                            QString::number(font.style());
        auto it = m_fonts.find(key);
        if (it == m_fonts.end())
            it = m_fonts.insert(key, measure(font));
        return *it;
    }

private:
    static FontLines measure(const QFont& font)
    {
        FontLines lines;
        QFont sized = font;
        sized.setPixelSize(64);
        lines.raw = QRawFont::fromFont(sized);
        if (!lines.raw.isValid())
            return lines;
        const QByteArray hhea = lines.raw.fontTable("hhea");
        const double unitsPerEm = lines.raw.unitsPerEm();
        if (hhea.isEmpty() && lines.raw.fontTable("head").isEmpty()) {
            // A PostScript Type 1 font carries no line distance: the customary 120 % of its size.
            lines.perSize = type1LineDistance;
            return lines;
        }
        if (hhea.size() < 10 || unitsPerEm <= 0)
            return lines;
        const auto* data = reinterpret_cast<const uchar*>(hhea.constData());
        const int ascent = qFromBigEndian<qint16>(data + 4);
        const int descent = qFromBigEndian<qint16>(data + 6);
        const int gap = std::max<int>(0, qFromBigEndian<qint16>(data + 8));
        const double perSize = (ascent - descent + gap) / unitsPerEm;
        // A broken header gives no height rather than an absurd one.
        if (ascent > 0 && descent <= 0 && perSize > 0.5 && perSize < 3)
            lines.perSize = perSize;
        return lines;
    }

    QHash<QString, FontLines> m_fonts;
};

double sizeOf(const QFont& font)
{
    // Laid out at 72 dpi: a pixel is a point.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

/// The line distance the fonts of `block` ask for, or none where the text system's own should stay.
std::optional<double> naturalHeight(const QTextBlock& block, const QFont& base, FontLineCache& cache)
{
    double height = 0;
    bool any = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat format = fragment.charFormat();
        if (format.isImageFormat() || format.objectType() != QTextFormat::NoObject)
            return std::nullopt;
        const QFont font = format.font().resolve(base);
        const FontLines& lines = cache.of(font);
        if (lines.perSize <= 0 || sizeOf(font) <= 0)
            return std::nullopt;
        const QString text = fragment.text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isSpace() || c.category() == QChar::Other_Format || c.unicode() == QChar::LineSeparator)
                continue;
            if (c.unicode() == QChar::ObjectReplacementCharacter)
                return std::nullopt;
            char32_t code = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                code = QChar::surrogateToUcs4(c, text[++i]);
            if (!lines.raw.supportsCharacter(code))
                return std::nullopt; // drawn by a fallback font, whose lines may be taller
        }
        height = std::max(height, lines.perSize * sizeOf(font));
        any = true;
    }
    if (!any) { // an empty paragraph: the height of its own font
        const QFont font = block.charFormat().font().resolve(base);
        const FontLines& lines = cache.of(font);
        if (lines.perSize <= 0 || sizeOf(font) <= 0)
            return std::nullopt;
        height = lines.perSize * sizeOf(font);
    }
    return height;
}

void apply(QTextDocument& document, FontLineCache& cache)
{
    document.setUndoRedoEnabled(false);
    const QFont base = document.defaultFont();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int type = format.lineHeightType();
        if (type != QTextBlockFormat::SingleHeight && type != QTextBlockFormat::ProportionalHeight &&
            type != QTextBlockFormat::MinimumHeight)
            continue;
        const auto natural = naturalHeight(block, base, cache);
        if (!natural)
            continue;
        // Line heights are in CSS pixels, as block margins.
        double height = *natural;
        if (type == QTextBlockFormat::ProportionalHeight)
            height *= format.lineHeight() / 100;
        else if (type == QTextBlockFormat::MinimumHeight)
            height = std::max(height, format.lineHeight() / DocumentModel::cssPixelsPerPoint);
        if (height <= 0)
            continue;
        format.setLineHeight(height * DocumentModel::cssPixelsPerPoint, QTextBlockFormat::FixedHeight);
        QTextCursor(block).setBlockFormat(format);
    }
}

} // namespace

void useFontLineMetrics(QTextDocument& document)
{
    FontLineCache cache;
    std::vector<QTextDocument*> parts = DocumentModel::sectionDocuments(document);
    if (std::find(parts.begin(), parts.end(), &document) == parts.end())
        parts.push_back(&document);
    for (QTextDocument* part : parts) {
        apply(*part, cache);
        const DocumentModel::PageLayout page = DocumentModel::pageLayout(*part);
        for (QTextDocument* furniture :
             {page.headers[0], page.headers[1], page.headers[2], page.footers[0], page.footers[1], page.footers[2]})
            if (furniture)
                apply(*furniture, cache);
    }
}

} // namespace morphlane::LineHeights
