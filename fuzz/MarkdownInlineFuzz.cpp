// Inline Markdown. Besides running clean, the parse must keep its promise: spans that cover the text in order.
#include "FuzzSupport.h"

#include "document/MarkdownInline.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace morphlane;
    const MarkdownInline::Result result = MarkdownInline::parse(QString::fromUtf8(fuzz::bytesOf(data, size)));
    int covered = 0;
    for (const MarkdownInline::Span& span : result.spans) {
        if (span.start != covered || span.length < 0)
            std::abort();
        covered += span.length;
    }
    if (covered != result.text.size())
        std::abort();
    return 0;
}
