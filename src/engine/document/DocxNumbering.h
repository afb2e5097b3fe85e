#pragma once
// List labels of a Word document: the numbering definitions (numbering.xml) and the counters of each, as the
// items are met in document order.

#include "document/DocumentModel.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace morphlane {
class SafeXmlReader;
}

namespace morphlane::DocxNumbering {

/// What a list item's label shows: a list of the text system (numbered or bullets) or a label written out.
struct Label {
    std::optional<DocumentModel::ListRef> list;
    QString text; // written before the paragraph's text when there is no list
};

class Numbering {
public:
    /// Reads the numbering definitions part. Throws std::runtime_error on malformed XML.
    void read(const QByteArray& data);

    /// The label of a list item at `level` (0–8) of the numbering `numId`, counting it; nothing for a numbering
    /// or level the document does not define. A heading's label is always written out.
    std::optional<Label> label(const QString& numId, int level, bool heading);

private:
    /// One level of a numbering definition (w:lvl).
    struct Level {
        QString format = QStringLiteral("decimal"); // w:numFmt
        QString text;                               // w:lvlText: "%1.", "(%2)", "%1.%2", a bullet character
        int start = 1;
    };

    struct Definitions {
        QHash<QString, QHash<int, Level>> abstracts;      // abstractNumId → level → definition
        QHash<QString, QString> numToAbstract;            // numId → abstractNumId
        QHash<QString, QHash<int, int>> startOverrides;   // numId → level → first number
        QHash<QString, QHash<int, Level>> levelOverrides; // numId → level → definition
    };

    /// The counters of one numbering definition as its items are met in document order.
    struct Counters {
        int value[9] = {};
        bool started[9] = {};
        int generation[9] = {}; // a new list of the text system each time a level starts again
        int first[9] = {};      // the number the level started again with
    };

    static Level readLevel(SafeXmlReader& xml);
    std::optional<Level> levelOf(const QString& numId, int level) const;
    static QString formatted(int value, const QString& format);

    Definitions m_definitions;
    QHash<QString, Counters> m_counters;
    QHash<QString, QHash<int, int>> m_startAt;
    QSet<QString> m_usedNumbers;
};

} // namespace morphlane::DocxNumbering
