// Build-time helper: writes the desktop entry's MIME types and the application icon from the engine's own
// formats and colours.
//   morphlane-desktop-data desktop-entry TEMPLATE OUTPUT   copies TEMPLATE, @MIME_TYPES@ replaced
//   morphlane-desktop-data icon OUTPUT                      writes the scalable icon
#include "app/DesktopIntegration.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

bool write(const char* path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv)
{
    using namespace morphlane;
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "icon" && argc == 3)
        return write(argv[2], DesktopIntegration::iconSvg()) ? 0 : 1;
    if (command == "symbolic-icon" && argc == 3)
        return write(argv[2], DesktopIntegration::symbolicIconSvg()) ? 0 : 1;
    if (command == "desktop-entry" && argc == 4) {
        std::ifstream in(argv[2], std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::string placeholder = "@MIME_TYPES@";
        const std::size_t at = text.find(placeholder);
        if (!in || at == std::string::npos) {
            std::fprintf(stderr, "morphlane-desktop-data: no %s in %s\n", placeholder.c_str(), argv[2]);
            return 1;
        }
        std::string types;
        for (const std::string& type : DesktopIntegration::mimeTypes())
            types += type + ';';
        text.replace(at, placeholder.size(), types);
        return write(argv[3], text) ? 0 : 1;
    }
    std::fprintf(stderr, "usage: morphlane-desktop-data desktop-entry TEMPLATE OUTPUT | icon OUTPUT\n");
    return 2;
}
