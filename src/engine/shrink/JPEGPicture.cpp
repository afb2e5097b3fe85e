#include "shrink/JPEGPicture.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace morphlane::jpeg {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to the function that
// started the work. Warnings (damaged data that still decodes) are not printed.
struct ErrorJump {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void quiet(j_common_ptr, int) {}

// For each new pixel along one side: the first old pixel under it and the weights of those from there on, a tent
// as wide as one new pixel on either side of its centre (old pixels per new one: at least 1).
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights; // `span` per new pixel
    int span = 0;
};

Taps tentTaps(int from, int to)
{
    Taps taps;
    const double ratio = double(from) / to;
    taps.span = int(std::ceil(2 * ratio)) + 1;
    taps.first.resize(std::size_t(to));
    taps.count.resize(std::size_t(to));
    taps.weights.assign(std::size_t(to) * std::size_t(taps.span), 0.0f);
    for (int o = 0; o < to; ++o) {
        const double centre = (o + 0.5) * ratio - 0.5;
        const int first = std::clamp(int(std::ceil(centre - ratio)), 0, from - 1);
        const int last = std::clamp(int(std::floor(centre + ratio)), first, from - 1);
        float* weights = &taps.weights[std::size_t(o) * std::size_t(taps.span)];
        double sum = 0;
        int count = 0;
        for (int i = first; i <= last && count < taps.span; ++i, ++count) {
            weights[count] = float(std::max(0.0, 1 - std::fabs(i - centre) / ratio));
            sum += weights[count];
        }
        if (sum <= 0) { // only at the very edge of a picture one old pixel wide: take that pixel
            weights[0] = 1;
            sum = 1;
            count = 1;
        }
        for (int k = 0; k < count; ++k)
            weights[k] = float(weights[k] / sum);
        taps.first[std::size_t(o)] = first;
        taps.count[std::size_t(o)] = count;
    }
    return taps;
}

// One new row from the old rows under it (`rows`, as many as the tap count, each `oldWidth` × `bands`): the rows
// summed into `sums`, then each new pixel from the sums under it.
void scaleRow(const std::uint8_t* const* rows, const float* rowWeights, int rowCount, int oldWidth, const Taps& across,
              int bands, std::vector<float>& sums, std::uint8_t* out)
{
    const std::size_t stride = std::size_t(oldWidth) * std::size_t(bands);
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (int k = 0; k < rowCount; ++k) {
        const float weight = rowWeights[k];
        const std::uint8_t* row = rows[k];
        for (std::size_t i = 0; i < stride; ++i)
            sums[i] += weight * row[i];
    }
    // The weights sum to 1, so a sum lies within 0–255 but for rounding; + 0.5 and truncation round it.
    const auto byte = [](float sum) { return std::uint8_t(std::clamp(sum + 0.5f, 0.0f, 255.0f)); };
    const int width = int(across.first.size());
    for (int x = 0; x < width; ++x) {
        const float* weights = &across.weights[std::size_t(x) * std::size_t(across.span)];
        const float* in = sums.data() + std::size_t(across.first[std::size_t(x)]) * std::size_t(bands);
        const int count = across.count[std::size_t(x)];
        if (bands == 3) {
            float r = 0, g = 0, b = 0;
            for (int k = 0; k < count; ++k, in += 3) {
                r += weights[k] * in[0];
                g += weights[k] * in[1];
                b += weights[k] * in[2];
            }
            *out++ = byte(r);
            *out++ = byte(g);
            *out++ = byte(b);
        } else {
            float sum = 0;
            for (int k = 0; k < count; ++k)
                sum += weights[k] * in[k];
            *out++ = byte(sum);
        }
    }
}

// What to encode: a stored JPEG (`jpeg`, `size`) or decoded samples (`samples`).
struct Source {
    const std::uint8_t* jpeg = nullptr;
    std::size_t size = 0;
    const std::uint8_t* samples = nullptr;
    int width = 0;
    int height = 0;
    int bands = 0;
};

// The new rows, handed from the thread that makes them (decoding and scaling) to the one that encodes them
// through a ring of `ringRows` rows; either side may give up, and the other then stops too.
class Rows {
public:
    Rows(int width, int height, int bands, int ringRows)
        : m_stride(std::size_t(width) * std::size_t(bands))
        , m_height(height)
        , m_ringRows(ringRows)
        , m_ring(m_stride * std::size_t(ringRows))
    {
    }
    int height() const { return m_height; }
    std::size_t stride() const { return m_stride; }

    // The maker's slot for row `y`, once the encoder has taken the row that used it; nothing after a failure.
    std::uint8_t* slotToFill(int y)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failed || y - m_taken < m_ringRows; });
        return m_failed ? nullptr : slot(y);
    }
    void filled(int y)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_made = y + 1;
        }
        if (handOver(y))
            m_changed.notify_all();
    }
    // The encoder's row `y`, once made; nothing after a failure.
    const std::uint8_t* rowToTake(int y)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failed || y < m_made; });
        return m_failed ? nullptr : slot(y);
    }
    void taken(int y)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_taken = y + 1;
        }
        if (handOver(y))
            m_changed.notify_all();
    }
    void fail()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_failed = true;
        }
        m_changed.notify_all();
    }

