#include "app/Shortcut.h"

#include "platform/Keyboard.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTextBoundaryFinder>

#include <limits>
#include <utility>

namespace morphlane {
namespace {

using namespace Keyboard;

struct ModifierKey {
    std::uint64_t flag;
    const char* glyph; // how the reserved combinations are written
};

// The fixed order in which modifiers are shown.
constexpr std::array<ModifierKey, 4> modifierOrder = {{
    {controlFlag, "⌃"},
    {optionFlag, "⌥"},
    {shiftFlag, "⇧"},
    {commandFlag, "⌘"},
}};

// Combinations the desktop or the file manager already use, written in glyphs with the key label.
const std::array<QString, 20> reserved = {
    QStringLiteral("⌘C"),      QStringLiteral("⌘V"),  QStringLiteral("⌘X"),  QStringLiteral("⌘Z"),
    QStringLiteral("⌘A"),      QStringLiteral("⌘Q"),  QStringLiteral("⌘W"),  QStringLiteral("⌘S"),
    QStringLiteral("⌘N"),      QStringLiteral("⌘O"),  QStringLiteral("⌘F"),  QStringLiteral("⌘ Space"),
    QStringLiteral("⌘⇥"),      QStringLiteral("⇧⌘3"), QStringLiteral("⇧⌘4"), QStringLiteral("⇧⌘5"),
    QStringLiteral("⌃ Space"), QStringLiteral("⌘↩"),  QStringLiteral("⌘⌫"),  QStringLiteral("⌘ Esc"),
};

// Keys named by a fixed label whatever the layout.
constexpr std::array<std::pair<std::uint16_t, const char*>, 26> namedKeys = {{
    {49, "Space"}, {36, "↩"},   {48, "⇥"},    {51, "⌫"},    {117, "⌦"},   {53, "Esc"}, {123, "←"},
    {124, "→"},    {126, "↑"},  {125, "↓"},   {115, "↖"},   {119, "↘"},   {116, "⇞"},  {121, "⇟"},
    {122, "F1"},   {120, "F2"}, {99, "F3"},   {118, "F4"},  {96, "F5"},   {97, "F6"},  {98, "F7"},
    {100, "F8"},   {101, "F9"}, {109, "F10"}, {103, "F11"}, {111, "F12"},
}};

QStringList glyphs(const Shortcut& shortcut)
{
    QStringList list;
    for (const ModifierKey& key : modifierOrder)
        if (shortcut.modifiers & key.flag)
            list << QString::fromUtf8(key.glyph);
    if (shortcut.keyLabel)
        list << *shortcut.keyLabel;
    return list;
}

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isWhiteSpace(char32_t scalar)
{
    return QChar::isSpace(scalar) || QChar::category(scalar) == QChar::Separator_Line ||
           QChar::category(scalar) == QChar::Separator_Paragraph;
}

bool isControl(char32_t scalar)
{
    const QChar::Category category = QChar::category(scalar);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

QStringList Shortcut::keys() const
{
    QStringList list;
    for (const ModifierKey& key : modifierOrder)
        if (modifiers & key.flag)
            list << QString::fromLatin1(modifierName(key.flag).data(), qsizetype(modifierName(key.flag).size()));
    if (keyLabel)
        list << *keyLabel;
    return list;
}

QString Shortcut::text() const
{
    return keys().join(QLatin1Char('+'));
}

std::optional<QString> Shortcut::problem() const
{
    if (!keyCode) {
        if ((modifiers & ~shiftFlag) != 0 && keys().size() >= 2)
            return std::nullopt;
        return QStringLiteral("Tap at least two keys, like Super+Alt");
    }
    if ((modifiers & (controlFlag | optionFlag | commandFlag)) == 0)
        return QStringLiteral("Add Ctrl, Alt or Super to the key");

    // The check compares the stored value (in glyphs), whatever names the user reads.
    const bool spaced = keyLabel && graphemeCount(*keyLabel) > 1;
    const QString joined = glyphs(*this).join(spaced ? QStringLiteral(" ") : QString());
    for (const QString& taken : reserved)
        if (joined == taken)
            return text() + QStringLiteral(" is already used by the desktop or the file manager");
    return std::nullopt;
}

QByteArray Shortcut::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("modifiers"), static_cast<qint64>(modifiers));
    if (keyCode)
        object.insert(QStringLiteral("keyCode"), static_cast<qint64>(*keyCode));
    if (keyLabel)
        object.insert(QStringLiteral("keyLabel"), *keyLabel);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Shortcut> Shortcut::fromJson(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();

    // A whole number in range; fractions, texts and negative numbers are decoding errors.
    auto wholeNumber = [](const QJsonValue& value, qint64 max) -> std::optional<qint64> {
        if (!value.isDouble())
            return std::nullopt;
        const qint64 number = value.toInteger(-1);
        if (number < 0 || number > max || static_cast<double>(number) != value.toDouble())
            return std::nullopt;
        return number;
    };

    Shortcut shortcut;
    const std::optional<qint64> modifiers =
        wholeNumber(object.value(QStringLiteral("modifiers")), std::numeric_limits<qint64>::max());
    if (!modifiers)
        return std::nullopt;
    shortcut.modifiers = static_cast<std::uint64_t>(*modifiers);

    const QJsonValue keyCode = object.value(QStringLiteral("keyCode"));
    if (!keyCode.isUndefined() && !keyCode.isNull()) {
        const std::optional<qint64> code = wholeNumber(keyCode, 65535);
        if (!code)
            return std::nullopt;
        shortcut.keyCode = static_cast<std::uint16_t>(*code);
    }
    const QJsonValue keyLabel = object.value(QStringLiteral("keyLabel"));
    if (!keyLabel.isUndefined() && !keyLabel.isNull()) {
        if (!keyLabel.isString())
            return std::nullopt;
        shortcut.keyLabel = keyLabel.toString();
    }
    return shortcut;
}

std::optional<QString> Shortcut::label(std::optional<std::uint16_t> keyCode, const QString& charactersIgnoringModifiers)
{
    if (keyCode)
        for (const auto& [code, name] : namedKeys)
            if (code == *keyCode)
                return QString::fromUtf8(name);

    const QString upper = charactersIgnoringModifiers.toUpper();
    if (upper.isEmpty() || graphemeCount(upper) != 1)
        return std::nullopt;
    for (char32_t scalar : upper.toUcs4())
        if (isWhiteSpace(scalar) || isControl(scalar))
            return std::nullopt;
    return upper;
}

std::optional<std::uint16_t> Shortcut::keyCodeOf(const QKeyEvent& event)
{
    if (event.nativeVirtualKey() != 0)
        if (const auto code = keyCodeFromKeysym(event.nativeVirtualKey()))
            return code;
    return keyCodeFromQtKey(event.key());
}

QString Shortcut::charactersIgnoringModifiers(const QKeyEvent& event)
{
    // Qt's key is that character for every key that types one; keys without a character have values from
    // 0x01000000 up.
    if (event.key() <= 0 || event.key() >= 0x01000000)
        return {};
    const char32_t character = static_cast<char32_t>(event.key());
    return QString::fromUcs4(&character, 1);
}

std::optional<QString> Shortcut::label(const QKeyEvent& event)
{
    return label(keyCodeOf(event), charactersIgnoringModifiers(event));
}

const std::array<Shortcut, 3>& Shortcut::presets()
{
    static const std::array<Shortcut, 3> list = {
        Shortcut{shiftFlag | commandFlag, std::nullopt, std::nullopt},
        Shortcut{optionFlag | commandFlag, std::nullopt, std::nullopt},
        Shortcut{controlFlag | optionFlag, std::nullopt, std::nullopt},
    };
    return list;
}

size_t qHash(const Shortcut& shortcut, size_t seed) noexcept
{
    seed = qHashMulti(seed, shortcut.modifiers, shortcut.keyCode.has_value(), shortcut.keyCode.value_or(0),
                      shortcut.keyLabel.has_value());
    return shortcut.keyLabel ? qHash(*shortcut.keyLabel, seed) : seed;
}

} // namespace morphlane
