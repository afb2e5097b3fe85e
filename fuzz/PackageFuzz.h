#pragma once
// The shared body of the package targets: the input's zip package (see fuzz::packageFrom) through
// ZipPackage and one reader into a fresh document.

#include "FuzzSupport.h"

#include "document/ZipPackage.h"

#include <QTextDocument>

#include <exception>

namespace morphlane::fuzz {

template <typename Recognises, typename Read>
void readPackage(const std::uint8_t* data, std::size_t size, Recognises recognises, Read read)
{
    ensureGuiApplication();
    QTextDocument document;
    try {
        const QByteArray bytes = packageFrom(bytesOf(data, size));
        ZipPackage package(bytes);
        if (recognises(package))
            read(package, document);
    } catch (const std::exception&) {
        // A refusal is a sound answer to a damaged package.
    }
}

} // namespace morphlane::fuzz
