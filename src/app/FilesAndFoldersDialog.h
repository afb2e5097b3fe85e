#pragma once

#include "app/AppRoutes.h"

#include <QFileDialog>

class QPushButton;

namespace morphlane {

/// A file dialog in which several files and folders can be chosen at once: accepting with folders selected
/// (or a folder's name typed) takes them instead of opening them, and the accept button keeps its label while a
/// folder is selected; a double click still opens a folder. Drawn in the dark look of the application's
/// windows. GUI thread only.
class FilesAndFoldersDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit FilesAndFoldersDialog(QWidget* parent, const QString& acceptLabel);

    /// The button that accepts.
    QPushButton* acceptButton() const;
    /// What was chosen, in the dialog's order; empty until it is accepted.
    const AppRoutes::Files& chosen() const { return m_chosen; }

    /// Runs the dialog modally; what was chosen, or nothing when it was cancelled.
    static AppRoutes::Files choose(QWidget* parent, const QString& acceptLabel);

public Q_SLOTS:
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_acceptLabel;
    AppRoutes::Files m_chosen;
};

} // namespace morphlane
