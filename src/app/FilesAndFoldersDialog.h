#pragma once

#include "app/AppRoutes.h"

#include <QFileDialog>

namespace morphlane {

/// A file dialog in which several files and folders can be chosen at once: accepting with folders selected
/// takes them instead of opening them. GUI thread only.
class FilesAndFoldersDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit FilesAndFoldersDialog(QWidget* parent, const QString& acceptLabel);

    /// What was chosen, in the dialog's order; empty until it is accepted.
    const AppRoutes::Files& chosen() const { return m_chosen; }

    /// Runs the dialog modally; what was chosen, or nothing when it was cancelled.
    static AppRoutes::Files choose(QWidget* parent, const QString& acceptLabel);

public Q_SLOTS:
    void accept() override;

private:
    AppRoutes::Files m_chosen;
};

} // namespace morphlane
