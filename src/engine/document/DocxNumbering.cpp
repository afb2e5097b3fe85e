#include "document/DocxNumbering.h"

#include "document/DocxXml.h"
#include "document/SafeXml.h"

#include <algorithm>

namespace morphlane::DocxNumbering {

using namespace DocumentModel;
using namespace DocxXml;

Numbering::Level Numbering::readLevel(SafeXmlReader& xml)
{
    Level level;
    const int depth = xml.depth();
    while (xml.nextStartWithin(depth)) {
        if (isW(xml, u"numFmt"))
            level.format = wAttr(xml, u"val");
        else if (isW(xml, u"lvlText"))
            level.text = wAttr(xml, u"val");
        else if (isW(xml, u"start"))
            level.start = std::clamp(wAttr(xml, u"val").toInt(), 0, 32767);
        else if (isW(xml, u"pPr") || isW(xml, u"rPr"))
            xml.skipElement();
    }
    return level;
}

void Numbering::read(const QByteArray& data)
{
    SafeXmlReader xml(data);
    while (xml.next() != QXmlStreamReader::EndDocument) {
        if (!xml.isStart())
            continue;
        if (isW(xml, u"abstractNum")) {
            const QString abstractId = wAttr(xml, u"abstractNumId");
            auto& levels = m_definitions.abstracts[abstractId];
            const int depth = xml.depth();
            while (xml.nextStartWithin(depth)) {
                if (isW(xml, u"lvl")) {
                    const int index = std::clamp(wAttr(xml, u"ilvl").toInt(), 0, 8);
                    levels[index] = readLevel(xml);
                }
            }
        } else if (isW(xml, u"num")) {
            const QString numId = wAttr(xml, u"numId");
            const int depth = xml.depth();
            int overrideLevel = 0;
            while (xml.nextStartWithin(depth)) {
                if (isW(xml, u"abstractNumId"))
                    m_definitions.numToAbstract[numId] = wAttr(xml, u"val");
                else if (isW(xml, u"lvlOverride"))
                    overrideLevel = std::clamp(wAttr(xml, u"ilvl").toInt(), 0, 8);
                else if (isW(xml, u"startOverride"))
                    m_definitions.startOverrides[numId][overrideLevel] = wAttr(xml, u"val").toInt();
                else if (isW(xml, u"lvl"))
                    m_definitions.levelOverrides[numId][overrideLevel] = readLevel(xml);
            }
        }
    }
}

std::optional<Numbering::Level> Numbering::levelOf(const QString& numId, int level) const
{
    const auto overridden = m_definitions.levelOverrides.value(numId);
    if (overridden.contains(level))
        return overridden.value(level);
    const auto abstract = m_definitions.abstracts.constFind(m_definitions.numToAbstract.value(numId));
    if (abstract == m_definitions.abstracts.constEnd() || !abstract->contains(level))
        return std::nullopt;
    return abstract->value(level);
}

QString Numbering::formatted(int value, const QString& format)
{
    if (format == QLatin1String("lowerRoman"))
        return romanNumeral(value, false);
    if (format == QLatin1String("upperRoman"))
        return romanNumeral(value, true);
    if (format == QLatin1String("lowerLetter"))
        return alphabeticNumeral(value, false);
    if (format == QLatin1String("upperLetter"))
        return alphabeticNumeral(value, true);
    if (format == QLatin1String("decimalZero"))
        return value < 10 ? QStringLiteral("0%1").arg(value) : QString::number(value);
    if (format == QLatin1String("none"))
        return {};
    return QString::number(value);
}

std::optional<Label> Numbering::label(const QString& numId, int level, bool heading)
{
    const auto definition = levelOf(numId, level);
    if (!definition)
        return std::nullopt;
    const QString abstractId = m_definitions.numToAbstract.value(numId);
    Counters& counters = m_counters[abstractId];
    // A numbering that overrides a level's start counts from there when first used.
    if (!m_usedNumbers.contains(numId)) {
        m_usedNumbers.insert(numId);
        const auto overrides = m_definitions.startOverrides.value(numId);
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
            counters.started[it.key()] = false;
            m_startAt[abstractId][it.key()] = it.value();
        }
    }
    if (definition->format != QLatin1String("bullet")) {
        if (!counters.started[level]) {
            const auto startAt = m_startAt[abstractId].find(level);
            counters.value[level] = startAt != m_startAt[abstractId].end() ? *startAt : definition->start;
            counters.first[level] = counters.value[level];
            counters.started[level] = true;
            ++counters.generation[level];
        } else {
            ++counters.value[level];
        }
    }
    for (int deeper = level + 1; deeper < 9; ++deeper)
        counters.started[deeper] = false;

    Label result;
    const QString key = QStringLiteral("numbering:%1:%2").arg(abstractId).arg(counters.generation[level]);
    if (definition->format == QLatin1String("bullet")) {
        const QChar bullet = definition->text.isEmpty() ? QChar(u'\u2022') : definition->text.front();
        std::optional<QTextListFormat::Style> style;
        if (bullet == QLatin1Char('o') || bullet == QChar(u'\u25E6') || bullet == QChar(0xF06F))
            style = QTextListFormat::ListCircle;
        else if (bullet == QChar(u'\u25AA') || bullet == QChar(u'\u25A0') || bullet == QChar(0xF0A7) ||
                 bullet == QChar(0xF0A8) || bullet == QChar(0xF06E))
            style = QTextListFormat::ListSquare;
        else
            style = QTextListFormat::ListDisc; // •, and the symbol fonts' own bullets
        if (heading)
            result.text = QString(u'\u2022') + QLatin1Char(' ');
        else
            result.list = ListRef{key, level, false, style, {}, {}};
        return result;
    }
    // "%1.%2." and the like: every %n stands for the counter of level n in that level's format.
    QString text;
    int references = 0;
    int ownAt = -1;
    for (qsizetype i = 0; i < definition->text.size(); ++i) {
        const QChar c = definition->text[i];
        if (c == QLatin1Char('%') && i + 1 < definition->text.size() && definition->text[i + 1].isDigit()) {
            const int referenced = definition->text[i + 1].digitValue() - 1;
            ++i;
            if (referenced < 0 || referenced > 8)
                continue;
            ++references;
            if (referenced == level)
                ownAt = static_cast<int>(text.size());
            const auto other = referenced == level ? definition : levelOf(numId, referenced);
            text += formatted(counters.value[referenced], other ? other->format : QStringLiteral("decimal"));
        } else {
            text += c;
        }
    }
    static const QHash<QString, QTextListFormat::Style> styles = {
        {QStringLiteral("decimal"), QTextListFormat::ListDecimal},
        {QStringLiteral("lowerLetter"), QTextListFormat::ListLowerAlpha},
        {QStringLiteral("upperLetter"), QTextListFormat::ListUpperAlpha},
        {QStringLiteral("lowerRoman"), QTextListFormat::ListLowerRoman},
        {QStringLiteral("upperRoman"), QTextListFormat::ListUpperRoman},
    };
    const auto style = styles.constFind(definition->format);
    if (!heading && references == 1 && ownAt >= 0 && style != styles.constEnd() && counters.first[level] == 1) {
        // One number of its own with text around it, counting from 1: a numbered list of the text system.
        const QString own = formatted(counters.value[level], definition->format);
        result.list = ListRef{key, level, true, *style, text.left(ownAt), text.mid(ownAt + own.size())};
        return result;
    }
    if (!text.isEmpty())
        result.text = text + QLatin1Char(' ');
    return result;
}

} // namespace morphlane::DocxNumbering
