#include "app/MainWindowController.h"

#include "DropLook.h"
#include "app/ContentView.h"
#include "app/Preferences.h"
#include "ui/LookGeometry.h"
#include "ui/VisualEffectBackground.h"
#include "ui/WindowConfigurator.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace morphlane {

MainWindowController& MainWindowController::shared()
{
    static MainWindowController controller;
    return controller;
}

MainWindowController::~MainWindowController()
{
    // The shared controller outlives the application object; its window goes with the process.
    if (m_window && QCoreApplication::instance())
        delete m_window;
}

void MainWindowController::setFilesHandler(std::function<void(const AppRoutes::Files&)> handler)
{
    m_filesHandler = std::move(handler);
    if (m_content)
        m_content->setFilesHandler(m_filesHandler);
}

void MainWindowController::show()
{
    if (!m_window) {
        const QSize size(static_cast<int>(droplook::windowWidth), static_cast<int>(droplook::windowHeight));
        auto* window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                Qt::WindowMinimizeButtonHint);
        window->setObjectName(QStringLiteral("morphlane-drop-window"));
        hideOnClose(window);
        window->setWindowTitle(QStringLiteral("Morphlane"));
        window->setFixedSize(size);
        VisualEffectBackground::makeTranslucent(window);
        auto* backdrop = new VisualEffectBackground(Material::underWindowBackground, window);
        backdrop->setGeometry(QRect(QPoint(), size));
        auto* content = new ContentView(Preferences::shared(), window);
        content->setGeometry(QRect(QPoint(), size));
        content->setFilesHandler(m_filesHandler);
        new WindowConfigurator(content);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->setGeometry(
                QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, screen->availableGeometry()));
        m_window = window;
        m_content = content;
    }
    bringToFront(m_window);
}

} // namespace morphlane
