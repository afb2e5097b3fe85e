#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace morphlane {

/// A titled card of settings rows: the title upper-cased as a caption (11 semibold, tracking 1.2, white at
/// 45 %, 4 in from the leading edge), then the rows, 8 below, stacked on a `CardBackground` with 14 on each side
/// and 4 above and below. GUI thread only.
class SettingsCard final : public QWidget {
public:
    explicit SettingsCard(const QString& title, QWidget* parent = nullptr);

    /// Adds a row at the end, with a `SettingsDivider` before it unless it is the first; the card takes it.
    void addRow(QWidget* row);

    /// The caption as shown.
    QString caption() const;

    static QFont captionFont();

private:
    QLabel* m_caption;
    QWidget* m_content;
    QVBoxLayout* m_rows;
};

} // namespace morphlane
