#include "media/VideoThumbnail.h"

#include "media/Libav.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>

namespace morphlane::VideoThumbnail {
namespace {

// A file whose picture stream yields no frame within this many packets has none worth showing.
constexpr int maxPackets = 4000;

// Decodes the next frame of stream `index` from where the input stands.
bool nextFrame(AVFormatContext* input, int index, AVCodecContext* codec, AVFrame* frame)
{
    libav::Packet packet(av_packet_alloc());
    if (!packet)
        return false;
    bool flushed = false;
    for (int read = 0; read < maxPackets;) {
        const int received = avcodec_receive_frame(codec, frame);
        if (received == 0)
            return true;
        if (received != AVERROR(EAGAIN) || flushed)
            return false;
        if (av_read_frame(input, packet.get()) < 0) {
            avcodec_send_packet(codec, nullptr);
            flushed = true;
            continue;
        }
        if (packet->stream_index == index) {
            ++read;
            // A damaged packet is skipped; the next one may decode.
            (void)avcodec_send_packet(codec, packet.get());
        }
        av_packet_unref(packet.get());
    }
    return false;
}

// Quarter turns clockwise that make the stream's pictures upright.
int uprightTurns(const AVStream* stream)
{
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double degrees = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(degrees))
        return 0;
    return (static_cast<int>(std::lround(degrees / 90.0)) % 4 + 4) % 4;
}

ThumbnailImage turned(const ThumbnailImage& image, int turns)
{
    if (turns % 4 == 0)
        return image;
    const bool swap = turns % 2 != 0;
    ThumbnailImage out{swap ? image.height : image.width, swap ? image.width : image.height,
                       std::vector<std::uint8_t>(image.rgba.size())};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int tx = x;
            int ty = y;
            switch (turns % 4) {
            case 1: tx = image.height - 1 - y, ty = x; break;
            case 2: tx = image.width - 1 - x, ty = image.height - 1 - y; break;
            case 3: tx = y, ty = image.width - 1 - x; break;
            default: break;
            }
            std::copy_n(&image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)], 4,
                        &out.rgba[static_cast<std::size_t>((ty * out.width + tx) * 4)]);
        }
    }
    return out;
}

} // namespace

std::optional<ThumbnailImage> render(const std::filesystem::path& file, int maxPixels)
{
    libav::Input input;
    if (maxPixels < 1 || libav::openInput(file, input) < 0)
        return std::nullopt;
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder || !libav::isPicture(input->streams[index]))
        return std::nullopt;
    const AVStream* stream = input->streams[index];
    libav::Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::nullopt;
    libav::Frame frame(av_frame_alloc());
    if (!frame)
        return std::nullopt;

    // A tenth into the video skips black openings; a failed seek or a seek past the end starts over.
    bool decoded = false;
    if (input->duration > 0) {
        const std::int64_t start = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
        if (av_seek_frame(input.get(), -1, start + input->duration / 10, AVSEEK_FLAG_BACKWARD) >= 0)
            decoded = nextFrame(input.get(), index, codec.get(), frame.get());
    }
    if (!decoded) {
        if (avformat_seek_file(input.get(), index, INT64_MIN, 0, 0, 0) < 0 && input->duration > 0)
            return std::nullopt;
        avcodec_flush_buffers(codec.get());
        if (!nextFrame(input.get(), index, codec.get(), frame.get()))
            return std::nullopt;
    }
    if (frame->width < 1 || frame->height < 1)
        return std::nullopt;

    // Square pixels on screen: the stored width is stretched by the sample aspect ratio.
    double width = frame->width;
    const AVRational aspect = frame->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0)
        width = width * aspect.num / aspect.den;
    const double scale = std::min(1.0, maxPixels / std::max(width, double(frame->height)));
    const int outWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int outHeight = std::max(1, static_cast<int>(std::lround(frame->height * scale)));
    libav::Scaler scaler(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                        outWidth, outHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler)
        return std::nullopt;
    ThumbnailImage image{outWidth, outHeight, std::vector<std::uint8_t>(std::size_t(outWidth) * outHeight * 4)};
    uint8_t* planes[4] = {image.rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {outWidth * 4, 0, 0, 0};
    if (sws_scale(scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != outHeight)
        return std::nullopt;
    return turned(image, uprightTurns(stream));
}

} // namespace morphlane::VideoThumbnail
