#include "MediaFixtures.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace morphlane::test {

void makeMedia(const std::string& ffmpegArgs, const std::filesystem::path& out)
{
    std::string log;
    const int status = runCommand(
        "ffmpeg -hide_banner -nostdin -loglevel error -y " + ffmpegArgs + " " + shellQuote(out.string()), &log);
    ASSERT_EQ(status, 0) << "fixture " << out << ": " << log;
}

int Probe::count(const std::string& type) const
{
    int n = 0;
    for (const ProbedStream& stream : streams)
        n += stream.type == type;
    return n;
}

const ProbedStream* Probe::first(const std::string& type) const
{
    for (const ProbedStream& stream : streams)
        if (stream.type == type)
            return &stream;
    return nullptr;
}

Probe probe(const std::filesystem::path& file, bool countPackets)
{
    std::string json;
    const std::string command = std::string("ffprobe -v error -of json -show_format -show_streams ") +
                                (countPackets ? "-count_packets " : "") + shellQuote(file.string()) + " 2>/dev/null";
    Probe result;
    if (runCommand(command, &json) != 0)
        return result;
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    const QJsonObject format = root.value("format").toObject();
    result.ok = !format.isEmpty();
    result.formatName = format.value("format_name").toString().toStdString();
    result.majorBrand = format.value("tags").toObject().value("major_brand").toString().toStdString();
    result.duration = format.value("duration").toString().toDouble();
    for (const QJsonValue& value : root.value("streams").toArray()) {
        const QJsonObject s = value.toObject();
        ProbedStream stream;
        stream.type = s.value("codec_type").toString().toStdString();
        stream.codec = s.value("codec_name").toString().toStdString();
        stream.sampleFormat = s.value("sample_fmt").toString().toStdString();
        stream.sampleRate = s.value("sample_rate").toString().toInt();
        stream.channels = s.value("channels").toInt();
        stream.bitRate = s.value("bit_rate").toString().toLongLong();
        stream.width = s.value("width").toInt();
        stream.height = s.value("height").toInt();
        if (s.contains("nb_read_packets"))
            stream.frames = s.value("nb_read_packets").toString().toLongLong();
        stream.codecTag = s.value("codec_tag_string").toString().toStdString();
        for (const QJsonValue& side : s.value("side_data_list").toArray()) {
            if (side.toObject().value("side_data_type").toString() == "Display Matrix")
                stream.rotation = side.toObject().value("rotation").toDouble();
        }
        result.streams.push_back(stream);
    }
    return result;
}

void remuxWithRotation(const std::filesystem::path& source, const std::filesystem::path& out, double degrees)
{
    AVFormatContext* input = nullptr;
    ASSERT_GE(avformat_open_input(&input, source.c_str(), nullptr, nullptr), 0) << source;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> inputOwner(
        input, [](AVFormatContext* context) { avformat_close_input(&context); });
    ASSERT_GE(avformat_find_stream_info(input, nullptr), 0);
    AVFormatContext* output = nullptr;
    ASSERT_GE(avformat_alloc_output_context2(&output, nullptr, nullptr, out.c_str()), 0) << out;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> outputOwner(output, [](AVFormatContext* context) {
        avio_closep(&context->pb);
        avformat_free_context(context);
    });
    bool turned = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(output, nullptr);
        ASSERT_NE(stream, nullptr);
        ASSERT_GE(avcodec_parameters_copy(stream->codecpar, input->streams[i]->codecpar), 0);
        stream->codecpar->codec_tag = 0;
        stream->time_base = input->streams[i]->time_base;
        if (!turned && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            ASSERT_NE(matrix, nullptr);
            av_display_rotation_set(matrix, degrees);
            turned = true;
        }
    }
    ASSERT_GE(avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE), 0);
    ASSERT_GE(avformat_write_header(output, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input, packet) >= 0) {
        av_packet_rescale_ts(packet, input->streams[packet->stream_index]->time_base,
                             output->streams[packet->stream_index]->time_base);
        packet->pos = -1;
        ASSERT_GE(av_interleaved_write_frame(output, packet), 0);
    }
    av_packet_free(&packet);
    ASSERT_GE(av_write_trailer(output), 0);
}

void writeNoise(const std::filesystem::path& out, unsigned seed)
{
    std::string noise(64 * 1024, '\0');
    for (char& byte : noise) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 16);
    }
    writeFile(out, noise);
}

bool movieHeaderFirst(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::uint64_t offset = 0;
    unsigned char header[16];
    // Walks the top-level boxes: a 32-bit size and a type, a size of 1 meaning a 64-bit size follows.
    while (in.seekg(static_cast<std::streamoff>(offset)) && in.read(reinterpret_cast<char*>(header), 8)) {
        std::uint64_t size = (std::uint64_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        const std::string type(reinterpret_cast<char*>(header) + 4, 4);
        if (type == "moov")
            return true;
        if (type == "mdat")
            return false;
        if (size == 1) {
            if (!in.read(reinterpret_cast<char*>(header) + 8, 8))
                return false;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | header[i];
        }
        if (size < 8)
            return false;
        offset += size;
    }
    return false;
}

} // namespace morphlane::test
