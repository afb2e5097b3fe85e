#include "engine/AudioConverter.h"

#include "engine/ConvertError.h"
#include "engine/NewFile.h"
#include "media/Libav.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace fs = std::filesystem;

namespace morphlane::AudioConverter {
namespace {

constexpr int blockFrames = 65536; // frames per read-and-write block

constexpr const char* noSound = "This file has no sound";
constexpr const char* unreadable = "Couldn't read this audio file";

using libav::Codec;
using libav::Frame;
using libav::Input;
using libav::Output;
using libav::Packet;
using libav::Resampler;

/// A failed call on the way to the result: the library's own words are for the log, the user reads that the
/// conversion failed.
int check(int result)
{
    if (result >= 0)
        return result;
    if (result == AVERROR(ENOMEM))
        throw ConvertError("Out of memory");
    std::fprintf(stderr, "morphlane: audio conversion failed: %s\n", libav::errorText(result).c_str());
    throw ConvertError("Export failed");
}

/// A failed call reading the source: the library's own words are for the log, the user reads that the file
/// cannot be read. The system's refusal to open it (missing, not allowed) is the user's to mend, and said as the
/// system says it.
int checkSource(int result, const fs::path& source)
{
    if (result >= 0)
        return result;
    const int error = AVUNERROR(result);
    if (error == ENOENT || error == EACCES || error == EPERM || error == ENOTDIR || error == EISDIR)
        throw ConvertError(libav::errorText(result));
    std::fprintf(stderr, "morphlane: couldn't read %s: %s\n", source.c_str(), libav::errorText(result).c_str());
    throw ConvertError(unreadable);
}

struct TargetSettings {
    const char* muxer;
    AVCodecID codec;
    AVSampleFormat sampleFormat;
};

TargetSettings settingsFor(OutputFormat target)
{
    switch (target) {
    case OutputFormat::wav: return {"wav", AV_CODEC_ID_PCM_S16LE, AV_SAMPLE_FMT_S16};
    case OutputFormat::caf: return {"caf", AV_CODEC_ID_PCM_S16LE, AV_SAMPLE_FMT_S16};
    case OutputFormat::aiff: return {"aiff", AV_CODEC_ID_PCM_S16BE, AV_SAMPLE_FMT_S16};
    case OutputFormat::m4a: return {"ipod", AV_CODEC_ID_AAC, AV_SAMPLE_FMT_FLTP};
    default: throw ConvertError("Can't convert audio to " + label(target) + " without ffmpeg");
    }
}

/// The source's length in sample frames as far as the container tells, at least 1.
double lengthInFrames(const AVFormatContext* input, const AVStream* stream, int sampleRate)
{
    double seconds = 0;
    if (stream->duration > 0)
        seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    else if (input->duration > 0)
        seconds = static_cast<double>(input->duration) / AV_TIME_BASE;
    return std::max(1.0, std::round(seconds * sampleRate));
}

/// One audio re-encoding: a decoder feeding a block buffer that is written through the encoder.
class Reencoder final {
public:
    Reencoder(const fs::path& source, OutputFormat target, double quality, const fs::path& out,
              const Progress& progress)
        : m_progress(progress)
    {
        m_source = source;
        openSource(source);
        const TargetSettings settings = settingsFor(target);
        openOutput(settings, quality, out);
        m_block.reset(av_frame_alloc());
        if (m_block) {
            m_block->format = m_encoder->sample_fmt;
            m_block->nb_samples = blockFrames;
            if (av_channel_layout_copy(&m_block->ch_layout, &m_encoder->ch_layout) < 0 ||
                av_frame_get_buffer(m_block.get(), 0) < 0)
                m_block.reset();
        }
        m_packet.reset(av_packet_alloc());
        m_decoded.reset(av_frame_alloc());
        if (!m_block || !m_packet || !m_decoded)
            throw ConvertError("Out of memory");
    }
    ~Reencoder() { av_channel_layout_uninit(&m_converterLayout); }
    Reencoder(const Reencoder&) = delete;
    Reencoder& operator=(const Reencoder&) = delete;

