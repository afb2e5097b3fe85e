#include "engine/VideoConverter.h"

#include "engine/ConvertError.h"
#include "media/Libav.h"
#include "media/ProgressPoller.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace morphlane {
namespace {

using namespace std::chrono_literals;

struct PresetSettings {
    bool copy = false;                  ///< streams copied unchanged, nothing re-encoded
    const char* videoEncoder = nullptr; ///< nothing: sound only
    const char* crf = nullptr;
    bool hvc1 = false;
    int boxLong = 0; ///< the picture fits into boxLong × boxShort (turned like the picture); 0 = source size
    int boxShort = 0;
    std::int64_t audioBitRate = 0;
};

PresetSettings settingsOf(ExportPreset preset)
{
    switch (preset) {
    case ExportPreset::highestQuality: return {false, "libx264", "18", false, 0, 0, 256'000};
    case ExportPreset::appleM4A: return {false, nullptr, nullptr, false, 0, 0, 256'000};
    case ExportPreset::hevcHighestQuality: return {false, "libx265", "20", true, 0, 0, 192'000};
    case ExportPreset::hevc1920x1080: return {false, "libx265", "20", true, 1920, 1080, 192'000};
    case ExportPreset::preset1280x720: return {false, "libx264", "23", false, 1280, 720, 128'000};
    case ExportPreset::passthrough: return {true, nullptr, nullptr, false, 0, 0, 0};
    }
    return {};
}

const char* muxerFor(OutputFormat target)
{
    switch (target) {
    case OutputFormat::mov: return "mov";
    case OutputFormat::mp4: return "mp4";
    default: return "ipod"; // the M4A sound container
    }
}

[[noreturn]] void cannotExport()
{
    throw ConvertError("Can't export this video");
}

/// `width` × `height` fitted into the box turned like the picture, never enlarged, both sides even.
std::pair<int, int> fittedSize(int width, int height, int boxLong, int boxShort)
{
    double scale = 1;
    if (boxLong > 0) {
        const bool landscape = width >= height;
        const int boxWidth = landscape ? boxLong : boxShort;
        const int boxHeight = landscape ? boxShort : boxLong;
        scale = std::min({1.0, double(boxWidth) / width, double(boxHeight) / height});
    }
    const auto even = [](double side) { return std::max(2, static_cast<int>(std::lround(side)) & ~1); };
    return {even(width * scale), even(height * scale)};
}

/// Keeps an encoder's decoding times usable. x265 3.5 derives the first decoding times of a clip from its B-frame
/// delay, which it leaves unset when the clip has fewer pictures than that delay: such a time can be anything, and
/// the MP4 muxer then fails ("pts/dts pair unsupported"). A time that is missing, after the presentation time or
/// more than ten seconds before it becomes the presentation time, kept after the last decoding time.
void tameDecodingTime(AVPacket* packet, AVRational timeBase, std::int64_t& lastDts)
{
    if (packet->pts == AV_NOPTS_VALUE)
        return;
    const std::int64_t window = av_rescale_q(10, AVRational{1, 1}, timeBase);
    if (packet->dts == AV_NOPTS_VALUE || packet->dts > packet->pts || packet->pts - packet->dts > window) {
        packet->dts = packet->pts;
        if (lastDts != AV_NOPTS_VALUE && packet->dts <= lastDts)
            packet->dts = lastDts + 1;
        packet->pts = std::max(packet->pts, packet->dts);
    }
    lastDts = packet->dts;
}

/// Sends `frame` (nothing = end of stream) to the encoder and writes every packet it gives back.
void encode(AVCodecContext* encoder, const AVFrame* frame, AVStream* stream, AVFormatContext* output, AVPacket* packet,
            std::int64_t& lastDts)
{
    libav::check(avcodec_send_frame(encoder, frame));
    for (;;) {
        const int result = avcodec_receive_packet(encoder, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        libav::check(result);
        tameDecodingTime(packet, encoder->time_base, lastDts);
        packet->stream_index = stream->index;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        libav::check(av_interleaved_write_frame(output, packet));
    }
}

/// Hands each decoded frame of `packet` (nothing = drain) to `take`. A damaged packet is passed over, as
/// players do; the export fails only on errors of another kind.
template <typename Take> void decode(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame, Take&& take)
{
    const int sent = avcodec_send_packet(decoder, packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR_EOF)
        libav::check(sent);
    for (;;) {
        const int result = avcodec_receive_frame(decoder, frame);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result == AVERROR_INVALIDDATA)
            continue;
        libav::check(result);
        take(frame);
        av_frame_unref(frame);
    }
}

/// The stream's metadata without the name of the encoder that made the source.
void copyStreamMetadata(const AVStream* from, AVStream* to)
{
    av_dict_copy(&to->metadata, from->metadata, 0);
    av_dict_set(&to->metadata, "encoder", nullptr, 0);
}

/// One picture stream decoded, converted to 8-bit 4:2:0, scaled when the preset asks, and encoded again.
struct VideoLane {
    const AVStream* source = nullptr;
    const AVCodec* codec = nullptr; ///< the encoder
    AVStream* stream = nullptr;
    libav::Codec decoder;
    libav::Codec encoder;
    libav::Scaler scaler;
    libav::Frame converted;
    std::int64_t offset = 0; ///< the input's start time in the source stream's time base
    std::int64_t lastPts = AV_NOPTS_VALUE;
    std::int64_t lastDts = AV_NOPTS_VALUE; ///< of the last packet written
};

/// One sound stream decoded, resampled to the AAC encoder's sample format and encoded in whole AAC frames.
struct AudioLane {
    const AVStream* source = nullptr;
    const AVCodec* codec = nullptr; ///< the encoder
    AVStream* stream = nullptr;
    libav::Codec decoder;
    libav::Codec encoder;
    libav::Resampler resampler;
    libav::Frame resampled;
    libav::AudioFifo fifo;
    std::int64_t offset = 0;
    std::int64_t nextPts = AV_NOPTS_VALUE;
    std::int64_t lastDts = AV_NOPTS_VALUE;
    // What the resampler was set up for; a change mid-stream sets it up again.
    int inFormat = -1;
    int inRate = 0;
    AVChannelLayout inLayout{};

    AudioLane() = default;
    ~AudioLane() { av_channel_layout_uninit(&inLayout); }
    AudioLane(const AudioLane&) = delete;
    AudioLane& operator=(const AudioLane&) = delete;
};

/// One stream copied packet by packet.
struct CopyLane {
    const AVStream* source = nullptr;
    AVStream* stream = nullptr;
    std::int64_t offset = 0;
};

int supportedSampleRate(const AVCodec* codec, int rate)
{
    if (!codec->supported_samplerates)
        return rate;
    int best = 0;
    for (const int* candidate = codec->supported_samplerates; *candidate; ++candidate) {
        if (*candidate == rate)
            return rate;
        // The nearest rate above, else the highest there is.
        if ((*candidate > rate && (best < rate || *candidate < best)) || (best<rate&& * candidate> best))
            best = *candidate;
    }
    return best ? best : rate;
}

void chooseChannelLayout(const AVCodec* codec, const AVChannelLayout& source, AVChannelLayout& chosen)
{
    if (!codec->ch_layouts) {
        av_channel_layout_copy(&chosen, &source);
        return;
    }
    AVChannelLayout natural{};
    av_channel_layout_default(&natural, source.nb_channels);
    for (const AVChannelLayout* candidate = codec->ch_layouts; candidate->nb_channels; ++candidate) {
        if (!av_channel_layout_compare(candidate, &source)) {
            av_channel_layout_copy(&chosen, &source);
            return;
        }
    }
    for (const AVChannelLayout* candidate = codec->ch_layouts; candidate->nb_channels; ++candidate) {
        if (!av_channel_layout_compare(candidate, &natural)) {
            av_channel_layout_copy(&chosen, &natural);
            return;
        }
    }
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&chosen, &stereo);
}

class Export final {
public:
    Export(const std::filesystem::path& source, OutputFormat target, ExportPreset preset,
           const std::filesystem::path& out)
        : m_settings(settingsOf(preset))
    {
        if (libav::openInput(source, m_input) < 0)
            cannotExport();
        const char* muxer = muxerFor(target);
        m_output = libav::createOutput(out, muxer);
        m_soundOnly = std::strcmp(muxer, "ipod") == 0 || (!m_settings.copy && !m_settings.videoEncoder);
        m_packet.reset(av_packet_alloc());
        m_frame.reset(av_frame_alloc());
        if (!m_packet || !m_frame)
            libav::check(AVERROR(ENOMEM));
        if (m_settings.copy)
            addCopyLanes();
        else
            addCodingLanes();
        if (m_copies.empty() && !m_video && !m_audio)
            cannotExport();
        av_dict_copy(&m_output->metadata, m_input->metadata, 0);
        av_dict_set(&m_output->metadata, "encoder", nullptr, 0);
    }

    Export(const Export&) = delete;
    Export& operator=(const Export&) = delete;

    void run(const Progress& progress)
    {
        ProgressPoller poller(
            200ms, [this] { return m_done.load(std::memory_order_relaxed); }, progress);
        if (m_video)
            openVideoEncoder(*m_video);
        if (m_audio)
            openAudioEncoder(*m_audio);
        libav::writeHeader(m_output.get(), "+faststart");
        for (;;) {
            const int result = av_read_frame(m_input.get(), m_packet.get());
            if (result == AVERROR_EOF)
                break;
            libav::check(result);
            route(m_packet.get());
            av_packet_unref(m_packet.get());
        }
        finish();
        libav::check(av_write_trailer(m_output.get()));
        libav::check(avio_closep(&m_output->pb));
        poller.stop();
    }

private:
    void addCopyLanes()
    {
        for (unsigned i = 0; i < m_input->nb_streams; ++i) {
            const AVStream* source = m_input->streams[i];
            const bool sound = source->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
            if (!sound && (m_soundOnly || !libav::isPicture(source)))
                continue;
            // A stream the container cannot hold would be lost without a word: refuse the export instead.
            if (!libav::canStore(m_output.get(), source->codecpar->codec_id))
                cannotExport();
            AVStream* stream = libav::addCopiedStream(m_output.get(), source);
            if (!stream)
                libav::check(AVERROR(ENOMEM));
            m_copies.resize(std::max<std::size_t>(m_copies.size(), i + 1));
            m_copies[i] = {source, stream, libav::startOffset(m_input.get(), source)};
        }
    }

    void addCodingLanes()
    {
        for (unsigned i = 0; i < m_input->nb_streams && !m_soundOnly && !m_video; ++i) {
            if (!libav::isPicture(m_input->streams[i]) || m_input->streams[i]->codecpar->width <= 0)
                continue;
            if (libav::Codec decoder = libav::openDecoder(m_input->streams[i]))
                addVideoLane(m_input->streams[i], std::move(decoder));
        }
        for (unsigned i = 0; i < m_input->nb_streams && !m_audio; ++i) {
            const AVStream* source = m_input->streams[i];
            if (source->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || source->codecpar->sample_rate <= 0 ||
                source->codecpar->ch_layout.nb_channels <= 0)
                continue;
            if (libav::Codec decoder = libav::openDecoder(source))
                addAudioLane(source, std::move(decoder));
        }
    }

    void addVideoLane(const AVStream* source, libav::Codec decoder)
    {
        auto lane = std::make_unique<VideoLane>();
        lane->codec = avcodec_find_encoder_by_name(m_settings.videoEncoder);
        if (!lane->codec)
            cannotExport();
        lane->source = source;
        lane->decoder = std::move(decoder);
        lane->offset = libav::startOffset(m_input.get(), source);
        m_video = std::move(lane);
    }

    void addAudioLane(const AVStream* source, libav::Codec decoder)
    {
        auto lane = std::make_unique<AudioLane>();
        lane->codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!lane->codec)
            cannotExport();
        lane->source = source;
        lane->decoder = std::move(decoder);
        lane->offset = libav::startOffset(m_input.get(), source);
        if (lane->decoder->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            const int channels = lane->decoder->ch_layout.nb_channels;
            av_channel_layout_uninit(&lane->decoder->ch_layout);
            av_channel_layout_default(&lane->decoder->ch_layout, channels);
        }
        m_audio = std::move(lane);
    }

    /// Sets up the picture's encoder and its output stream (slow for HEVC, so it runs under the poller).
    void openVideoEncoder(VideoLane& lane)
    {
        const AVStream* source = lane.source;
        lane.encoder.reset(avcodec_alloc_context3(lane.codec));
        if (!lane.encoder)
            libav::check(AVERROR(ENOMEM));
        AVCodecContext* encoder = lane.encoder.get();
        const AVCodecContext* decoding = lane.decoder.get();
        std::tie(encoder->width, encoder->height) =
            fittedSize(decoding->width, decoding->height, m_settings.boxLong, m_settings.boxShort);
        encoder->pix_fmt = AV_PIX_FMT_YUV420P;
        encoder->time_base = source->time_base;
        encoder->framerate = av_guess_frame_rate(m_input.get(), const_cast<AVStream*>(source), nullptr);
        encoder->sample_aspect_ratio = decoding->sample_aspect_ratio;
        encoder->color_primaries = decoding->color_primaries;
        encoder->color_trc = decoding->color_trc;
        encoder->colorspace = decoding->colorspace;
        encoder->color_range = AVCOL_RANGE_MPEG; // what the conversion to 4:2:0 produces
        encoder->chroma_sample_location = decoding->chroma_sample_location;
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "crf", m_settings.crf, 0);
        if (m_settings.hvc1)
            av_dict_set(&options, "x265-params", "log-level=error", 0);
        const int opened = avcodec_open2(encoder, lane.codec, &options);
        av_dict_free(&options);
        libav::check(opened);

        lane.stream = libav::newStream(m_output.get());
        libav::check(avcodec_parameters_from_context(lane.stream->codecpar, encoder));
        if (m_settings.hvc1)
            lane.stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        lane.stream->time_base = encoder->time_base;
        lane.stream->avg_frame_rate = encoder->framerate;
        lane.stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
        copyStreamMetadata(source, lane.stream);
        libav::copyDisplayMatrix(source, lane.stream);
        lane.converted.reset(av_frame_alloc());
        if (!lane.converted)
            libav::check(AVERROR(ENOMEM));
    }

    void openAudioEncoder(AudioLane& lane)
    {
        const AVCodec* codec = lane.codec;
        lane.encoder.reset(avcodec_alloc_context3(codec));
        if (!lane.encoder)
            libav::check(AVERROR(ENOMEM));
        AVCodecContext* encoder = lane.encoder.get();
        encoder->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        encoder->sample_rate = supportedSampleRate(codec, lane.decoder->sample_rate);
        chooseChannelLayout(codec, lane.decoder->ch_layout, encoder->ch_layout);
        encoder->bit_rate = m_settings.audioBitRate;
        encoder->time_base = AVRational{1, encoder->sample_rate};
        if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
            encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        libav::check(avcodec_open2(encoder, codec, nullptr));

        lane.stream = libav::newStream(m_output.get());
        libav::check(avcodec_parameters_from_context(lane.stream->codecpar, encoder));
        lane.stream->time_base = encoder->time_base;
        copyStreamMetadata(lane.source, lane.stream);
        lane.fifo.reset(
            av_audio_fifo_alloc(encoder->sample_fmt, encoder->ch_layout.nb_channels, std::max(encoder->frame_size, 1)));
        lane.resampled.reset(av_frame_alloc());
        if (!lane.fifo || !lane.resampled)
            libav::check(AVERROR(ENOMEM));
    }

    void note(const AVStream* stream, const AVPacket* packet)
    {
        const double reached = libav::fraction(m_input.get(), stream, packet);
        if (reached > m_done.load(std::memory_order_relaxed))
            m_done.store(reached, std::memory_order_relaxed);
    }

    void route(AVPacket* packet)
    {
        const auto index = static_cast<std::size_t>(packet->stream_index);
        const AVStream* source = m_input->streams[index];
        if (m_video && source == m_video->source) {
            note(source, packet);
            decode(m_video->decoder.get(), packet, m_frame.get(), [this](AVFrame* frame) { takePicture(frame); });
        } else if (m_audio && source == m_audio->source) {
            note(source, packet);
            decode(m_audio->decoder.get(), packet, m_frame.get(), [this](AVFrame* frame) { takeSound(frame); });
        } else if (index < m_copies.size() && m_copies[index].stream) {
            note(source, packet);
            const CopyLane& lane = m_copies[index];
            libav::writeCopied(m_output.get(), packet, source, lane.stream, lane.offset);
        }
    }

    void takePicture(AVFrame* frame)
    {
        VideoLane& lane = *m_video;
        AVCodecContext* encoder = lane.encoder.get();
        std::int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE)
            pts = lane.lastPts == AV_NOPTS_VALUE ? 0 : lane.lastPts + 1;
        else
            pts -= lane.offset;
        // The encoders want strictly rising times; a repeated or backward time is moved just past the last.
        if (lane.lastPts != AV_NOPTS_VALUE && pts <= lane.lastPts)
            pts = lane.lastPts + 1;
        lane.lastPts = pts;

        AVFrame* picture = frame;
        if (frame->format != encoder->pix_fmt || frame->width != encoder->width || frame->height != encoder->height) {
            lane.scaler.reset(sws_getCachedContext(
                lane.scaler.release(), frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                encoder->width, encoder->height, encoder->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr));
            if (!lane.scaler)
                throw ConvertError("Export failed");
            AVFrame* converted = lane.converted.get();
            if (!converted->buf[0]) {
                converted->format = encoder->pix_fmt;
                converted->width = encoder->width;
                converted->height = encoder->height;
                libav::check(av_frame_get_buffer(converted, 0));
            }
            // The encoder may still hold the previous picture.
            libav::check(av_frame_make_writable(converted));
            libav::check(sws_scale(lane.scaler.get(), frame->data, frame->linesize, 0, frame->height, converted->data,
                                   converted->linesize));
            libav::check(av_frame_copy_props(converted, frame));
            picture = converted;
        }
        picture->pts = pts;
        picture->pict_type = AV_PICTURE_TYPE_NONE; // the encoder places its own key frames
        encode(encoder, picture, lane.stream, m_output.get(), encodedPacket(), lane.lastDts);
    }

    void configureResampler(AudioLane& lane, const AVFrame* frame)
    {
        if (lane.resampler && frame->format == lane.inFormat && frame->sample_rate == lane.inRate &&
            !av_channel_layout_compare(&frame->ch_layout, &lane.inLayout))
            return;
        // Samples still inside the old resampler are few (its filter's delay) and are let go with it.
        libav::check(libav::makeResampler(frame, lane.encoder.get(), lane.resampler));
        lane.inFormat = frame->format;
        lane.inRate = frame->sample_rate;
        av_channel_layout_uninit(&lane.inLayout);
        av_channel_layout_copy(&lane.inLayout, &frame->ch_layout);
    }

    /// Resamples `input` samples of `data` (nothing = what the resampler still holds) into the FIFO.
    void resample(AudioLane& lane, const uint8_t** data, int samples)
    {
        const int room = swr_get_out_samples(lane.resampler.get(), samples);
        if (room <= 0)
            return;
        AVFrame* buffer = lane.resampled.get();
        if (buffer->nb_samples < room) {
            av_frame_unref(buffer);
            buffer->format = lane.encoder->sample_fmt;
            buffer->sample_rate = lane.encoder->sample_rate;
            libav::check(av_channel_layout_copy(&buffer->ch_layout, &lane.encoder->ch_layout));
            buffer->nb_samples = room;
            libav::check(av_frame_get_buffer(buffer, 0));
        }
        const int produced = libav::check(swr_convert(lane.resampler.get(), buffer->data, room, data, samples));
        if (produced > 0 &&
            av_audio_fifo_write(lane.fifo.get(), reinterpret_cast<void**>(buffer->data), produced) < produced)
            libav::check(AVERROR(ENOMEM));
    }

    /// Encodes whole encoder frames from the FIFO; with `all`, the rest too.
    void drainFifo(AudioLane& lane, bool all)
    {
        AVCodecContext* encoder = lane.encoder.get();
        const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
        while (av_audio_fifo_size(lane.fifo.get()) >= frameSize || (all && av_audio_fifo_size(lane.fifo.get()) > 0)) {
            const int samples = std::min(frameSize, av_audio_fifo_size(lane.fifo.get()));
            libav::Frame frame(av_frame_alloc());
            if (!frame)
                libav::check(AVERROR(ENOMEM));
            frame->format = encoder->sample_fmt;
            frame->sample_rate = encoder->sample_rate;
            libav::check(av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout));
            frame->nb_samples = samples;
            libav::check(av_frame_get_buffer(frame.get(), 0));
            if (av_audio_fifo_read(lane.fifo.get(), reinterpret_cast<void**>(frame->data), samples) < samples)
                throw ConvertError("Export failed");
            frame->pts = lane.nextPts;
            lane.nextPts += samples;
            encode(encoder, frame.get(), lane.stream, m_output.get(), encodedPacket(), lane.lastDts);
        }
    }

    void takeSound(AVFrame* frame)
    {
        AudioLane& lane = *m_audio;
        if (lane.nextPts == AV_NOPTS_VALUE) {
            const std::int64_t start = frame->best_effort_timestamp;
            lane.nextPts = start == AV_NOPTS_VALUE
                               ? 0
                               : av_rescale_q(start - lane.offset, lane.source->time_base, lane.encoder->time_base);
        }
        configureResampler(lane, frame);
        resample(lane, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        drainFifo(lane, false);
    }

    void finish()
    {
        if (m_video) {
            decode(m_video->decoder.get(), nullptr, m_frame.get(), [this](AVFrame* frame) { takePicture(frame); });
            encode(m_video->encoder.get(), nullptr, m_video->stream, m_output.get(), encodedPacket(), m_video->lastDts);
        }
        if (m_audio) {
            decode(m_audio->decoder.get(), nullptr, m_frame.get(), [this](AVFrame* frame) { takeSound(frame); });
            if (m_audio->resampler)
                resample(*m_audio, nullptr, 0);
            drainFifo(*m_audio, true);
            encode(m_audio->encoder.get(), nullptr, m_audio->stream, m_output.get(), encodedPacket(), m_audio->lastDts);
        }
    }

    /// The packet the encoders hand back; the demuxed packet is still in use meanwhile.
    AVPacket* encodedPacket()
    {
        if (!m_encoded) {
            m_encoded.reset(av_packet_alloc());
            if (!m_encoded)
                libav::check(AVERROR(ENOMEM));
        }
        return m_encoded.get();
    }

    const PresetSettings m_settings;
    libav::Input m_input;
    libav::Output m_output;
    bool m_soundOnly = false;
    libav::Packet m_packet;
    libav::Packet m_encoded;
    libav::Frame m_frame;
    std::unique_ptr<VideoLane> m_video;
    std::unique_ptr<AudioLane> m_audio;
    std::vector<CopyLane> m_copies; ///< by input stream index; lanes without a stream are not copied
    std::atomic<double> m_done{0};
};

} // namespace

namespace VideoConverter {

void exportMedia(const std::filesystem::path& source, OutputFormat target, ExportPreset preset,
                 const std::filesystem::path& out, const Progress& progress)
{
    Export job(source, target, preset, out);
    job.run(progress);
}

} // namespace VideoConverter
} // namespace morphlane
