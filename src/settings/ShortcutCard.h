#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace morphlane {

class KeycapRow;
class Preferences;
class ShortcutRecording;

/// The settings window's first card: the stored shortcut as large keycaps (the held modifiers, glowing, while
/// recording), the hint, the recorder's message, the three preset chips and the chip that records, changes or
/// cancels. It follows the store and the recorder; when it is hidden (its window closed) recording stops.
/// GUI thread only.
class ShortcutCard final : public QWidget {
public:
    ShortcutCard(Preferences& prefs, ShortcutRecording& recorder, QWidget* parent = nullptr);

    QString hint() const;
    /// The message under the keycaps; empty when none shows.
    QString message() const;
    const KeycapRow& keycaps() const { return *m_keycaps; }
    const std::array<QPushButton*, 3>& presetChips() const { return m_presets; }
    QPushButton* wideChip() const { return m_wide; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh(bool storedChanged);
    void wideChipClicked();

    Preferences& m_prefs;
    ShortcutRecording& m_recorder;
    QLabel* m_hint;
    KeycapRow* m_keycaps;
    QLabel* m_message;
    std::array<QPushButton*, 3> m_presets{};
    QPushButton* m_wide;
};

} // namespace morphlane
