#include "engine/PDFConverter.h"

#include "core/MemoryBudget.h"
#include "core/OutputFile.h"
#include "core/PathNames.h"
#include "engine/ConvertError.h"
#include "engine/ImageConverter.h"
#include "engine/NewFile.h"
#include "pdf/PDFFile.h"
#include "pdf/PageDrawer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace morphlane::PDFConverter {
namespace {

// Larger pages are refused before anything is drawn: 2^26 pixels is twice an A0 poster at two pixels a point
// (about 200 MB of RGB, which the renderer holds twice while it hands the page over). A small file can declare
// a page of any size; drawing and encoding a page of 2^28 pixels took a minute and gigabytes.
constexpr double maxPagePixels = double(1 << 26);

// Bytes a worker holds while it renders and writes a page of `pixels`: the renderer's bitmap and the copy the
// page image is handed over in, 3 bytes a pixel each, and the encoder's rows.
std::uint64_t pageBytes(double pixels)
{
    return static_cast<std::uint64_t>(pixels) * 3 * 2;
}

/// The pixel size of `page` at `scale`, its rotation applied; nothing when the page has no area to show (a box
/// of less than a pixel either way). Throws "Out of memory rendering page" for a page over maxPagePixels.
std::optional<std::pair<int, int>> pixelSize(const poppler::page& page, double scale)
{
    const poppler::rectf box = page.page_rect(poppler::crop_box);
    double width = box.width() * scale;
    double height = box.height() * scale;
    const auto orientation = page.orientation();
    if (orientation == poppler::page::landscape || orientation == poppler::page::seascape)
        std::swap(width, height);
    if (!(width >= 1) || !(height >= 1)) // NaN too
        return std::nullopt;
    if (!std::isfinite(width) || !std::isfinite(height) || width > INT_MAX || height > INT_MAX ||
        std::trunc(width) * std::trunc(height) > maxPagePixels)
        throw ConvertError("Out of memory rendering page");
    return std::pair{static_cast<int>(width), static_cast<int>(height)};
}

using PopplerDocument = std::unique_ptr<poppler::document>;
using PopplerPage = std::unique_ptr<poppler::page>;

// Poppler reports recoverable damage on stderr; the engine answers with its own sentences instead.
void silencePoppler()
{
    static std::once_flag once;
    std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

PopplerDocument openPages(const fs::path& source)
{
    silencePoppler();
    PopplerDocument document(poppler::document::load_from_file(source.string()));
    if (!document)
        throw ConvertError("Couldn't open this PDF");
    if (document->is_locked())
        throw ConvertError("This PDF is password protected");
    return document;
}

std::string documentText(const poppler::document& document)
{
    std::string text;
    for (int i = 0; i < document.pages(); ++i) {
        PopplerPage page(document.create_page(i));
        if (!page)
            continue;
        if (i > 0)
            text += '\n';
        const poppler::byte_array utf8 =
            page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
        // Poppler ends every page with blank lines and a form feed; pages are joined by one line break.
        auto end = utf8.end();
        while (end != utf8.begin() && (end[-1] == '\f' || end[-1] == '\n'))
            --end;
        text.append(utf8.begin(), end);
    }
    return text;
}

/// What the workers of one conversion share: the pages handed out in order, what became of each, and the
/// progress still to report. The first page that fails stops the run at that page: later pages are not started,
/// or not written when already rendered, while the earlier ones under way finish, so the error thrown is the one
/// a page-by-page run would meet.
class PageRun final {
public:
    PageRun(std::size_t pageCount, std::uint64_t memoryBudget)
        : m_results(pageCount)
        , m_budget(memoryBudget)
    {
    }

    /// The next page to do; none when every page was handed out or the run stops before it.
    std::optional<std::size_t> next()
    {
        const std::lock_guard lock(m_mutex);
        if (m_next >= m_results.size() || m_next >= m_stopAt)
            return std::nullopt;
        return m_next++;
    }

    /// Whether page `index` is no longer wanted.
    bool stopped(std::size_t index) const
    {
        const std::lock_guard lock(m_mutex);
        return index >= m_stopAt;
    }

    /// Page `index` is done: written as `file`, or passed over (none) when the document gave no page.
    void finished(std::size_t index, std::optional<fs::path> file)
    {
        const std::lock_guard lock(m_mutex);
        ++m_done;
        if (file)
            m_reports.push_back(m_done);
        m_results[index] = std::move(file);
        m_changed.notify_all();
    }

    /// Page `index` was left out: drawing it took too long.
    void tooSlow(std::size_t index)
    {
        const std::lock_guard lock(m_mutex);
        ++m_done;
        m_slow = true;
        m_results[index] = std::nullopt;
        m_changed.notify_all();
    }

    /// Whether a page was left out for taking too long to draw.
    bool anyTooSlow() const
    {
        const std::lock_guard lock(m_mutex);
        return m_slow;
    }

    void failed(std::size_t index, std::exception_ptr error)
    {
        const std::lock_guard lock(m_mutex);
        if (index < m_stopAt) {
            m_stopAt = index;
            m_error = std::move(error);
        }
        m_changed.notify_all();
    }

    /// Stops every page not yet written, for a failure outside the pages.
    void abort()
    {
        const std::lock_guard lock(m_mutex);
        m_stopAt = 0;
    }

    /// Waits until `bytes` more fit in the memory the pages may hold together (one page at a time when they do
    /// not), or until the run stops before page `index` (then false).
    bool reserve(std::uint64_t bytes, std::size_t index)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return index >= m_stopAt || m_held == 0 || m_held + bytes <= m_budget; });
        if (index >= m_stopAt)
            return false;
        m_held += bytes;
        return true;
    }

    void release(std::uint64_t bytes)
    {
        const std::lock_guard lock(m_mutex);
        m_held -= bytes;
        m_changed.notify_all();
    }

    void workerStarted()
    {
        const std::lock_guard lock(m_mutex);
        ++m_running;
    }

    void workerEnded()
    {
        const std::lock_guard lock(m_mutex);
        --m_running;
        m_changed.notify_all();
    }

    /// Reports pages done over the page count once per page written, on the calling thread and without holding
    /// up the workers, until every worker has ended. Nothing more is reported once a page failed.
    void reportUntilEnded(const Progress& progress)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_reports.empty() || m_running == 0; });
            if (m_reports.empty())
                return;
            std::vector<std::size_t> reports;
            reports.swap(m_reports);
            if (m_error || !progress)
                continue;
            lock.unlock();
            for (std::size_t done : reports)
                progress(double(done) / double(m_results.size()));
            lock.lock();
        }
    }

    /// The files written, in page order; throws the error that stopped the run. Call once every worker ended.
    std::vector<fs::path> result()
    {
        const std::lock_guard lock(m_mutex);
        if (m_error)
            std::rethrow_exception(m_error);
        std::vector<fs::path> files;
        for (auto& file : m_results)
            if (file)
                files.push_back(std::move(*file));
        return files;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<fs::path>> m_results;
    std::size_t m_next = 0;
    std::size_t m_stopAt = SIZE_MAX;
    std::size_t m_done = 0;
    std::size_t m_running = 0;
    std::vector<std::size_t> m_reports;
    std::exception_ptr m_error;
    std::uint64_t m_budget;
    std::uint64_t m_held = 0; // bytes the pages under way hold
    bool m_slow = false;
};