private:
    // The other side is woken once a batch of rows is ready (or free) and at the last row, not at every row: a
    // waiting side waits for a whole batch anyway, and each waking costs a switch of threads.
    static constexpr int batchRows = 16;
    bool handOver(int y) const { return (y + 1) % batchRows == 0 || y + 1 == m_height; }
    std::uint8_t* slot(int y) { return m_ring.data() + m_stride * std::size_t(y % m_ringRows); }

    std::size_t m_stride;
    int m_height;
    int m_ringRows;
    std::vector<std::uint8_t> m_ring;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_made = 0;
    int m_taken = 0;
    bool m_failed = false;
};

// The geometry of one picture's way: decoded at `eighths` / 8 of its size (`oldWidth` × `oldHeight`, as libjpeg
// rounds), then scaled to `width` × `height` when that is smaller.
struct Plan {
    unsigned int eighths = 8;
    int oldWidth = 0;
    int oldHeight = 0;
    int width = 0;
    int height = 0;
    bool scaled() const { return width != oldWidth || height != oldHeight; }
};

Plan plan(const Source& source, std::optional<double> maxSide)
{
    Plan result;
    if (source.jpeg && maxSide) {
        // The fewest eighths that still cover the side wanted: decoding at 4/8 is several times faster than whole.
        const int longest = std::max(source.width, source.height);
        for (unsigned int m = 1; m < 8; ++m)
            if (longest * double(m) / 8 >= *maxSide) {
                result.eighths = m;
                break;
            }
    }
    const auto scaledSide = [&](int side) { return int((std::int64_t(side) * result.eighths + 7) / 8); };
    result.oldWidth = scaledSide(source.width);
    result.oldHeight = scaledSide(source.height);
    result.width = result.oldWidth;
    result.height = result.oldHeight;
    if (maxSide && std::max(result.oldWidth, result.oldHeight) > *maxSide) {
        std::tie(result.width, result.height) = fitted(source.width, source.height, *maxSide);
        result.width = std::min(result.width, result.oldWidth);
        result.height = std::min(result.height, result.oldHeight);
    }
    return result;
}

// Makes the new rows of `source` into `rows`: decodes (a stored JPEG) and scales them as the plan says. Gives up,
// failing `rows`, when the JPEG is not the picture expected or cannot be decoded, or the encoder gave up.
// Everything that lives across libjpeg's jumps back is declared before setjmp (see ErrorJump).
void makeRows(const Source& source, const Plan& plan, Rows& rows)
{
    const int bands = source.bands;
    ErrorJump errors;
    jpeg_decompress_struct decoder{};
    Taps across, down;
    std::vector<std::uint8_t> ring;          // the last decoded rows, as many as one new row needs
    std::vector<const std::uint8_t*> window; // the old rows under the new row
    std::vector<float> sums;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&decoder);
        rows.fail();
        return;
    }
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &jumpBack;
    errors.manager.emit_message = &quiet;
    const bool scaled = plan.scaled();
    const std::size_t oldStride = std::size_t(plan.oldWidth) * std::size_t(bands);
    if (scaled) {
        across = tentTaps(plan.oldWidth, plan.width);
        down = tentTaps(plan.oldHeight, plan.height);
        window.resize(std::size_t(down.span));
        sums.resize(oldStride);
    }
    const int ringRows = scaled ? down.span : 1;
    if (source.jpeg) {
        jpeg_create_decompress(&decoder);
        jpeg_mem_src(&decoder, source.jpeg, static_cast<unsigned long>(source.size));
        jpeg_read_header(&decoder, TRUE);
        bool expected = int(decoder.image_width) == source.width && int(decoder.image_height) == source.height &&
                        decoder.num_components == bands;
        if (expected) {
            decoder.out_color_space = bands == 3 ? JCS_RGB : JCS_GRAYSCALE;
            decoder.scale_num = plan.eighths;
            decoder.scale_denom = 8;
            jpeg_start_decompress(&decoder);
            expected = decoder.output_components == bands && int(decoder.output_width) == plan.oldWidth &&
                       int(decoder.output_height) == plan.oldHeight;
        }
        if (!expected) {
            jpeg_destroy_decompress(&decoder);
            rows.fail();
            return;
        }
        ring.resize(oldStride * std::size_t(ringRows));
    }

    // Old rows are decoded in order as the new rows need them; the first row a new row needs never goes back.
    int decoded = 0;
    const auto oldRow = [&](int y) -> const std::uint8_t* {
        if (!source.jpeg)
            return source.samples + oldStride * std::size_t(y);
        while (decoded <= y) {
            JSAMPROW into = ring.data() + oldStride * std::size_t(decoded % ringRows);
            if (jpeg_read_scanlines(&decoder, &into, 1) != 1)
                return nullptr;
            ++decoded;
        }
        return ring.data() + oldStride * std::size_t(y % ringRows);
    };
    bool complete = true;
    for (int y = 0; y < plan.height && complete; ++y) {
        std::uint8_t* out = rows.slotToFill(y);
        if (!out)
            break;
        if (!scaled) {
            const std::uint8_t* row = oldRow(y);
            if ((complete = row != nullptr))
                std::copy_n(row, oldStride, out);
        } else {
            const int first = down.first[std::size_t(y)];
            const int count = down.count[std::size_t(y)];
            for (int k = 0; k < count && complete; ++k)
                complete = (window[std::size_t(k)] = oldRow(first + k)) != nullptr;
            if (complete)
                scaleRow(window.data(), &down.weights[std::size_t(y) * std::size_t(down.span)], count, plan.oldWidth,
                         across, bands, sums, out);
        }
        if (complete)
            rows.filled(y);
    }
    // Rows past the last one needed may be left in the decoder: no finish, which would insist on reading them.
    jpeg_destroy_decompress(&decoder);
    if (!complete)
        rows.fail(); // the decoder had no more rows to give
}

