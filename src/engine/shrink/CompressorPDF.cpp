// Compressor::shrinkPDF: the PDF's raster images re-encoded as JPEG, and for the screen scaled to what their
// pages need. The rest of Compressor lives in Compressor.cpp. Pictures go through libjpeg alone, which qpdf loads
// anyway: a shrink never loads the image module.
#include "engine/Compressor.h"
#include "engine/ConvertError.h"
#include "pdf/PDFFile.h"
#include "shrink/JPEGPicture.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace morphlane::Compressor {
namespace {

constexpr int jpegQuality = 70;            // 0.7 on the engine's 0–1 scale
constexpr double screenPixelsPerPoint = 2; // 144 dpi

// Images whose samples would take more are left as they are.
constexpr std::uint64_t maxImageBytes = std::uint64_t(1) << 30;

// Keeps the first `limit` decoded bytes of a stream and drops the rest, so that a stream which inflates far
// beyond its declared size cannot exhaust memory.
class SampleCollector final : public Pipeline {
public:
    explicit SampleCollector(std::size_t limit)
        : Pipeline("image samples", nullptr)
        , m_limit(limit)
    {
        m_data.reserve(limit);
    }
    void write(unsigned char const* data, size_t length) override
    {
        const std::size_t take = std::min(length, m_limit - m_data.size());
        m_data.insert(m_data.end(), data, data + take);
    }
    void finish() override {}
    bool complete() const { return m_data.size() == m_limit; }
    unsigned char* data() { return m_data.data(); }
    std::size_t size() const { return m_data.size(); }

private:
    std::size_t m_limit;
    std::vector<unsigned char> m_data;
};

// Collects the bytes written to it, room for `length` made at once.
class RawCollector final : public Pipeline {
public:
    explicit RawCollector(QPDFObjectHandle length)
        : Pipeline("stored data", nullptr)
    {
        long long declared = 0;
        if (length.getValueAsInt(declared) && declared > 0 && std::uint64_t(declared) <= maxImageBytes)
            bytes.reserve(static_cast<std::size_t>(declared));
    }
    void write(unsigned char const* data, size_t length) override { bytes.insert(bytes.end(), data, data + length); }
    void finish() override {}
    std::vector<unsigned char> bytes;
};

// Bands of an 8-bit colour space the JPEG encoder takes unchanged: 3 for RGB, 1 for grey, 0 for anything else.
int jpegBands(QPDFObjectHandle colorSpace)
{
    if (colorSpace.isName()) {
        const std::string name = colorSpace.getName();
        if (name == "/DeviceRGB")
            return 3;
        if (name == "/DeviceGray")
            return 1;
        return 0;
    }
    if (!colorSpace.isArray() || colorSpace.getArrayNItems() < 2 || !colorSpace.getArrayItem(0).isName())
        return 0;
    const std::string family = colorSpace.getArrayItem(0).getName();
    if (family == "/CalRGB")
        return 3;
    if (family == "/CalGray")
        return 1;
    if (family == "/ICCBased") {
        QPDFObjectHandle profile = colorSpace.getArrayItem(1);
        if (!profile.isStream())
            return 0;
        int components = 0;
        if (!profile.getDict().getKey("/N").getValueAsInt(components))
            return 0;
        return components == 3 || components == 1 ? components : 0;
    }
    return 0;
}

// The longest side in pixels an image needs on its page at screen resolution.
double screenSide(QPDFPageObjectHelper& page)
{
    QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
    double longSide = std::max(std::fabs(box.urx - box.llx), std::fabs(box.ury - box.lly));
    if (!std::isfinite(longSide) || longSide <= 0)
        longSide = 792; // a US Letter page, when the box is missing or broken
    return longSide * screenPixelsPerPoint;
}

struct ImageLimits {
    // Largest side each page-reachable image needs; an image on several pages gets the largest page's need.
    std::map<QPDFObjGen, double> maxSide;
    double largestPage = 0;
};

ImageLimits screenLimits(QPDF& pdf)
{
    ImageLimits limits;
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
        const double side = screenSide(page);
        limits.largestPage = std::max(limits.largestPage, side);
        page.forEachImage(true, [&](QPDFObjectHandle& image, QPDFObjectHandle&, const std::string&) {
            double& limit = limits.maxSide[image.getObjGen()];
            limit = std::max(limit, side);
        });
    }
    return limits;
}

