#pragma once
// The WordprocessingML vocabulary as transitional documents write it and as strict (ISO/IEC 29500 strict) ones
// do: the same names in two namespaces.

#include "document/SafeXml.h"

#include <QString>

namespace morphlane::DocxXml {

inline const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
inline const QString W_STRICT = QStringLiteral("http://purl.oclc.org/ooxml/wordprocessingml/main");

inline bool isWordNamespace(QStringView ns)
{
    return ns == W || ns == W_STRICT;
}

/// Whether the current element is the WordprocessingML element `name`.
inline bool isW(SafeXmlReader& xml, QStringView name)
{
    return xml.name() == name && isWordNamespace(xml.namespaceUri());
}

/// The WordprocessingML attribute `name` of the current element (empty when missing).
inline QString wAttr(SafeXmlReader& xml, QStringView name)
{
    QString value = xml.attribute(W, name);
    return value.isEmpty() ? xml.attribute(W_STRICT, name) : value;
}

} // namespace morphlane::DocxXml
