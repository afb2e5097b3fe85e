#include "FilesAndFoldersDialog.h"

#include "ui/DarkDialog.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>

#include <algorithm>

namespace morphlane {

FilesAndFoldersDialog::FilesAndFoldersDialog(QWidget* parent, const QString& acceptLabel)
    : QFileDialog(parent)
    , m_acceptLabel(acceptLabel)
{
    // Qt's own dialog: the desktop's dialogs cannot take files and folders together.
    setOption(QFileDialog::DontUseNativeDialog);
    setFileMode(QFileDialog::ExistingFiles);
    setLabelText(QFileDialog::Accept, acceptLabel);
    for (auto* view : findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt names the button "Open" while a folder is selected; here a folder is converted like a file, so the
    // button keeps its label (it is put back before every painting).
    if (QPushButton* button = acceptButton())
        button->installEventFilter(this);
    DarkDialog::apply(this);
}

QPushButton* FilesAndFoldersDialog::acceptButton() const
{
    const auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(QDialogButtonBox::Open) : nullptr;
}

bool FilesAndFoldersDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint || event->type() == QEvent::Show)
        if (auto* button = qobject_cast<QPushButton*>(watched); button && button->text() != m_acceptLabel)
            button->setText(m_acceptLabel);
    return QFileDialog::eventFilter(watched, event);
}

void FilesAndFoldersDialog::accept()
{
    auto* view = findChild<QListView*>(QStringLiteral("listView"));
    QModelIndexList rows = view && view->selectionModel() ? view->selectionModel()->selectedRows() : QModelIndexList();
    m_chosen.clear();
    if (rows.isEmpty()) {
        // Names typed by hand: taken when each names a file or a folder that exists (a folder is handed over,
        // not opened); otherwise the dialog's own handling says what is wrong.
        const QStringList typed = selectedFiles();
        const bool exist = !typed.isEmpty() && std::all_of(typed.begin(), typed.end(),
                                                           [](const QString& path) { return QFileInfo::exists(path); });
        if (!exist) {
            QFileDialog::accept();
            if (result() == QDialog::Accepted)
                for (const QString& file : selectedFiles())
                    m_chosen.emplace_back(file.toStdString());
            return;
        }
        for (const QString& path : typed)
            m_chosen.emplace_back(QFileInfo(path).absoluteFilePath().toStdString());
        QDialog::accept();
        return;
    }
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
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
