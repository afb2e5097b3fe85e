#include "FilesAndFoldersDialog.h"

#include <QAbstractItemView>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>

#include <algorithm>

namespace morphlane {

FilesAndFoldersDialog::FilesAndFoldersDialog(QWidget* parent, const QString& acceptLabel)
    : QFileDialog(parent)
{
    // Qt's own dialog: the desktop's dialogs cannot take files and folders together.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setLabelText(QFileDialog::Accept, acceptLabel);
    for (auto* view : findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void FilesAndFoldersDialog::accept()
{
    auto* view = findChild<QListView*>(QStringLiteral("listView"));
    QModelIndexList rows = view && view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
    if (rows.isEmpty()) {
        // A name typed by hand: the dialog's own handling.
        QFileDialog::accept();
        if (result() == QDialog::Accepted)
            for (const QString& file : selectedFiles())
                m_chosen.emplace_back(file.toStdString());
        return;
    }
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    m_chosen.clear();
    for (const QModelIndex& row : rows)
        m_chosen.emplace_back(row.data(QFileSystemModel::FilePathRole).toString().toStdString());
    QDialog::accept();
}

AppRoutes::Files FilesAndFoldersDialog::choose(QWidget* parent, const QString& acceptLabel)
{
    FilesAndFoldersDialog dialog(parent, acceptLabel);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}

} // namespace morphlane
