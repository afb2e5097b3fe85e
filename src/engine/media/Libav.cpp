#include "media/Libav.h"

#include "core/WriteFailure.h"

#include <algorithm>
#include <cstring>
#include <fstream>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace morphlane::libav {

std::string errorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    if (av_strerror(error, text, sizeof text) < 0)
        return {};
    std::string reason = text;
    static const std::string request = ", patches welcome";
    if (reason.ends_with(request))
        reason.erase(reason.size() - request.size());
    return reason;
}

namespace {

/// The URL under which the libraries read or write `file` as a local file whatever its name: "file:" and the
/// absolute path, so that a relative name such as "http:clip.mov" or "concat:a|b" is never taken for another
/// protocol.
std::string fileURL(const std::filesystem::path& file)
{
    return "file:" + std::filesystem::absolute(file).string();
}

} // namespace

void InputDeleter::operator()(AVFormatContext* context) const noexcept
{
    avformat_close_input(&context);
}

void OutputDeleter::operator()(AVFormatContext* context) const noexcept
{
    if (context->pb && !(context->oformat->flags & AVFMT_NOFILE))
        avio_closep(&context->pb);
    avformat_free_context(context);
}

void CodecDeleter::operator()(AVCodecContext* context) const noexcept
{
    avcodec_free_context(&context);
}

void FrameDeleter::operator()(AVFrame* frame) const noexcept
{
    av_frame_free(&frame);
}

void PacketDeleter::operator()(AVPacket* packet) const noexcept
{
    av_packet_free(&packet);
}

void SwsDeleter::operator()(SwsContext* context) const noexcept
{
    sws_freeContext(context);
}

void SwrDeleter::operator()(SwrContext* context) const noexcept
{
    swr_free(&context);
}

void FifoDeleter::operator()(AVAudioFifo* fifo) const noexcept
{
    av_audio_fifo_free(fifo);
}

int check(int result)
{
    if (result >= 0)
        return result;
    const std::string text = errorText(result);
    throw Failure(text.empty() ? "Export failed" : text);
}

std::string exportFailed(const Failure& failure)
{
    const std::string reason = failure.what();
    return reason == "Export failed" ? reason : "Export failed: " + reason;
}

int checkWrite(int result)
{
    if (result >= 0)
        return result;
    switch (AVUNERROR(result)) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR: throw WriteFailure(AVUNERROR(result));
    default: return check(result);
    }
}

int openInput(const std::filesystem::path& file, Input& input)
{
    AVFormatContext* context = nullptr;
    int result = avformat_open_input(&context, fileURL(file).c_str(), nullptr, nullptr);
    if (result < 0)
        return result;
    input.reset(context);
    result = avformat_find_stream_info(context, nullptr);
    if (result < 0)
        input.reset();
    return result;
}

Output createOutput(const std::filesystem::path& file, const char* formatName)
{
    AVFormatContext* context = nullptr;
    check(avformat_alloc_output_context2(&context, nullptr, formatName, fileURL(file).c_str()));
    return Output(context);
}

bool canStore(const AVFormatContext* output, int codecId)
{
    return avformat_query_codec(output->oformat, static_cast<AVCodecID>(codecId), FF_COMPLIANCE_NORMAL) == 1;
}

void writeHeader(AVFormatContext* output, const std::string& movflags)
{
    if (!(output->oformat->flags & AVFMT_NOFILE))
        checkWrite(avio_open(&output->pb, output->url, AVIO_FLAG_WRITE));
    AVDictionary* options = nullptr;
    if (!movflags.empty())
        av_dict_set(&options, "movflags", movflags.c_str(), 0);
    const int result = avformat_write_header(output, &options);
    av_dict_free(&options);
    checkWrite(result);
}

void closeOutput(AVFormatContext* output)
{
    checkWrite(av_write_trailer(output));
    if (output->pb && !(output->oformat->flags & AVFMT_NOFILE)) {
        avio_flush(output->pb);
        // A failed write is kept in the context; closing alone does not report it.
        checkWrite(output->pb->error);
        checkWrite(avio_closep(&output->pb));
    }
}

