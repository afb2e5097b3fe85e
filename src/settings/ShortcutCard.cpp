#include "ShortcutCard.h"

#include "CardBackground.h"
#include "ChipStyle.h"
#include "KeycapRow.h"
#include "SettingsCard.h"
#include "SettingsLook.h"
#include "SettingsTexts.h"
#include "ShortcutOffer.h"
#include "app/Preferences.h"
#include "platform/TriggerBinding.h"
#include "settings/ShortcutRecording.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace morphlane {
ShortcutCard::ShortcutCard(Preferences& prefs, ShortcutRecording& recorder, TriggerBinding& binding, QWidget* parent)
    : QWidget(parent)
    , m_prefs(prefs)
    , m_recorder(recorder)
    , m_hint(settingslook::makeLabel({}, settingslook::font(11), settingslook::white(0.4), this))
    , m_keycaps(new KeycapRow(this))
    , m_message(
          settingslook::makeLabel({}, settingslook::font(12, QFont::Medium), QColor::fromRgbF(1.0f, 0.58f, 0.0f), this))
    , m_wide(new QPushButton(this))
    , m_binding(binding)
    , m_note(settingslook::makeLabel({}, settingslook::font(11), settingslook::white(0.55), this))
    , m_line(settingslook::makeLabel({}, settingslook::font(11), settingslook::white(0.85), this))
    , m_noteAction(new QPushButton(this))
{
    setAccessibleName(QStringLiteral("Shortcut"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->addWidget(settingslook::makeLabel(QStringLiteral("SHORTCUT"), SettingsCard::captionFont(),
                                              settingslook::white(0.45), this));
    header->addStretch(1);
    header->addWidget(m_hint);
    column->addLayout(header);
    column->addWidget(m_keycaps);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    column->addWidget(m_message);

    // With Linux names ("Shift+Ctrl") the three presets and the wide chip are wider than the card together: the
    // wide chip takes a row of its own under them, 8 apart, as wide as the presets' row so the two read as one
    // group, centred in the card.
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addStretch(1);
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        auto* chip = new QPushButton(this);
        ChipStyle::apply(chip, false, false);
        connect(chip, &QPushButton::clicked, this, [this, i] {
            m_recorder.stop();
            m_prefs.setShortcut(ShortcutOffer::presets(keysOnly())[i]);
        });
        chips->addWidget(chip);
        m_presets[i] = chip;
    }
    chips->addStretch(1);
    ChipStyle::apply(m_wide, false, true);
    m_wide->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    connect(m_wide, &QPushButton::clicked, this, &ShortcutCard::wideChipClicked);
    auto* group = new QVBoxLayout;
    group->setSpacing(8);
    group->addLayout(chips);
    group->addWidget(m_wide);
    auto* groupRow = new QHBoxLayout;
    groupRow->addStretch(1);
    groupRow->addLayout(group);
    groupRow->addStretch(1);
    column->addLayout(groupRow);

    // How the desktop binds the trigger, where the desktop binds it.
    m_note->setWordWrap(true);
    m_note->setAlignment(Qt::AlignCenter);
    column->addWidget(m_note);
    m_line->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_line->setAlignment(Qt::AlignCenter);
    m_line->setWordWrap(true);
    column->addWidget(m_line);
    ChipStyle::apply(m_noteAction, false, true);
    connect(m_noteAction, &QPushButton::clicked, this, &ShortcutCard::bindingChipClicked);
    column->addWidget(m_noteAction, 0, Qt::AlignHCenter);
    connect(&m_binding, &TriggerBinding::changed, this, [this] { refresh(false); });

    connect(&m_prefs, &Preferences::shortcutChanged, this, [this] { refresh(true); });
    connect(&m_recorder, &ShortcutRecording::changed, this, [this] { refresh(false); });
    refresh(true);
    m_keycaps->finishAnimations();
}

QString ShortcutCard::hint() const
{
    return m_hint->text();
}

QString ShortcutCard::message() const
{
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

void ShortcutCard::wideChipClicked()
{
    if (m_recorder.recording()) {
        m_recorder.stop();
        return;
    }
    m_recorder.start([this](const Shortcut& shortcut) { m_prefs.setShortcut(shortcut); });
}

bool ShortcutCard::keysOnly() const
{
    return !m_binding.modifierTapWorks();
}

void ShortcutCard::bindingChipClicked()
{
    const Shortcut& stored = m_prefs.shortcut();
    if (m_binding.mechanism() == TriggerBinding::Mechanism::compositorConfig)
        QGuiApplication::clipboard()->setText(m_line->text());
    else
        m_binding.bind(TriggerShortcut{stored.modifiers, stored.keyCode});
}

void ShortcutCard::refresh(bool storedChanged)
{
    const bool recording = m_recorder.recording();
    const Shortcut& stored = m_prefs.shortcut();
    m_recorder.setKeyRequired(keysOnly());
    const ShortcutOffer::Note note =
        ShortcutOffer::note(m_binding.mechanism(), stored, m_binding.boundShortcut(),
                            m_binding.configLine(TriggerShortcut{stored.modifiers, stored.keyCode}));
    m_note->setText(note.text);
    m_note->setVisible(!note.text.isEmpty());
    m_line->setText(note.line);
    m_line->setVisible(!note.line.isEmpty());
    m_noteAction->setText(note.action);
    m_noteAction->setAccessibleName(note.action);
    m_noteAction->setVisible(!note.action.isEmpty());
    m_hint->setText(SettingsTexts::shortcutHint(recording, stored));

    // The recorder's keys move on a quicker spring than a change of the stored shortcut.
    m_keycaps->setKeys(recording ? m_recorder.liveKeys() : stored.keys(), recording,
                       storedChanged ? KeycapRow::Spring{0.3, 0.75} : KeycapRow::Spring{0.25, 0.7});
    m_keycaps->setPromptShown(recording && m_recorder.liveKeys().isEmpty());

    const auto& message = m_recorder.message();
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());

    const auto& presets = ShortcutOffer::presets(keysOnly());
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        const QString label = SettingsTexts::presetLabel(presets[i]);
        m_presets[i]->setText(label);
        m_presets[i]->setAccessibleName(label);
        ChipStyle::of(m_presets[i])->setSelected(!recording && stored == presets[i]);
        m_presets[i]->update();
    }
    SettingsTexts::WideChip wide = SettingsTexts::wideChip(recording, stored);
    // The key presets count as presets where the desktop needs a key.
    if (!recording && std::find(presets.begin(), presets.end(), stored) != presets.end())
        wide = {QStringLiteral("Record your own"), "record.circle", false};
    m_wide->setText(wide.label);
    m_wide->setAccessibleName(wide.label);
    m_wide->setProperty("symbol", wide.symbol);
    ChipStyle::of(m_wide)->setSelected(wide.selected);
    m_wide->updateGeometry();
    m_wide->update();
}

void ShortcutCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CardBackground::paint(painter, QRectF(rect()));
}

void ShortcutCard::hideEvent(QHideEvent* event)
{
    m_recorder.stop();
    QWidget::hideEvent(event);
}

} // namespace morphlane
