// A Word 97–2003 file: the OLE compound file (libgsf) and the reader of its WordDocument and table streams.
#include "FuzzSupport.h"

#include "document/DocReader.h"

#include <QTextDocument>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    fuzz::ensureGuiApplication();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (!DocReader::recognises(bytes))
        return 0;
    QTextDocument document;
    try {
        DocReader::read(bytes, document);
    } catch (const std::exception&) {
        // A refusal is a sound answer to a damaged file.
    }
    return 0;
}