void copyDisplayMatrix(const AVStream* from, AVStream* to)
{
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(from, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t))
        return;
    if (uint8_t* copy = av_stream_new_side_data(to, AV_PKT_DATA_DISPLAYMATRIX, size))
        std::memcpy(copy, matrix, size);
}

namespace {

/// Takes over a copied codec tag only when the output's format accepts it for that codec; otherwise the muxer
/// chooses its own tag.
void adoptCodecTag(const AVFormatContext* output, AVStream* stream)
{
    AVCodecParameters* parameters = stream->codecpar;
    const auto* const* tags = output->oformat->codec_tag;
    unsigned int own = 0;
    const bool accepted = !tags || av_codec_get_id(tags, parameters->codec_tag) == parameters->codec_id ||
                          !av_codec_get_tag2(tags, parameters->codec_id, &own);
    if (!accepted)
        parameters->codec_tag = 0;
}

} // namespace

Codec openDecoder(const AVStream* stream, int threads)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return {};
    Codec decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return {};
    decoder->pkt_timebase = stream->time_base;
    decoder->thread_count = threads;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};
    return decoder;
}

PictureCheck::PictureCheck(const AVStream* stream)
    : m_decoder(openDecoder(stream, 1))
    , m_frame(av_frame_alloc())
{
    if (!m_frame)
        m_decoder.reset();
}

bool PictureCheck::offer(const AVPacket* packet)
{
    if (m_proven || givenUp())
        return m_proven;
    ++m_tries;
    // One packet alone, drained at once: no decoder delay (threads, reordering) holds its picture back.
    if (avcodec_send_packet(m_decoder.get(), packet) >= 0 && avcodec_send_packet(m_decoder.get(), nullptr) >= 0) {
        while (avcodec_receive_frame(m_decoder.get(), m_frame.get()) >= 0) {
            av_frame_unref(m_frame.get());
            m_proven = true;
        }
    }
    avcodec_flush_buffers(m_decoder.get());
    if (m_proven) {
        m_decoder.reset();
        m_frame.reset();
    }
    return m_proven;
}

bool decodesAPicture(AVFormatContext* input, const AVStream* stream)
{
    PictureCheck check(stream);
    const Packet packet(av_packet_alloc());
    if (!packet)
        return false;
    while (!check.proven() && !check.givenUp()) {
        if (av_read_frame(input, packet.get()) < 0)
            break; // the end, or damage past which nothing more can be read
        if (packet->stream_index == stream->index)
            check.offer(packet.get());
        av_packet_unref(packet.get());
    }
    return check.proven();
}

bool aiffWithoutSampleSize(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    char form[12] = {};
    if (!in.read(form, sizeof form) || std::memcmp(form, "FORM", 4) != 0 ||
        (std::memcmp(form + 8, "AIFF", 4) != 0 && std::memcmp(form + 8, "AIFC", 4) != 0))
        return false;
    const auto bigEndian = [](const unsigned char* p, int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = value << 8 | p[i];
        return value;
    };
    // The chunks after the form header, each an identifier, a 32-bit big-endian size and its data (padded to even).
    unsigned char header[8];
    while (in.read(reinterpret_cast<char*>(header), sizeof header)) {
        const std::uint32_t size = bigEndian(header + 4, 4);
        if (std::memcmp(header, "COMM", 4) == 0) {
            // Channels (2), sample frames (4), bits per sample (2), sample rate (10); in an AIFC the compression
            // type (4) follows, and only uncompressed samples must have a size.
            unsigned char common[22] = {};
            const bool compressedForm = std::memcmp(form + 8, "AIFC", 4) == 0;
            const std::size_t wanted = compressedForm ? 22 : 8;
            if (size < wanted || !in.read(reinterpret_cast<char*>(common), static_cast<std::streamsize>(wanted)))
                return false;
            if (compressedForm && std::memcmp(common + 18, "NONE", 4) != 0 &&
                std::memcmp(common + 18, "twos", 4) != 0 && std::memcmp(common + 18, "sowt", 4) != 0)
                return bigEndian(common, 2) == 0;
            return bigEndian(common, 2) == 0 || bigEndian(common + 6, 2) == 0;
        }
        in.seekg(static_cast<std::streamoff>(size) + (size & 1), std::ios::cur);
    }
    return false;
}

