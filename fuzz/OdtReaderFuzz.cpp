// An OpenDocument text through the zip reader and the ODT reader (see fuzz::packageFrom for the input).
#include "PackageFuzz.h"

#include "document/OdtReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    fuzz::readPackage(data, size, OdtReader::recognises, OdtReader::read);
    return 0;
}
