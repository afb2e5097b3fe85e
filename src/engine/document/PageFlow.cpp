#include "document/PageFlow.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>

namespace morphlane::PageFlow {

namespace {

// Lines that merely touch (one's bottom is the next one's top, give or take rounding) may be cut between.
constexpr double tolerance = 0.01;

/// Where a column may be cut: anywhere but strictly inside a line. Overlapping lines (side by side in table
/// cells) are merged into one extent that no cut goes through.
class Cuts {
public:
    explicit Cuts(std::vector<Span> lines)
    {
        std::sort(lines.begin(), lines.end(), [](const Span& a, const Span& b) { return a.top < b.top; });
        for (const Span& line : lines) {
            if (!(line.bottom > line.top))
                continue;
            if (!m_extents.empty() && line.top < m_extents.back().bottom - tolerance)
                m_extents.back().bottom = std::max(m_extents.back().bottom, line.bottom);
            else
                m_extents.push_back(line);
        }
    }

    /// The lowest cut at or above `limit` that lies below `after`, if any.
    std::optional<double> atOrBefore(double limit, double after) const
    {
        double cut = limit;
        if (const Span* extent = containing(limit))
            cut = extent->top;
        if (cut <= after + tolerance)
            return std::nullopt;
        return cut;
    }

    /// The first cut below `after` that takes something: the end of the extent that reaches below `after`, or
    /// of the next one.
    double firstAfter(double after, double end) const
    {
        const auto next = std::upper_bound(m_extents.begin(), m_extents.end(), after + tolerance,
                                           [](double y, const Span& extent) { return y < extent.bottom; });
        return next == m_extents.end() ? end : std::min(end, next->bottom);
    }

    /// The bottom of the last extent that ends at or above `y`, or 0: the top of the gap `y` lies in.
    double gapTop(double y) const
    {
        const auto next = std::upper_bound(m_extents.begin(), m_extents.end(), y + tolerance,
                                           [](double value, const Span& extent) { return value < extent.bottom; });
        return next == m_extents.begin() ? 0 : std::prev(next)->bottom;
    }

    /// Whether some line reaches below `y`.
    bool reachesBelow(double y) const { return !m_extents.empty() && m_extents.back().bottom > y + tolerance; }

    /// The top of the first extent that starts at or below `y`, if any.
    std::optional<double> nextTop(double y) const
    {
        const auto next = std::lower_bound(m_extents.begin(), m_extents.end(), y - tolerance,
                                           [](const Span& extent, double value) { return extent.top < value; });
        return next == m_extents.end() ? std::nullopt : std::optional<double>(next->top);
    }

private:
    const Span* containing(double y) const
    {
        // the last extent that starts above y
        auto next = std::upper_bound(m_extents.begin(), m_extents.end(), y,
                                     [](double value, const Span& extent) { return value < extent.top; });
        if (next == m_extents.begin())
            return nullptr;
        --next;
        return next->top < y - tolerance && next->bottom > y + tolerance ? &*next : nullptr;
    }

