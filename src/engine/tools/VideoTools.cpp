#include "engine/VideoTools.h"
#include "core/PathNames.h"

#include "engine/Capabilities.h"
#include "engine/ConvertError.h"
#include "engine/Converter.h"
#include "engine/FFmpeg.h"
#include "engine/NewFile.h"
#include "media/Libav.h"
#include "media/ProgressPoller.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace morphlane::VideoTools {
namespace {

using namespace std::chrono_literals;

/// The first moving-picture stream of `input`, or nothing.
const AVStream* firstPicture(const AVFormatContext* input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (libav::isPicture(input->streams[i]))
            return input->streams[i];
    }
    return nullptr;
}

/// Copying packets checks nothing: a picture stream that does not decode would be copied into a movie that
/// does not play. Throws unless one of its pictures decodes (one is enough: the stream itself is never decoded);
/// a file without a picture stream is left to the copy.
void expectPictures(const std::filesystem::path& file)
{
    libav::Input input;
    try {
        libav::check(libav::openInput(file, input));
    } catch (const libav::Failure& failure) {
        throw ConvertError(libav::exportFailed(failure));
    }
    if (const AVStream* stream = firstPicture(input.get()); stream && !libav::decodesAPicture(input.get(), stream))
        throw ConvertError("Couldn't read this video");
}

/// Copies the first video stream of `file` into a new movie, leaving every other stream out.
std::filesystem::path muteNatively(const std::filesystem::path& file, const std::string& ext,
                                   const std::filesystem::path& dir, const std::string& base, const Progress& progress)
{
    libav::Input input;
    libav::check(libav::openInput(file, input));
    const AVStream* source = firstPicture(input.get());
    if (!source)
        throw ConvertError("No video in this file");

    const bool quickTime = ext == "mov";
    return writeNewFile(dir, base, quickTime ? "mov" : "mp4", [&](const std::filesystem::path& temporary) {
        libav::Output output = libav::createOutput(temporary, quickTime ? "mov" : "mp4");
        if (!libav::canStore(output.get(), source->codecpar->codec_id))
            throw ConvertError("Can't export this video");
        AVStream* stream = libav::addCopiedStream(output.get(), source);
        if (!stream)
            throw ConvertError("Couldn't read this video");
        std::atomic<double> done{0};
        ProgressPoller poller(
            150ms, [&done] { return done.load(std::memory_order_relaxed); }, progress);
        libav::writeHeader(output.get(), {});
        libav::Packet packet(av_packet_alloc());
        if (!packet)
            libav::check(AVERROR(ENOMEM));
        const std::int64_t offset = libav::startOffset(input.get(), source);
        // The copy proves on the way that the picture decodes: its first packet normally does it.
        libav::PictureCheck check(source);
        for (;;) {
            const int result = av_read_frame(input.get(), packet.get());
            if (result == AVERROR_EOF)
                break;
            libav::check(result);
            if (packet->stream_index == source->index) {
                done.store(
                    std::max(done.load(std::memory_order_relaxed), libav::fraction(input.get(), source, packet.get())),
                    std::memory_order_relaxed);
                check.offer(packet.get());
                libav::writeCopied(output.get(), packet.get(), source, stream, offset);
            }
            av_packet_unref(packet.get());
        }
        if (!check.proven())
            throw ConvertError("Couldn't read this video");
        libav::closeOutput(output.get());
        poller.stop();
    });
}

} // namespace

std::filesystem::path mute(const std::filesystem::path& file, const ConvertOptions& options, const Progress& progress)
{
    const std::string ext = lowerExtension(file);
    const std::filesystem::path dir = outputFolder(file, options.outputDir);
    const std::string base = baseName(file) + " (muted)";
    if (Capabilities::nativeAVExts().contains(ext)) {
        try {
            return muteNatively(file, ext, dir, base, progress);
        } catch (const libav::Failure& failure) {
            throw ConvertError(libav::exportFailed(failure));
        }
    }
    expectPictures(file);
    return FFmpeg::run(file, {"-an", "-c:v", "copy"}, wantedName(dir, base, ext), progress);
}

} // namespace morphlane::VideoTools
