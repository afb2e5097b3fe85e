#include "ui/DarkDialog.h"

#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace morphlane::DarkDialog {

QPalette palette()
{
    const QColor window(38, 38, 40);
    const QColor base(28, 28, 30);
    const QColor text(235, 235, 240);
    const QColor dim(235, 235, 240, 110);
    const QColor blue = QColor::fromRgbF(0.30f, 0.56f, 1.0f);
    QPalette p;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? dim : text);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, QColor(44, 44, 47));
        p.setColor(group, QPalette::Text, disabled ? dim : text);
        p.setColor(group, QPalette::PlaceholderText, dim);
        p.setColor(group, QPalette::Button, QColor(58, 58, 62));
        p.setColor(group, QPalette::ButtonText, disabled ? dim : text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, disabled ? QColor(70, 70, 74) : blue);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, blue);
        p.setColor(group, QPalette::LinkVisited, blue.lighter(120));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Light, QColor(72, 72, 76));
        p.setColor(group, QPalette::Midlight, QColor(60, 60, 64));
        p.setColor(group, QPalette::Mid, QColor(48, 48, 52));
        p.setColor(group, QPalette::Dark, QColor(20, 20, 22));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

void apply(QWidget* dialog)
{
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        fusion->setParent(dialog);
        dialog->setStyle(fusion);
        // A widget's own style is not inherited by its children: each one takes it.
        for (QWidget* child : dialog->findChildren<QWidget*>())
            child->setStyle(fusion);
    }
    dialog->setPalette(palette());
    dialog->setAutoFillBackground(true);
}

} // namespace morphlane::DarkDialog
