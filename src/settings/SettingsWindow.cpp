#include "SettingsWindow.h"

#include "ui/LookGeometry.h"
#include "ui/VisualEffectBackground.h"
#include "ui/WindowConfigurator.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace morphlane {

QWidget* makeSettingsWindow(SettingsView::Context context, SettingsView** view)
{
    const QSize size(SettingsView::viewWidth, SettingsView::viewHeight);
    auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("morphlane-settings-window"));
    hideOnClose(window);
    window->setWindowTitle(QStringLiteral("Morphlane Settings"));
    window->setFixedSize(size);
    // Every window of the application is dark.
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.12f, 0.12f, 0.13f));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    window->setPalette(palette);
    VisualEffectBackground::makeTranslucent(window);
    auto* backdrop = new VisualEffectBackground(Material::underWindowBackground, window);
    backdrop->setGeometry(QRect(QPoint(), size));
    auto* content = new SettingsView(std::move(context), window);
    content->move(0, 0);
    new WindowConfigurator(content);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry()));
    if (view)
        *view = content;
    return window;
}

} // namespace morphlane
