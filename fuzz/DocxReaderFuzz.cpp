// A word-processing package through the zip reader and the DOCX reader (see fuzz::packageFrom for the input).
#include "PackageFuzz.h"

#include "document/DocxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    fuzz::readPackage(data, size, DocxReader::recognises, DocxReader::read);
    return 0;
}