// Images used as the transparency of another image keep their exact values.
std::set<QPDFObjGen> maskImages(const std::vector<QPDFObjectHandle>& objects)
{
    std::set<QPDFObjGen> masks;
    for (QPDFObjectHandle object : objects) {
        if (!object.isStream())
            continue;
        QPDFObjectHandle dict = object.getDict();
        for (const char* key : {"/SMask", "/Mask"}) {
            QPDFObjectHandle mask = dict.getKey(key);
            if (mask.isStream())
                masks.insert(mask.getObjGen());
        }
    }
    return masks;
}

// One image to re-encode: what is read from the document (one at a time: qpdf documents are not shared between
// threads), then the encoding (on any thread), then what is written back.
struct ImageJob {
    QPDFObjectHandle image;
    int width = 0;
    int height = 0;
    int bands = 0;
    std::optional<double> maxSide;
    std::vector<unsigned char> jpeg;          // a JPEG stored as it is, decoded shrinking as it reads
    std::unique_ptr<SampleCollector> samples; // else the samples qpdf decoded
    std::size_t stored = 0;                   // bytes stored now
    std::vector<unsigned char> encoded;       // the new JPEG, when smaller than what is stored
    int newWidth = 0;
    int newHeight = 0;
};

// Whether the stream holds one JPEG and nothing else: its only filter DCTDecode, no parameters that change how
// it decodes, no decode array.
bool plainJpeg(QPDFObjectHandle dict)
{
    QPDFObjectHandle filter = dict.getKey("/Filter");
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    return filter.isNameAndEquals("/DCTDecode") && dict.getKey("/DecodeParms").isNull() &&
           dict.getKey("/Decode").isNull();
}

// What an image needs to be re-encoded as JPEG (scaled to `maxSide` when given), read from the document; nothing
// when it is not an 8-bit RGB or grey picture, or its data cannot be read.
std::optional<ImageJob> prepare(QPDFObjectHandle image, std::optional<double> maxSide)
{
    QPDFObjectHandle dict = image.getDict();
    if (dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue())
        return std::nullopt;
    if (dict.getKey("/Mask").isArray()) // colour-key masking needs exact sample values
        return std::nullopt;
    ImageJob job;
    job.image = image;
    job.maxSide = maxSide;
    int bits = 0;
    if (!dict.getKey("/BitsPerComponent").getValueAsInt(bits) || bits != 8)
        return std::nullopt;
    if (!dict.getKey("/Width").getValueAsInt(job.width) || !dict.getKey("/Height").getValueAsInt(job.height) ||
        job.width <= 0 || job.height <= 0)
        return std::nullopt;
    job.bands = jpegBands(dict.getKey("/ColorSpace"));
    if (job.bands == 0)
        return std::nullopt;
    const std::uint64_t expected = std::uint64_t(job.width) * std::uint64_t(job.height) * std::uint64_t(job.bands);
    if (expected > maxImageBytes)
        return std::nullopt;
    try {
        // The stored bytes, gathered in one piece (qpdf's own buffer grows and copies them several times).
        RawCollector raw(dict.getKey("/Length"));
        bool filtered = false;
        if (!image.pipeStreamData(&raw, &filtered, 0, qpdf_dl_none, true, false))
            return std::nullopt;
        job.stored = raw.bytes.size();
        if (plainJpeg(dict)) {
            job.jpeg = std::move(raw.bytes);
            return job;
        }
        job.samples = std::make_unique<SampleCollector>(static_cast<std::size_t>(expected));
        if (!image.pipeStreamData(job.samples.get(), nullptr, 0, qpdf_dl_all, true, false) || !job.samples->complete())
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt; // a filter qpdf cannot decode (JPEG 2000, JBIG2) or damaged data
    }
    return job;
}

// Encodes the job's picture as JPEG; keeps the result only when it is smaller than what is stored. A picture that
// cannot be decoded or encoded stays as it is.
void encode(ImageJob& job)
{
    try {
        std::optional<jpeg::Encoded> encoded =
            job.jpeg.empty()
                ? jpeg::encodeSamples(job.samples->data(), job.width, job.height, job.bands, job.maxSide, jpegQuality)
                : jpeg::reencode(job.jpeg.data(), job.jpeg.size(), job.width, job.height, job.bands, job.maxSide,
                                 jpegQuality);
        if (encoded && encoded->bytes.size() < job.stored) {
            job.encoded = std::move(encoded->bytes);
            job.newWidth = encoded->width;
            job.newHeight = encoded->height;
        }
    } catch (const std::bad_alloc&) {
        job.encoded.clear(); // no memory for its way: the picture stays as it is
    }
    job.samples.reset();
    job.jpeg = {};
}

