// A word-processing package through the zip reader and the DOCX reader (see fuzz::packageFrom for the input).
#include "FuzzSupport.h"

#include "document/DocxReader.h"
#include "document/ZipPackage.h"

#include <QTextDocument>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    fuzz::ensureGuiApplication();
    QTextDocument document;
    try {
        const QByteArray bytes = fuzz::packageFrom(fuzz::bytesOf(data, size));
        ZipPackage package(bytes);
        if (DocxReader::recognises(package))
            DocxReader::read(package, document);
    } catch (const std::exception&) {
        // A refusal is a sound answer to a damaged package.
    }
    return 0;
}