/// The page images of one conversion.
struct PageJob {
    const fs::path& source;
    OutputFormat target;
    double quality;
    const fs::path& folder; // where the pages go
    const std::string& base;
    std::size_t pageCount;
    std::uint64_t memoryBudget; // what the pages under way may hold together
    std::chrono::milliseconds pageTimeLimit;
};

/// One worker: takes pages until none is left, each rendered with its own document (poppler documents are not
/// shared between threads) and written at once, so it holds one page bitmap at a time. `document` is opened
/// here when not given.
void renderPagesOf(const PageJob& job, PageRun& run, PopplerDocument document)
{
    std::unique_ptr<PageDrawer> drawer;
    while (const std::optional<std::size_t> index = run.next()) {
        try {
            if (!document)
                document = openPages(job.source);
            const PopplerPage page(document->create_page(static_cast<int>(*index)));
            // A page the document does not give, or one whose box has no area to show, is passed over.
            const std::optional<std::pair<int, int>> size = page ? pixelSize(*page, 2) : std::nullopt;
            if (!size) {
                run.finished(*index, std::nullopt);
                continue;
            }
            const std::uint64_t bytes = pageBytes(double(size->first) * double(size->second));
            if (bytes > job.memoryBudget)
                throw ConvertError("Out of memory rendering page");
            if (!run.reserve(bytes, *index))
                break;
            std::optional<fs::path> written;
            try {
                if (!drawer)
                    drawer = std::make_unique<PageDrawer>(job.source);
                const std::optional<PageBitmap> bitmap =
                    drawer->draw(static_cast<int>(*index), 2, size->first, size->second, job.pageTimeLimit);
                if (!bitmap) {
                    // Drawing took too long: the page is left out and the others are written.
                    run.release(bytes);
                    run.tooSlow(*index);
                    continue;
                }
                if (!run.stopped(*index)) {
                    const std::string name =
                        job.pageCount == 1 ? job.base : job.base + " - page " + std::to_string(*index + 1);
                    written = ImageConverter::encodePixels(bitmap->pixels.get(), bitmap->width, bitmap->height, 3,
                                                           bitmap->stride, job.target, job.quality,
                                                           wantedName(job.folder, name, fileExtension(job.target)));
                }
            } catch (...) {
                run.release(bytes);
                throw;
            }
            run.release(bytes);
            if (!written)
                break;
            run.finished(*index, std::move(written));
        } catch (...) {
            run.failed(*index, std::current_exception());
        }
    }
    run.workerEnded();
}

