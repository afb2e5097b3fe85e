// A small program for the write-rule tests that need a process of their own: one engine call, its outcome on
// standard output as "OK <path>" or "ERR <sentence>", and, on request, limits set first (another user, a file
// size limit) or a pause at the first progress report so that the test can stop it mid-run.
//
//   morphlane_write_helper [--as-nobody] [--size-limit BYTES] [--hold] [--ffmpeg PATH]
//                          convert SOURCE TARGET-EXTENSION OUTPUT-FOLDER | rotate PDF OUTPUT-FOLDER |
//                          merge-images OUTPUT-FOLDER IMAGE... | merge-pdfs OUTPUT-FOLDER PDF... |
//                          mute VIDEO OUTPUT-FOLDER | shrink FILE OUTPUT-FOLDER
#include "engine/Capabilities.h"
#include "engine/Compressor.h"
#include "engine/Converter.h"
#include "engine/FileKind.h"
#include "engine/NewFile.h"
#include "engine/OutputFormat.h"
#include "engine/PDFTools.h"
#include "engine/VideoTools.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace morphlane;

namespace {

bool holding = false;

void report(double)
{
    if (!holding)
        return;
    std::cout << "READY" << std::endl;
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

OutputFormat formatOf(const std::string& ext)
{
    for (OutputFormat format : allOutputFormats) {
        if (fileExtension(format) == ext)
            return format;
    }
    std::cerr << "unknown target " << ext << '\n';
    std::exit(2);
}

fs::path run(const std::vector<std::string>& args)
{
    const std::string& command = args.at(0);
    ConvertOptions options;
    if (command == "convert") {
        options.outputDir = args.at(3);
        const fs::path source = args.at(1);
        const auto results = Converter::convert(source, detectFileKind(source), formatOf(args.at(2)), options, report);
        return results.empty() ? fs::path() : results.front();
    }
    if (command == "rotate") {
        options.outputDir = args.at(2);
        return PDFTools::rotate(args.at(1), RotateOp::right, options);
    }
    if (command == "mute") {
        options.outputDir = args.at(2);
        return VideoTools::mute(args.at(1), options, report);
    }
    if (command == "shrink") {
        options.outputDir = args.at(2);
        return Compressor::shrink(args.at(1), detectFileKind(args.at(1)), options, report);
    }
    options.outputDir = args.at(1);
    const std::vector<fs::path> files(args.begin() + 2, args.end());
    if (command == "merge-images")
        return Converter::mergeImagesToPDF(files, options);
    if (command == "merge-pdfs")
        return Converter::mergePDFs(files, options);
    std::cerr << "unknown command " << command << '\n';
    std::exit(2);
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    abandonUnfinishedWritesOnExit();

    std::vector<std::string> args(argv + 1, argv + argc);
    while (!args.empty() && args.front().starts_with("--")) {
        const std::string option = args.front();
        args.erase(args.begin());
        if (option == "--as-nobody") {
            // Root may write anywhere; the permission checks apply to another user only.
            if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                std::cerr << "cannot become nobody\n";
                return 2;
            }
        } else if (option == "--size-limit") {
            // The way a full disk looks to a writer: writes past the limit fail with EFBIG.
            const rlim_t limit = std::stoull(args.front());
            args.erase(args.begin());
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit value{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &value);
        } else if (option == "--hold") {
            holding = true;
        } else if (option == "--ffmpeg") {
            Capabilities::overrideFFmpegForTesting(fs::path(args.front()));
            args.erase(args.begin());
        }
    }
    try {
        const fs::path written = run(args);
        std::cout << "OK " << written.string() << std::endl;
    } catch (const std::exception& error) {
        std::cout << "ERR " << error.what() << std::endl;
    }
    return 0;
}
