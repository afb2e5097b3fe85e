#include "ui/KeycapLine.h"

#include "ui/LookGeometry.h"

#include <algorithm>
#include <cmath>

namespace morphlane::look {

qreal keycapRowWidth(const QStringList& keys, qreal capSize, qreal spacing)
{
    qreal width = 0;
    for (const QString& key : keys)
        width += keycapFrame(key, capSize).width();
    return keys.isEmpty() ? 0 : width + spacing * static_cast<qreal>(keys.size() - 1);
}

qreal keycapSizeToFit(const QStringList& keys, qreal capSize, qreal spacing, qreal width)
{
    const qreal designed = keycapRowWidth(keys, capSize, spacing);
    if (designed <= width || designed <= 0)
        return capSize;
    // Every part of the row scales with the cap height, down to the smallest cap whose name stays readable.
    return std::max(std::min(capSize, minimumKeycapSize), capSize * std::max<qreal>(0, width) / designed);
}

std::vector<QStringList> wrapKeycaps(const QStringList& keys, qreal capSize, qreal spacing, qreal width)
{
    // The fewest rows of equal count (earlier rows take the odd cap) that each fit.
    for (qsizetype rows = 1; rows <= keys.size(); ++rows) {
        const qsizetype perRow = (keys.size() + rows - 1) / rows;
        std::vector<QStringList> split;
        bool fits = true;
        for (qsizetype first = 0; first < keys.size(); first += perRow) {
            split.push_back(keys.mid(first, perRow));
            fits = fits && keycapRowWidth(split.back(), capSize, spacing) <= width;
        }
        if (fits || perRow == 1)
            return split;
    }
    return {};
}

namespace {

// Caps of `size` placed from `left`, vertically centred on `middle`.
std::vector<QRectF> placeCaps(const QStringList& keys, qreal size, qreal spacing, qreal left, qreal middle)
{
    std::vector<QRectF> caps;
    qreal x = left;
    for (const QString& key : keys) {
        const QSizeF frame = keycapFrame(key, size);
        caps.emplace_back(QPointF(x, middle - frame.height() / 2), frame);
        x += frame.width() + spacing;
    }
    return caps;
}

} // namespace

KeycapLineLayout layoutKeycapLine(const KeycapLineSpec& spec, qreal width)
{
    KeycapLineLayout layout;
    const qreal capsWidth = keycapRowWidth(spec.keys, spec.capSize, spec.capSpacing);
    const qreal gap = spec.keys.isEmpty() ? 0 : spec.textGap;
    const QSizeF text(std::ceil(spec.text.width()), std::ceil(spec.text.height()));

    if (text.width() + gap + capsWidth <= width) {
        layout.capSize = spec.capSize;
        layout.height = std::max(text.height(), spec.keys.isEmpty() ? 0 : spec.capSize);
        const qreal middle = layout.height / 2;
        const qreal total = text.width() + gap + capsWidth;
        const qreal left = spec.centred ? (width - total) / 2 : 0;
        layout.text = QRectF(QPointF(left, middle - text.height() / 2), text);
        const qreal capsLeft = spec.centred ? left + text.width() + gap : width - capsWidth;
        layout.caps = placeCaps(spec.keys, spec.capSize, spec.capSpacing, capsLeft, middle);
        return layout;
    }

    layout.stacked = true;
    layout.capSize = keycapSizeToFit(spec.keys, spec.capSize, spec.capSpacing, width);
    const qreal spacing = spec.capSpacing * layout.capSize / spec.capSize;
    layout.text = QRectF(QPointF(spec.centred ? (width - text.width()) / 2 : 0, 0), text);
    // Caps that are still too wide at the smallest readable size go onto further rows, `spacing` apart.
    qreal top = text.height() + spec.lineGap;
    layout.rows = 0;
    for (const QStringList& row : wrapKeycaps(spec.keys, layout.capSize, spacing, width)) {
        const qreal rowWidth = keycapRowWidth(row, layout.capSize, spacing);
        const std::vector<QRectF> caps = placeCaps(row, layout.capSize, spacing,
                                                   spec.centred ? (width - rowWidth) / 2 : 0, top + layout.capSize / 2);
        layout.caps.insert(layout.caps.end(), caps.begin(), caps.end());
        top += layout.capSize + spacing;
        ++layout.rows;
    }
    layout.height = top - spacing;
    return layout;
}

} // namespace morphlane::look
