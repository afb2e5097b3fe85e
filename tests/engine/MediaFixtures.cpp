#include "MediaFixtures.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace morphlane::test {

void makeMedia(const std::string& ffmpegArgs, const std::filesystem::path& out)
{
    std::string log;
    const int status = runCommand("ffmpeg -hide_banner -nostdin -loglevel error -y " + ffmpegArgs + " " +
                                      shellQuote(out.string()),
                                  &log);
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
                                (countPackets ? "-count_packets " : "") + shellQuote(file.string()) +
                                " 2>/dev/null";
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
        result.streams.push_back(stream);
    }
    return result;
}

} // namespace morphlane::test