// Encodes the rows of `rows` as they are made, `width` × `height` × `bands`. Everything that lives across
// libjpeg's jumps back is declared before setjmp (see ErrorJump).
std::optional<Encoded> encodeRows(Rows& rows, int width, int height, int bands, int quality)
{
    ErrorJump errors;
    jpeg_compress_struct encoder{};
    unsigned char* bytes = nullptr; // malloc'd by libjpeg and grown as it writes
    unsigned long size = 0;
    std::optional<Encoded> result;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&encoder);
        std::free(bytes);
        rows.fail();
        return std::nullopt;
    }
    encoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = &jumpBack;
    errors.manager.emit_message = &quiet;
    jpeg_create_compress(&encoder);
    jpeg_mem_dest(&encoder, &bytes, &size);
    encoder.image_width = JDIMENSION(width);
    encoder.image_height = JDIMENSION(height);
    encoder.input_components = bands;
    encoder.in_color_space = bands == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, quality, TRUE);
    // Baseline with the standard Huffman tables, written in one pass as the rows come. Tables of its own make a
    // picture about 5 % smaller and progressive scans another 6 %, but both have libjpeg hold every coefficient of
    // the picture and go over them again: with them a shrink took about 60 % more CPU time.
    jpeg_start_compress(&encoder, TRUE);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = rows.rowToTake(y);
        if (!row) {
            jpeg_destroy_compress(&encoder);
            std::free(bytes);
            return std::nullopt;
        }
        JSAMPROW into = const_cast<std::uint8_t*>(row); // libjpeg only reads the rows it is given
        jpeg_write_scanlines(&encoder, &into, 1);
        rows.taken(y);
    }
    jpeg_finish_compress(&encoder);
    jpeg_destroy_compress(&encoder);
    result.emplace();
    result->bytes.assign(bytes, bytes + size);
    result->width = width;
    result->height = height;
    std::free(bytes);
    return result;
}

// Rows in the ring between the two threads: enough that neither waits on the other's uneven pace.
constexpr int handedRows = 64;

std::optional<Encoded> run(const Source& source, std::optional<double> maxSide, int quality)
{
    if ((source.bands != 1 && source.bands != 3) || source.width <= 0 || source.height <= 0)
        return std::nullopt;
    const Plan way = plan(source, maxSide);
    // Decoding and scaling on a thread of their own, encoding on this one, each as the other goes. Without a
    // thread to spare, the rows are all made first.
    std::optional<Rows> rows;
    std::optional<std::jthread> maker; // joined before `rows` goes
    try {
        rows.emplace(way.width, way.height, source.bands, std::min(handedRows, way.height));
        maker.emplace([&] {
            try {
                makeRows(source, way, *rows);
            } catch (const std::bad_alloc&) {
                rows->fail();
            }
        });
    } catch (const std::system_error&) {
        rows.emplace(way.width, way.height, source.bands, way.height);
        makeRows(source, way, *rows);
    }
    std::optional<Encoded> result = encodeRows(*rows, way.width, way.height, source.bands, quality);
    maker.reset();
    return result;
}

} // namespace

std::pair<int, int> fitted(int width, int height, double side)
{
    const double scale = side / std::max(width, height);
    return {std::max(1, int(std::lround(width * scale))), std::max(1, int(std::lround(height * scale)))};
}

std::optional<Encoded> reencode(const std::uint8_t* data, std::size_t size, int width, int height, int bands,
                                std::optional<double> maxSide, int quality)
{
    if (!data || size == 0)
        return std::nullopt;
    return run(Source{data, size, nullptr, width, height, bands}, maxSide, quality);
}

std::optional<Encoded> encodeSamples(const std::uint8_t* samples, int width, int height, int bands,
                                     std::optional<double> maxSide, int quality)
{
    if (!samples)
        return std::nullopt;
    return run(Source{nullptr, 0, samples, width, height, bands}, maxSide, quality);
}

} // namespace morphlane::jpeg