    void run()
    {
        int damaged = 0; // last decoding error of a damaged packet, skipped as the ffmpeg program does
        bool decodedAny = false;
        for (;;) {
            const int read = av_read_frame(m_input.get(), m_packet.get());
            if (read == AVERROR_EOF)
                break;
            checkSource(read, m_source);
            const bool ours = m_packet->stream_index == m_stream->index;
            const int sent = ours ? avcodec_send_packet(m_decoder.get(), m_packet.get()) : 0;
            av_packet_unref(m_packet.get());
            if (sent == AVERROR_INVALIDDATA) {
                damaged = sent;
                continue;
            }
            checkSource(sent, m_source);
            if (ours)
                decodedAny |= receiveDecoded(damaged);
        }
        checkSource(avcodec_send_packet(m_decoder.get(), nullptr), m_source);
        decodedAny |= receiveDecoded(damaged);
        if (damaged && !decodedAny)
            checkSource(damaged, m_source); // nothing at all could be decoded: not a damaged file but an unreadable one
        // A file that tells a length but holds no sound data (an AIFF without its sound chunk) would give a
        // result without sound: that is no conversion. A file that says it is empty gives an empty result.
        if (m_position == 0 && libav::declaresDuration(m_input.get(), m_stream))
            throw ConvertError(noSound);

        if (m_filled > 0)
            writeBlock(true);
        check(avcodec_send_frame(m_encoder.get(), nullptr));
        drainEncoder();
        libav::closeOutput(m_output.get());
    }

private:
    void openSource(const fs::path& source)
    {
        if (libav::aiffWithoutSampleSize(source))
            throw ConvertError(unreadable);
        checkSource(libav::openInput(source, m_input), source);
        AVFormatContext* input = m_input.get();
        const AVCodec* decoder = nullptr;
        const int index = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (index == AVERROR_STREAM_NOT_FOUND) {
            // Sound streams none of whose parameters can be decoded (no channels, no decoder) are sound that
            // cannot be read.
            for (unsigned i = 0; i < input->nb_streams; ++i)
                if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                    throw ConvertError(unreadable);
            throw ConvertError(noSound);
        }
        if (index == AVERROR_DECODER_NOT_FOUND)
            throw ConvertError(unreadable);
        checkSource(index, source);
        m_stream = input->streams[index];
        m_decoder.reset(avcodec_alloc_context3(decoder));
        if (!m_decoder)
            throw ConvertError("Out of memory");
        checkSource(avcodec_parameters_to_context(m_decoder.get(), m_stream->codecpar), source);
        checkSource(avcodec_open2(m_decoder.get(), decoder, nullptr), source);
        if (m_decoder->sample_rate <= 0 || m_decoder->ch_layout.nb_channels <= 0)
            throw ConvertError(unreadable);
        if (m_decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&m_decoder->ch_layout, m_decoder->ch_layout.nb_channels);
        m_total = lengthInFrames(input, m_stream, m_decoder->sample_rate);
    }

    void openOutput(const TargetSettings& settings, double quality, const fs::path& out)
    {
        m_output = libav::createOutput(out, settings.muxer);
        AVFormatContext* output = m_output.get();

        const AVCodec* encoder = avcodec_find_encoder(settings.codec);
        if (!encoder)
            check(AVERROR_ENCODER_NOT_FOUND);
        m_encoder.reset(avcodec_alloc_context3(encoder));
        if (!m_encoder)
            throw ConvertError("Out of memory");
        m_encoder->sample_rate = m_decoder->sample_rate;
        m_encoder->sample_fmt = settings.sampleFormat;
        m_encoder->time_base = AVRational{1, m_decoder->sample_rate};
        check(av_channel_layout_copy(&m_encoder->ch_layout, &m_decoder->ch_layout));
        if (settings.codec == AV_CODEC_ID_AAC)
            m_encoder->bit_rate = aacBitRate(quality, m_decoder->ch_layout.nb_channels);
        if (output->oformat->flags & AVFMT_GLOBALHEADER)
            m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        check(avcodec_open2(m_encoder.get(), encoder, nullptr));

        AVStream* stream = libav::newStream(output);
        check(avcodec_parameters_from_context(stream->codecpar, m_encoder.get()));
        stream->time_base = m_encoder->time_base;
        m_outStream = stream;
        libav::writeHeader(output, {});
    }

    /// Converts the decoder's sample format to the encoder's (same rate and channels: no resampling).
    SwrContext* converterFor(const AVFrame* frame)
    {
        const bool same = m_converter && frame->format == m_converterFormat && frame->sample_rate == m_converterRate &&
                          av_channel_layout_compare(&frame->ch_layout, &m_converterLayout) == 0;
        if (same)
            return m_converter.get();
        check(libav::makeResampler(frame, m_encoder.get(), m_converter));
        m_converterFormat = frame->format;
        m_converterRate = frame->sample_rate;
        av_channel_layout_uninit(&m_converterLayout);
        check(av_channel_layout_copy(&m_converterLayout, &frame->ch_layout));
        return m_converter.get();
    }

