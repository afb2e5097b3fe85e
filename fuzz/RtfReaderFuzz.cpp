// Rich text as the RTF reader gets it from a file.
#include "FuzzSupport.h"

#include "document/RtfReader.h"

#include <QTextDocument>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    fuzz::ensureGuiApplication();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (!RtfReader::recognises(bytes))
        return 0;
    QTextDocument document;
    try {
        RtfReader::read(bytes, document);
    } catch (const std::exception&) {
        // A refusal is a sound answer to a malformed file.
    }
    return 0;
}
