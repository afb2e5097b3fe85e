// morphlane_document_engine IN OUT: a document laid out into a PDF, as `morphlane_bench document` times it.
// Exits 0 with the PDF written, 3 when the engine refuses the document, 1 on any other failure. A program of its
// own so that its time and memory are the work's: it starts Qt's GUI library (fonts and text layout) on the
// offscreen platform and links the document code of the engine only.
#include "engine/ConvertError.h"
#include "engine/DocumentConverter.h"
#include "engine/OutputFormat.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

using namespace morphlane;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: morphlane_document_engine IN OUT.pdf\n");
        return 2;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    try {
        DocumentConverter::convert(argv[1], OutputFormat::pdf, argv[2]);
        return 0;
    } catch (const ConvertError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
