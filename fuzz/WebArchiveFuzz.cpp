// A saved web page as the web archive reader gets it from a file: the binary property list, then the page.
#include "FuzzSupport.h"

#include "document/WebArchive.h"

#include <QTextDocument>

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    fuzz::ensureGuiApplication();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (!WebArchive::recognises(bytes))
        return 0;
    QTextDocument document;
    try {
        WebArchive::read(bytes, document);
    } catch (const std::exception&) {
        // A refusal is a sound answer to a malformed file.
    }
    return 0;
}