bool givesPackets(AVFormatContext* input, const AVStream* stream, int limit)
{
    const Packet packet(av_packet_alloc());
    if (!packet)
        return true; // nothing known
    for (int i = 0; i < limit; ++i) {
        if (av_read_frame(input, packet.get()) < 0)
            return false;
        const bool ours = packet->stream_index == stream->index;
        av_packet_unref(packet.get());
        if (ours)
            return true;
    }
    return true;
}

bool declaresDuration(const AVFormatContext* input, const AVStream* stream)
{
    return (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) ||
           (input->duration != AV_NOPTS_VALUE && input->duration > 0);
}

bool isPicture(const AVStream* stream)
{
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

AVStream* newStream(AVFormatContext* output)
{
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream)
        check(AVERROR(ENOMEM));
    return stream;
}

AVStream* addCopiedStream(AVFormatContext* output, const AVStream* source)
{
    AVStream* stream = avformat_new_stream(output, nullptr);
    if (!stream)
        return nullptr;
    check(avcodec_parameters_copy(stream->codecpar, source->codecpar));
    adoptCodecTag(output, stream);
    stream->time_base = source->time_base;
    stream->sample_aspect_ratio = source->sample_aspect_ratio;
    stream->avg_frame_rate = source->avg_frame_rate;
    stream->disposition = source->disposition;
    av_dict_copy(&stream->metadata, source->metadata, 0);
    copyDisplayMatrix(source, stream);
    return stream;
}

std::int64_t startOffset(const AVFormatContext* input, const AVStream* stream)
{
    const std::int64_t start = input->start_time == AV_NOPTS_VALUE ? 0 : input->start_time;
    return av_rescale_q(start, AV_TIME_BASE_Q, stream->time_base);
}

void writeCopied(AVFormatContext* output, AVPacket* packet, const AVStream* source, AVStream* stream,
                 std::int64_t offset)
{
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= offset;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts -= offset;
    av_packet_rescale_ts(packet, source->time_base, stream->time_base);
    packet->stream_index = stream->index;
    packet->pos = -1;
    checkWrite(av_interleaved_write_frame(output, packet));
}

double fraction(const AVFormatContext* input, const AVStream* stream, const AVPacket* packet)
{
    const std::int64_t timestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (timestamp == AV_NOPTS_VALUE)
        return 0;
    double duration = 0;
    double start = 0;
    if (input->duration > 0) {
        duration = static_cast<double>(input->duration) / AV_TIME_BASE;
        if (input->start_time != AV_NOPTS_VALUE)
            start = static_cast<double>(input->start_time) / AV_TIME_BASE;
    } else if (stream->duration > 0) {
        duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
        if (stream->start_time != AV_NOPTS_VALUE)
            start = static_cast<double>(stream->start_time) * av_q2d(stream->time_base);
    }
    if (duration <= 0)
        return 0;
    const double seconds = static_cast<double>(timestamp) * av_q2d(stream->time_base) - start;
    return std::clamp(seconds / duration, 0.0, 1.0);
}

int makeResampler(const AVFrame* frame, const AVCodecContext* encoder, Resampler& out)
{
    out.reset();
    AVChannelLayout layout{};
    int result = 0;
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, frame->ch_layout.nb_channels);
    else
        result = av_channel_layout_copy(&layout, &frame->ch_layout);
    SwrContext* resampler = nullptr;
    // This libswresample takes the layouts by non-const pointer but only reads them.
    if (result >= 0)
        result = swr_alloc_set_opts2(&resampler, const_cast<AVChannelLayout*>(&encoder->ch_layout), encoder->sample_fmt,
                                     encoder->sample_rate, &layout, static_cast<AVSampleFormat>(frame->format),
                                     frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    Resampler made(resampler);
    if (result >= 0)
        result = swr_init(resampler);
    if (result >= 0)
        out = std::move(made);
    return result;
}

} // namespace morphlane::libav
