#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

namespace morphlane {

class GlowSwitch;
class LogoMark;
class LoginItem;
class PillPicker;
class Preferences;
class SettingsRow;
class ShortcutCard;
class ShortcutRecording;
class TriggerBinding;

/// The content of the settings window, 480 × 640: the header, the shortcut card, the "Converting" and "Your
/// computer" cards and the footer, in a scroll area without scroll bars, over the dimmed backdrop with its two
/// coloured glows. Every control writes the store at once and every row follows the store, also when it
/// changes elsewhere; the login switch shows the login item's status as read when the view was made and after
/// each flip. GUI thread only.
class SettingsView final : public QWidget {
public:
    /// What the view works with; the store and the login item must outlive it.
    struct Context {
        Preferences* prefs = nullptr;
        LoginItem* loginItem = nullptr;
        /// A development build: the "DEV" badge and no "Updates" button.
        bool developmentBuild = false;
        /// The version after "Version ".
        QString version;
        std::function<void()> openWelcome;
        std::function<void()> openFeedback;
        std::function<void()> checkForUpdates;
        /// Lets the user choose the output folder (the store's folder dialog).
        std::function<void()> chooseOutputFolder;
        /// How the desktop binds the trigger; the session's own when null.
        TriggerBinding* triggerBinding = nullptr;
    };

    explicit SettingsView(Context context, QWidget* parent = nullptr);

    static constexpr int viewWidth = 480;
    static constexpr int viewHeight = 640;

    ShortcutRecording& recorder() { return *m_recorder; }
    ShortcutCard& shortcutCard() { return *m_shortcutCard; }
    QScrollArea& scrollArea() { return *m_scroll; }

    // The parts a test or a screen reader looks at.
    LogoMark* logo() const { return m_logo; }
    QLabel* devBadge() const { return m_devBadge; }
    QLabel* versionLine() const { return m_version; }
    SettingsRow* saveToRow() const { return m_saveTo; }
    SettingsRow* shrinkRow() const { return m_shrink; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* folderButton() const { return m_folder; }
    PillPicker* compressionPicker() const { return m_picker; }
    QSlider* qualitySlider() const { return m_slider; }
    QLabel* qualityPercent() const { return m_percent; }
    GlowSwitch* stripMetadataSwitch() const { return m_strip; }
    GlowSwitch* selectResultsSwitch() const { return m_select; }
    GlowSwitch* loginSwitch() const { return m_login; }
    GlowSwitch* shareUsageSwitch() const { return m_share; }
    /// The footer's buttons in order ("Updates" only outside development builds).
    QList<QPushButton*> footerButtons() const;

    /// The quality the slider's position stands for, and the position of a quality.
    static double qualityAt(int position);
    static int positionOf(double quality);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeConvertingCard();
    QWidget* makeComputerCard();
    QWidget* makeFooter();
    void refresh();

    Context m_context;
    ShortcutRecording* m_recorder;
    QScrollArea* m_scroll;
    QWidget* m_page = nullptr;
    LogoMark* m_logo = nullptr;
    ShortcutCard* m_shortcutCard = nullptr;
    QLabel* m_devBadge = nullptr;
    QLabel* m_version = nullptr;
    SettingsRow* m_saveTo = nullptr;
    SettingsRow* m_shrink = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_folder = nullptr;
    PillPicker* m_picker = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_percent = nullptr;
    GlowSwitch* m_strip = nullptr;
    GlowSwitch* m_select = nullptr;
    GlowSwitch* m_login = nullptr;
    GlowSwitch* m_share = nullptr;
    QWidget* m_footer = nullptr;
};

} // namespace morphlane
