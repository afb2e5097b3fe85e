#pragma once

// Owning handles and small shared steps for the FFmpeg libraries. The library types are only declared here, so
// that this header stays free of library headers; the handles' deleters live in Libav.cpp.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;
}

namespace morphlane::libav {

/// A failed library call; what() is the library's reason, without paths. Each route turns it into its own
/// sentence (the audio re-encoder passes the reason on as it is, the video routes put "Export failed: " first).
class Failure final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InputDeleter {
    void operator()(AVFormatContext* context) const noexcept;
};
struct OutputDeleter {
    void operator()(AVFormatContext* context) const noexcept;
};
struct CodecDeleter {
    void operator()(AVCodecContext* context) const noexcept;
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const noexcept;
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const noexcept;
};
struct SwsDeleter {
    void operator()(SwsContext* context) const noexcept;
};
struct SwrDeleter {
    void operator()(SwrContext* context) const noexcept;
};
struct FifoDeleter {
    void operator()(AVAudioFifo* fifo) const noexcept;
};

/// A demuxer opened on a file (closed with avformat_close_input).
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;
/// A muxer; its file, once opened, is closed with it.
using Output = std::unique_ptr<AVFormatContext, OutputDeleter>;
using Codec = std::unique_ptr<AVCodecContext, CodecDeleter>;
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
using Packet = std::unique_ptr<AVPacket, PacketDeleter>;
using Scaler = std::unique_ptr<SwsContext, SwsDeleter>;
using Resampler = std::unique_ptr<SwrContext, SwrDeleter>;
using AudioFifo = std::unique_ptr<AVAudioFifo, FifoDeleter>;

/// Opens `file` (always as a local file, whatever its name) and reads its stream information. Returns the library's
/// error code (negative) on failure and leaves `input` empty then.
int openInput(const std::filesystem::path& file, Input& input);

/// A muxer of the named format (e.g. "mov", "mp4", "ipod") that will write `file` (always as a local file); nothing is
/// created on disk yet. Throws like `check` when the format is unknown.
Output createOutput(const std::filesystem::path& file, const char* formatName);

/// Whether the output's format can store a stream of `codecId` (an AVCodecID).
bool canStore(const AVFormatContext* output, int codecId);

/// Opens the output's file and writes the header, `movflags` given to the muxer when not empty ("+faststart").
/// Throws as `checkWrite`.
void writeHeader(AVFormatContext* output, const std::string& movflags);

/// Writes the trailer, flushes and closes the output's file; every step checked as `checkWrite`.
void closeOutput(AVFormatContext* output);

/// Copies the stream's rotation (display matrix side data) from `from` to `to`.
void copyDisplayMatrix(const AVStream* from, AVStream* to);

/// A decoder opened on the stream (`threads` threads, 0 for as many as the machine has), or nothing when the stream
/// cannot be decoded here.
Codec openDecoder(const AVStream* stream, int threads = 0);

/// Proves that a picture stream decodes with a single picture: each packet offered is decoded on its own (one
/// thread, drained at once, the decoder reset after it) until one gives a picture; from then on nothing more is
/// decoded. Key frames decode on their own, so the first packet of a stream normally settles it.
class PictureCheck final {
public:
    explicit PictureCheck(const AVStream* stream);

    /// Offers a packet of the stream; returns whether a picture has decoded, with this packet or before.
    bool offer(const AVPacket* packet);

    /// Whether a picture has decoded.
    bool proven() const { return m_proven; }

    /// Whether offering more packets can still prove anything (no decoder, or too many packets that gave none).
    bool givenUp() const { return !m_proven && (!m_decoder || m_tries >= maxTries); }

private:
    static constexpr int maxTries = 32;
    Codec m_decoder;
    Frame m_frame;
    int m_tries = 0;
    bool m_proven = false;
};

/// Whether a picture of the input's `stream` decodes (PictureCheck), reading packets from where the input stands
/// until one decodes or the check gives up.
bool decodesAPicture(AVFormatContext* input, const AVStream* stream);

/// Whether `file` is an AIFF whose sound description (its COMM chunk) gives no channels, or uncompressed samples of
/// zero bits: the library would read such data as 8-bit sound, which it is not.
bool aiffWithoutSampleSize(const std::filesystem::path& file);

/// Whether the input's `stream` gives a packet within the first `limit` packets read from where the input stands,
/// or (no answer that soon) whether the limit was reached first.
bool givesPackets(AVFormatContext* input, const AVStream* stream, int limit);

/// Whether the container tells a duration above zero (for the file or for `stream`).
bool declaresDuration(const AVFormatContext* input, const AVStream* stream);

/// Whether the stream is a moving picture (a video stream that is not an attached cover picture).
bool isPicture(const AVStream* stream);

/// A new stream of `output`; throws on a failed allocation.
AVStream* newStream(AVFormatContext* output);

/// A new stream of `output` that will carry `source`'s packets unchanged: its codec parameters (with a codec tag
/// the output accepts), time base, pixel aspect, frame rate, disposition, metadata and rotation. Nothing when
/// the stream cannot be added.
AVStream* addCopiedStream(AVFormatContext* output, const AVStream* source);

/// The input's start time in `stream`'s time base (0 when unknown); results start at zero.
std::int64_t startOffset(const AVFormatContext* input, const AVStream* stream);

/// Writes one packet of `source` to `stream`, moved back by `offset` (in `source`'s time base).
void writeCopied(AVFormatContext* output, AVPacket* packet, const AVStream* source, AVStream* stream,
                 std::int64_t offset);

/// Throws Failure with the library's text for a negative `result` ("Export failed" when there is no text);
/// returns `result` otherwise.
int check(int result);

/// As `check`, for a call that writes the output file: a refused write (full disk, size limit, no permission,
/// folder gone) throws WriteFailure with the system's error instead.
int checkWrite(int result);

/// The sentence of the media export for a failed library call: "Export failed: " and the library's reason.
std::string exportFailed(const Failure& failure);

/// The library's text for an error code, for the user: without the request for patches; empty when it has none.
std::string errorText(int error);

/// How far a stream has come with `packet` (its presentation time, else its decoding time, in the stream's time
/// base) relative to the input's start, over the input's duration, from 0 to 1; nothing known gives 0.
double fraction(const AVFormatContext* input, const AVStream* stream, const AVPacket* packet);

/// A new resampler from `frame`'s samples to `encoder`'s sample format, rate and channel layout (an unspecified
/// layout counts as its channel count's default) into `out`. Returns the library's error code (negative) on
/// failure; `out` is empty then.
int makeResampler(const AVFrame* frame, const AVCodecContext* encoder, Resampler& out);

} // namespace morphlane::libav