// Encodes jobs on worker threads as they are handed over, while the document is still being read (qpdf's part,
// on the calling thread), at most one thread per core; wait() has the calling thread help with what is left.
class Encoders {
public:
    Encoders() = default;
    Encoders(const Encoders&) = delete;
    Encoders& operator=(const Encoders&) = delete;
    ~Encoders()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_all();
        m_workers.clear(); // joins them
    }

    void add(ImageJob& job)
    {
        bool another = false;
        {
            const std::lock_guard lock(m_mutex);
            m_waiting.push_back(&job);
            ++m_unfinished;
            another = m_idle < m_waiting.size() && m_workers.size() < m_cores;
        }
        m_ready.notify_one();
        if (another) {
            try {
                m_workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // Fewer threads do the same work; the calling thread takes what is left in wait().
            }
        }
    }

    // Until every job handed over is encoded.
    void wait()
    {
        std::unique_lock lock(m_mutex);
        while (!m_waiting.empty()) {
            ImageJob* job = m_waiting.front();
            m_waiting.pop_front();
            lock.unlock();
            encode(*job);
            lock.lock();
            --m_unfinished;
        }
        m_done.wait(lock, [&] { return m_unfinished == 0; });
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_ready.wait(lock, [&] { return m_closing || !m_waiting.empty(); });
            --m_idle;
            if (m_waiting.empty())
                return;
            ImageJob* job = m_waiting.front();
            m_waiting.pop_front();
            lock.unlock();
            encode(*job);
            lock.lock();
            if (--m_unfinished == 0)
                m_done.notify_all();
        }
    }

    const std::size_t m_cores = std::max(1u, std::thread::hardware_concurrency());
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_done;
    std::deque<ImageJob*> m_waiting;
    std::size_t m_unfinished = 0;
    std::size_t m_idle = 0;
    bool m_closing = false;
    std::vector<std::jthread> m_workers; // last: joined before the rest goes
};

void writeBack(ImageJob& job)
{
    if (job.encoded.empty())
        return;
    auto buffer = std::make_shared<Buffer>(job.encoded.size());
    std::copy(job.encoded.begin(), job.encoded.end(), buffer->getBuffer());
    job.image.replaceStreamData(buffer, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle dict = job.image.getDict();
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(job.newWidth));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(job.newHeight));
    job.encoded = {};
}

// What the images read at once may hold before they are encoded: decoded samples, or stored JPEGs with their
// decoded pictures.
constexpr std::uint64_t batchBytes = std::uint64_t(512) << 20;

std::uint64_t heldBytes(const ImageJob& job)
{
    return job.samples ? job.samples->size() : job.jpeg.size() + std::uint64_t(job.width) * job.height * job.bands;
}

} // namespace

fs::path shrinkPDF(const fs::path& source, CompressionLevel level, const fs::path& out)
{
    auto pdf = PDFFile::open(source, "Couldn't open this PDF", "This PDF is password protected");

    const bool forScreen = level != CompressionLevel::light;
    ImageLimits limits;
    if (forScreen)
        limits = screenLimits(*pdf);

    const std::vector<QPDFObjectHandle> objects = pdf->getAllObjects();
    const std::set<QPDFObjGen> masks = maskImages(objects);
    // The images are read in batches of bounded memory, encoded on every core, then written back.
    // Each image is encoded as soon as it is read.
    std::deque<ImageJob> batch; // keeps its jobs in place while the encoders work on them
    Encoders encoders;
    std::uint64_t held = 0;
    const auto flush = [&] {
        encoders.wait();
        for (ImageJob& job : batch)
            writeBack(job);
        batch.clear();
        held = 0;
    };
    for (QPDFObjectHandle object : objects) {
        if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image") ||
            masks.count(object.getObjGen()))
            continue;
        std::optional<double> maxSide;
        if (forScreen) {
            const auto found = limits.maxSide.find(object.getObjGen());
            maxSide = found != limits.maxSide.end() ? found->second : limits.largestPage;
            if (*maxSide <= 0)
                maxSide.reset();
        }
        std::optional<ImageJob> job = prepare(object, maxSide);
        if (!job)
            continue;
        held += heldBytes(*job);
        batch.push_back(std::move(*job));
        encoders.add(batch.back());
        if (held >= batchBytes)
            flush();
    }
    flush();

    return PDFFile::write(*pdf, out, [](QPDFWriter& writer) { writer.setObjectStreamMode(qpdf_o_generate); });
}

} // namespace morphlane::Compressor