/// Renders and writes every page of the job on as many threads as there are cores (no more than pages), the
/// first of them using `document`; progress is reported on the calling thread. Returns the files written in
/// page order, or throws the first page's error (in page order) once every worker has stopped. `tooSlow` tells
/// whether a page was left out for taking too long to draw.
std::vector<fs::path> renderPages(const PageJob& job, PopplerDocument document, const Progress& progress, bool& tooSlow)
{
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t workerCount = std::min(cores, job.pageCount);
    PageRun run(job.pageCount, job.memoryBudget);
    std::vector<std::jthread> workers;
    workers.reserve(workerCount);
    try {
        for (std::size_t i = 0; i < workerCount; ++i) {
            run.workerStarted();
            try {
                workers.emplace_back(renderPagesOf, std::cref(job), std::ref(run),
                                     i == 0 ? std::move(document) : PopplerDocument());
            } catch (...) {
                run.workerEnded();
                throw;
            }
        }
        run.reportUntilEnded(progress);
    } catch (...) {
        // A thread that could not start, or a progress callback that threw: the workers stop before joining.
        run.abort();
        throw;
    }
    workers.clear();
    tooSlow = run.anyTooSlow();
    return run.result();
}

} // namespace

PageBitmap render(const poppler::page& page, double scale)
{
    const std::optional<std::pair<int, int>> size = pixelSize(page, scale);
    if (!size)
        throw ConvertError("Out of memory rendering page");

    PageBitmap bitmap;
    bitmap.width = size->first;
    bitmap.height = size->second;

    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_rgb24);
    renderer.set_paper_color(0xffffffff);
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing |
                              poppler::page_renderer::text_hinting);
    auto image = std::make_shared<poppler::image>(
        renderer.render_page(&page, 72 * scale, 72 * scale, 0, 0, bitmap.width, bitmap.height));
    if (!image->is_valid() || image->width() != bitmap.width || image->height() != bitmap.height ||
        image->format() != poppler::image::format_rgb24)
        throw ConvertError("Failed to render page");
    bitmap.stride = static_cast<std::size_t>(image->bytes_per_row());
    // The pixels stay in poppler's image, which the bitmap owns: no second copy of the page.
    bitmap.pixels =
        std::shared_ptr<const std::uint8_t>(image, reinterpret_cast<const std::uint8_t*>(image->const_data()));
    return bitmap;
}

std::vector<fs::path> convert(const fs::path& source, OutputFormat target, double quality, const fs::path& dir,
                              const std::string& base, const Progress& progress)
{
    return convertWithPageTimeLimit(source, target, quality, dir, base, progress, pageTimeLimit);
}

std::vector<fs::path> convertWithPageTimeLimit(const fs::path& source, OutputFormat target, double quality,
                                               const fs::path& dir, const std::string& base, const Progress& progress,
                                               std::chrono::milliseconds limit)
{
    std::size_t pageCount = 0;
    {
        auto structure = PDFFile::open(source, "Couldn't open this PDF", "This PDF is password protected");
        pageCount = QPDFPageDocumentHelper(*structure).getAllPages().size();
    }
    PopplerDocument document = openPages(source);

    if (target == OutputFormat::txt) {
        const std::string text = documentText(*document);
        return {writeNewFile(dir, base, "txt", [&](const fs::path& temporary) {
            OutputFile file(temporary);
            file.write(text.data(), text.size());
            file.close();
        })};
    }

    if (pageCount == 0)
        throw ConvertError("This PDF has no pages");
    std::vector<fs::path> written;
    bool tooSlow = false;
    static const char* const slowPage = "A page of this PDF takes too long to draw";
    // Writes the pages into `folder`; the pages of a single-page PDF go straight into the output folder.
    const auto writePages = [&](const fs::path& folder) {
        const PageJob job{source, target, quality, folder, base, pageCount, memoryBudget(), limit};
        written = renderPages(job, std::move(document), progress, tooSlow);
        // Every page passed over: no result is no success (a pages folder is then removed unfinished).
        if (written.empty())
            throw ConvertError(tooSlow ? slowPage : "Couldn't read the pages of this PDF");
    };
    if (pageCount < 2) {
        writePages(dir);
        return written;
    }
    // The pages folder is filled under a hidden name and appears whole; it is the only folder ever created, and
    // only inside an output folder that exists.
    fs::path folder = writeNewFile(dir, base + " pages", "", writePages, NewFileStart::folder);
    // A page left out for its drawing time is told once the others are in their folder, which stays.
    if (tooSlow)
        throw ConvertError(slowPage);
    return {folder};
}

} // namespace morphlane::PDFConverter