    std::vector<Span> m_extents; // in order, not overlapping
};

} // namespace

std::vector<Page> paginate(const Body& body, const Notes& notes, double pageHeight, double separator, int maxPages)
{
    return paginate(
        body, notes, [pageHeight](int) { return pageHeight; }, separator, maxPages);
}

std::vector<Page> paginate(const Body& body, const Notes& notes, const std::function<double(int)>& pageHeight,
                           double separator, int maxPages)
{
    std::vector<Page> pages;
    if (!(pageHeight(0) > 0) || maxPages <= 0)
        return pages;
    const Cuts bodyCuts(body.lines);
    const Cuts noteCuts(notes.lines);
    std::vector<double> breaks = body.breaks;
    std::sort(breaks.begin(), breaks.end());
    std::vector<Mark> marks = body.marks;
    std::stable_sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.y < b.y; });
    std::vector<bool> noted(notes.notes.size(), false);

    // The notes a slice of the body brings: each note once, at its first mark.
    const auto notesIn = [&](double top, double bottom) {
        std::vector<int> found;
        const auto first = std::lower_bound(marks.begin(), marks.end(), top - tolerance,
                                            [](const Mark& mark, double y) { return mark.y < y; });
        for (auto mark = first; mark != marks.end() && mark->y < bottom - tolerance; ++mark)
            if (mark->note >= 0 && static_cast<std::size_t>(mark->note) < notes.notes.size() && !noted[mark->note] &&
                std::find(found.begin(), found.end(), mark->note) == found.end())
                found.push_back(mark->note);
        return found;
    };
    const auto heightOf = [&](const std::vector<int>& found) {
        double height = 0;
        for (int note : found)
            height += notes.notes[note].height();
        return height;
    };

    std::deque<Span> waiting; // note slices not yet placed, in order
    double start = 0;
    const double end = std::max(0.0, body.height);
    while ((start < end - tolerance || !waiting.empty()) && static_cast<int>(pages.size()) < maxPages) {
        if (!pages.empty() && waiting.empty() && !bodyCuts.reachesBelow(start)) {
            // Only empty space is left (the last paragraph's spacing, a table's border): the last page ends there.
            pages.back().body.bottom = end;
            break;
        }
        // A page that begins inside a table repeats its header rows above the text.
        Page page;
        const double full = std::max(1.0, pageHeight(static_cast<int>(pages.size())));
        double height = full;
        const std::optional<double> firstLine = bodyCuts.nextTop(start);
        for (const Repeat& repeat : body.repeats)
            if (repeat.table.top < start - tolerance && firstLine && *firstLine < repeat.table.bottom - tolerance &&
                start >= repeat.header.bottom - tolerance && repeat.header.height() < full / 2) {
                page.header = repeat.header;
                height -= repeat.header.height();
                break;
            }
        double bottom = std::min(end, start + height);
        const auto nextBreak = std::upper_bound(breaks.begin(), breaks.end(), start + tolerance);
        if (nextBreak != breaks.end())
            bottom = std::min(bottom, *nextBreak);
        double waitingHeight = 0;
        for (const Span& slice : waiting)
            waitingHeight += slice.height();

        // The lowest cut whose text and notes fit: moving up a line at a time, as each line taken off may take
        // its notes with it.
        std::optional<double> cut;
        if (start < end - tolerance) {
            double limit = bottom;
            while (auto candidate =
                       limit >= end - tolerance ? std::optional<double>(end) : bodyCuts.atOrBefore(limit, start)) {
                double need = waitingHeight + heightOf(notesIn(start, *candidate));
                if (need > 0)
                    need += separator;
                if (*candidate - start + need <= height + tolerance) {
                    cut = candidate;
                    // Header rows go to the next page with the table's first rows rather than stand alone.
                    for (const Repeat& repeat : body.repeats) {
                        const std::optional<double> firstRow = bodyCuts.nextTop(repeat.header.bottom);
                        if (repeat.table.top > start + tolerance && *cut > repeat.table.top + tolerance &&
                            *cut < repeat.table.bottom - tolerance && (!firstRow || *firstRow >= *cut - tolerance))
                            cut = repeat.table.top;
                    }
                    break;
                }
                // Within a gap between lines only the height changes: straight to the height that fits, or
                // the gap's top; from there, past the line above.
                const double gap = bodyCuts.gapTop(*candidate);
                limit =
                    *candidate > gap + tolerance ? std::max(gap, start + height - need) : *candidate - 2 * tolerance;
            }
            if (!cut) // the first line alone, with as much of its notes as fits
                cut = std::min(bodyCuts.firstAfter(start, end), start + height);
            if (*cut <= start + tolerance) // a line taller than the page
                cut = std::min(end, start + height);
        } else {
            cut = start;
        }

        page.body = {start, *cut};
        for (int note : notesIn(start, *cut)) {
            noted[note] = true;
            waiting.push_back(notes.notes[note]);
        }
        double room = height - page.body.height() - separator;
        while (!waiting.empty()) {
            Span& slice = waiting.front();
            if (slice.height() <= room + tolerance) {
                page.notes.push_back(slice);
                room -= slice.height();
                waiting.pop_front();
                continue;
            }
            auto at = noteCuts.atOrBefore(slice.top + room, slice.top);
            if (!at && page.body.height() <= tolerance && page.notes.empty() && room > tolerance)
                at = slice.top + room; // a line of a note taller than the page
            if (at && *at > slice.top + tolerance) {
                page.notes.push_back({slice.top, *at});
                slice.top = *at;
            }
            break;
        }
        pages.push_back(std::move(page));
        start = *cut;
    }
    return pages;
}

} // namespace morphlane::PageFlow
