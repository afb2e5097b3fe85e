#pragma once

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;

namespace morphlane {

class KeycapRow;
class Preferences;
class ShortcutRecording;
class TriggerBinding;

/// The settings window's first card: the stored shortcut as large keycaps (the held modifiers, glowing, while
/// recording), the hint, the recorder's message, the three preset chips and the chip that records, changes or
/// cancels. It follows the store and the recorder; when it is hidden (its window closed) recording stops.
/// Where the desktop binds the trigger (`binding`, a Wayland session) it follows that too: where the desktop needs
/// a key, the presets and the recorder offer key shortcuts only; a note below the chips says how the desktop binds
/// it and what it bound, with the configuration line to add or a chip that writes the desktop's shortcut.
/// GUI thread only.
class ShortcutCard final : public QWidget {
public:
    ShortcutCard(Preferences& prefs, ShortcutRecording& recorder, TriggerBinding& binding, QWidget* parent = nullptr);

    QString hint() const;
    /// The message under the keycaps; empty when none shows.
    QString message() const;
    const KeycapRow& keycaps() const { return *m_keycaps; }
    const std::array<QPushButton*, 3>& presetChips() const { return m_presets; }
    QPushButton* wideChip() const { return m_wide; }
    /// The binding note's sentence, its configuration line and its chip (hidden where they do not apply).
    QLabel* bindingNote() const { return m_note; }
    QLabel* configLine() const { return m_line; }
    QPushButton* bindingChip() const { return m_noteAction; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh(bool storedChanged);
    void wideChipClicked();
    void bindingChipClicked();
    bool keysOnly() const;

    Preferences& m_prefs;
    ShortcutRecording& m_recorder;
    QLabel* m_hint;
    KeycapRow* m_keycaps;
    QLabel* m_message;
    std::array<QPushButton*, 3> m_presets{};
    QPushButton* m_wide;
    TriggerBinding& m_binding;
    QLabel* m_note;
    QLabel* m_line;
    QPushButton* m_noteAction;
};

} // namespace morphlane
