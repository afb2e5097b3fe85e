#pragma once
// XML from documents is outside input. This reader refuses any document type declaration (package formats
// never carry one), so no external entity is resolved and no entity expansion can grow, and it bounds the
// element depth.

#include <QByteArray>
#include <QXmlStreamReader>

namespace morphlane {

class SafeXmlReader final {
public:
    static constexpr int maxDepth = 256;

    explicit SafeXmlReader(const QByteArray& xml);

    /// The next token. Throws std::runtime_error on malformed XML, a DTD, an unresolved entity or too deep a
    /// nesting. Returns EndDocument at the end.
    QXmlStreamReader::TokenType next();

    /// Moves to the next start of an element inside the element whose StartElement was read at `depth`
    /// (its `depth()` then): true there, false once that element has ended.
    bool nextStartWithin(int depth);

    /// Skips the rest of the current element (call after its StartElement).
    void skipElement();

    /// The text inside the current element, its child elements' text included (call after its
    /// StartElement; returns at its EndElement).
    QString readText();

    QXmlStreamReader& xml() { return m_reader; }
    QStringView name() const { return m_reader.name(); }
    QStringView namespaceUri() const { return m_reader.namespaceUri(); }
    bool isStart() const { return m_reader.isStartElement(); }
    bool isEnd() const { return m_reader.isEndElement(); }
    /// The attribute `name` in namespace `ns` (empty when missing).
    QString attribute(QStringView ns, QStringView name) const;
    int depth() const { return m_depth; }

private:
    QXmlStreamReader m_reader;
    int m_depth = 0;
};

} // namespace morphlane
