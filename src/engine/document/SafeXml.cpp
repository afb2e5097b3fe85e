#include "document/SafeXml.h"

#include <stdexcept>

namespace morphlane {

SafeXmlReader::SafeXmlReader(const QByteArray& xml)
    : m_reader(xml)
{
    m_reader.setNamespaceProcessing(true);
    m_reader.setEntityExpansionLimit(0);
}

QXmlStreamReader::TokenType SafeXmlReader::next()
{
    const auto token = m_reader.readNext();
    switch (token) {
    case QXmlStreamReader::Invalid: throw std::runtime_error("XML: " + m_reader.errorString().toStdString());
    case QXmlStreamReader::DTD:
    case QXmlStreamReader::EntityReference:
        throw std::runtime_error("XML: document type declarations are not accepted");
    case QXmlStreamReader::StartElement:
        if (++m_depth > maxDepth)
            throw std::runtime_error("XML: nested too deeply");
        break;
    case QXmlStreamReader::EndElement: --m_depth; break;
    default: break;
    }
    return token;
}

bool SafeXmlReader::nextStartWithin(int depth)
{
    for (;;) {
        if (next() == QXmlStreamReader::EndDocument)
            throw std::runtime_error("XML: unexpected end");
        if (m_depth < depth)
            return false;
        if (m_reader.isStartElement())
            return true;
    }
}

void SafeXmlReader::skipElement()
{
    const int target = m_depth - 1;
    while (m_depth > target) {
        if (next() == QXmlStreamReader::EndDocument)
            throw std::runtime_error("XML: unexpected end");
    }
}

QString SafeXmlReader::readText()
{
    QString text;
    const int target = m_depth - 1;
    while (m_depth > target) {
        const auto token = next();
        if (token == QXmlStreamReader::Characters)
            text += m_reader.text();
        else if (token == QXmlStreamReader::EndDocument)
            throw std::runtime_error("XML: unexpected end");
    }
    return text;
}

QString SafeXmlReader::attribute(QStringView ns, QStringView name) const
{
    return m_reader.attributes().value(ns.toString(), name.toString()).toString();
}

} // namespace morphlane
