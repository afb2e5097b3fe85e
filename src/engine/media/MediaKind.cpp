// The audio and video module's table of entry points (core/Kinds.h).
#include "core/Kinds.h"

#include "media/VideoThumbnail.h"

extern "C" __attribute__((visibility("default"))) const morphlane::kinds::MediaKind* morphlane_media_kind()
{
    using namespace morphlane;
    static const kinds::MediaKind table{
        .convertAudio = &AudioConverter::convert,
        .aacBitRate = &AudioConverter::aacBitRate,
        .exportMedia = &VideoConverter::exportMedia,
        .ffmpegArguments = &FFmpeg::arguments,
        .h264 = &FFmpeg::h264,
        .runFFmpeg = &FFmpeg::run,
        .mute = &VideoTools::mute,
        .thumbnail = &VideoThumbnail::render,
    };
    return &table;
}
