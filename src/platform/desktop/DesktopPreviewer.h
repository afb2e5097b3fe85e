#pragma once

#include "platform/Previewer.h"

#include <QString>

namespace morphlane {

/// GNOME's previewer over D-Bus when the session offers it, else the desktop's default application
/// (`xdg-open`) for the first file.
class DesktopPreviewer final : public Previewer {
public:
    /// `opener` is the program started when no previewer answers.
    explicit DesktopPreviewer(QString opener = QStringLiteral("xdg-open"));

    void preview(const std::vector<std::filesystem::path>& files) override;

private:
    QString m_opener;
};

} // namespace morphlane