    /// Takes every frame the decoder has ready into the block buffer; writes each full block.
    bool receiveDecoded(int& damaged)
    {
        bool any = false;
        for (;;) {
            const int got = avcodec_receive_frame(m_decoder.get(), m_decoded.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return any;
            if (got == AVERROR_INVALIDDATA) {
                damaged = got;
                continue;
            }
            checkSource(got, m_source);
            any = true;
            store(m_decoded.get());
            av_frame_unref(m_decoded.get());
        }
    }

    void store(const AVFrame* frame)
    {
        SwrContext* swr = converterFor(frame);
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const int channels = frame->ch_layout.nb_channels;
        const bool planar = av_sample_fmt_is_planar(format);
        const int bytesPerSample = av_get_bytes_per_sample(format);
        int done = 0;
        while (done < frame->nb_samples) {
            const int count = std::min(frame->nb_samples - done, blockFrames - m_filled);
            const uint8_t* in[AV_NUM_DATA_POINTERS] = {};
            for (int plane = 0; plane < (planar ? channels : 1); ++plane)
                in[plane] = frame->extended_data[plane] +
                            static_cast<std::size_t>(done) * bytesPerSample * (planar ? 1 : channels);
            uint8_t* outPlanes[AV_NUM_DATA_POINTERS] = {};
            const bool outPlanar = av_sample_fmt_is_planar(m_encoder->sample_fmt);
            const int outBytes = av_get_bytes_per_sample(m_encoder->sample_fmt);
            const int outChannels = m_encoder->ch_layout.nb_channels;
            for (int plane = 0; plane < (outPlanar ? outChannels : 1); ++plane)
                outPlanes[plane] = m_block->extended_data[plane] +
                                   static_cast<std::size_t>(m_filled) * outBytes * (outPlanar ? 1 : outChannels);
            const int converted = check(swr_convert(swr, outPlanes, count, in, count));
            m_filled += converted;
            m_position += converted;
            done += count;
            if (m_filled == blockFrames)
                writeBlock(false);
            if (converted < count) // cannot happen without resampling; never loop on it
                break;
        }
    }

    /// Encodes the block buffer (m_filled frames). Frame-sized encoders take it in pieces of their frame size;
    /// a remainder short of a whole frame moves to the front of the buffer unless this is the last block.
    void writeBlock(bool last)
    {
        const int frameSize =
            (m_encoder->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) || m_encoder->frame_size <= 0
                ? m_filled
                : m_encoder->frame_size;
        const int channels = m_encoder->ch_layout.nb_channels;
        int offset = 0;
        while (m_filled - offset >= frameSize || (last && offset < m_filled)) {
            const int count = std::min(frameSize, m_filled - offset);
            Frame piece(av_frame_alloc());
            if (!piece)
                throw ConvertError("Out of memory");
            if (offset == 0 && count == m_filled) {
                check(av_frame_ref(piece.get(), m_block.get()));
            } else {
                piece->format = m_encoder->sample_fmt;
                piece->nb_samples = count;
                check(av_channel_layout_copy(&piece->ch_layout, &m_encoder->ch_layout));
                check(av_frame_get_buffer(piece.get(), 0));
                check(av_samples_copy(piece->extended_data, m_block->extended_data, 0, offset, count, channels,
                                      m_encoder->sample_fmt));
            }
            piece->nb_samples = count;
            piece->sample_rate = m_encoder->sample_rate;
            piece->pts = m_written;
            m_written += count;
            offset += count;
            check(avcodec_send_frame(m_encoder.get(), piece.get()));
            drainEncoder();
        }
        const int rest = m_filled - offset;
        if (rest > 0)
            check(av_samples_copy(m_block->extended_data, m_block->extended_data, 0, offset, rest, channels,
                                  m_encoder->sample_fmt));
        m_filled = rest;
        // The block buffer is shared with frames the encoder may still hold: make it private again.
        check(av_frame_make_writable(m_block.get()));
        if (m_progress)
            m_progress(std::min(static_cast<double>(m_position) / m_total, 1.0));
    }

    void drainEncoder()
    {
        for (;;) {
            const int got = avcodec_receive_packet(m_encoder.get(), m_packet.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return;
            check(got);
            av_packet_rescale_ts(m_packet.get(), m_encoder->time_base, m_outStream->time_base);
            m_packet->stream_index = m_outStream->index;
            libav::checkWrite(av_interleaved_write_frame(m_output.get(), m_packet.get()));
        }
    }

    const Progress& m_progress;
    fs::path m_source;
    Input m_input;
    AVStream* m_stream = nullptr;
    Codec m_decoder;
    Output m_output;
    AVStream* m_outStream = nullptr;
    Codec m_encoder;
    Resampler m_converter;
    AVChannelLayout m_converterLayout{};
    int m_converterFormat = -1;
    int m_converterRate = 0;
    Frame m_block;
    Frame m_decoded;
    Packet m_packet;
    int m_filled = 0;         // frames waiting in the block buffer
    long long m_position = 0; // frames read from the source
    long long m_written = 0;  // frames handed to the encoder
    double m_total = 1;
};

} // namespace

long long aacBitRate(double quality, int channels)
{
    const long long rate = static_cast<long long>(std::trunc(quality * 192000)) + 128000;
    return channels == 1 ? std::min(rate, 160000LL) : rate;
}

fs::path convert(const fs::path& source, OutputFormat target, double quality, const fs::path& out,
                 const Progress& progress)
{
    settingsFor(target); // an unsupported target fails before anything is made
    return writeNewFile(out, [&](const fs::path& temporary) {
        try {
            Reencoder reencoder(source, target, quality, temporary, progress);
            reencoder.run();
        } catch (const libav::Failure& failure) {
            // writing the result failed otherwise than by a refused write: the library's words go to the log
            std::fprintf(stderr, "morphlane: audio conversion failed: %s\n", failure.what());
            throw ConvertError("Export failed");
        }
    });
}

} // namespace morphlane::AudioConverter
