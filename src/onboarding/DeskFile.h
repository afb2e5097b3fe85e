#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QString>

class QPainter;

namespace morphlane {

/// A file as a desktop shows it: the practice picture on a rounded tile with its name below, the name on a
/// blue capsule and the tile on a light backing when the file is selected.
namespace DeskFile {

/// The size of the tile and name together.
QSizeF size(const QString& name);
/// Draws the file centred on `centre`; a valid `glow` casts a glow of that colour around it.
void paint(QPainter& painter, QPointF centre, const QString& name, bool selected, const QColor& glow = {});

} // namespace DeskFile
} // namespace morphlane
