#pragma once
// Cutting a column of text laid out in one piece into pages, with room kept at the foot of each page for the
// notes whose marks the page shows. Pure geometry: the PDF writer measures the lines and draws the slices.

#include <functional>
#include <optional>
#include <vector>

namespace morphlane::PageFlow {

/// A vertical extent [top, bottom), in points from the top of its column.
struct Span {
    double top = 0;
    double bottom = 0;
    double height() const { return bottom - top; }
};

/// A note's mark: the top of the line it stands on, and the note it refers to (an index into Column::notes).
struct Mark {
    double y = 0;
    int note = 0;
};

/// A table whose header rows are repeated at the top of every page it goes on to.
struct Repeat {
    Span table;
    Span header;
};

/// The body text as one column.
struct Body {
    double height = 0;
    std::vector<Span> lines;    // every line of every paragraph and table cell, in any order
    std::vector<double> breaks; // where the text asks for a new page
    std::vector<Mark> marks;
    std::vector<Repeat> repeats = {}; // tables whose header rows repeat on the pages they run onto
};

/// The notes as a column of their own: each note's extent (in order, one after the other) and its lines.
struct Notes {
    std::vector<Span> notes;
    std::vector<Span> lines;
};

/// What one page shows: a slice of the body, and slices of the notes column to draw below it, in order; when it
/// begins inside a table, that table's header rows (a slice of the body) above its text.
struct Page {
    Span body;
    std::vector<Span> notes;
    std::optional<Span> header;
};

/// The pages `body` fills at `pageHeight`, each with the notes whose marks it shows below its text and
/// `separator` points between the two. Cuts fall between lines; the body is cut short on a page where its notes
/// would not fit below, but every page takes at least its first line with as much of its notes as fits, and
/// the rest of a note goes on at the foot of the next pages. A line taller than a page is cut at the page's
/// height. A page that begins inside a table of `body.repeats` has that much less room (header rows taller than
/// half a page are not repeated). At most `maxPages` pages.
std::vector<Page> paginate(const Body& body, const Notes& notes, double pageHeight, double separator, int maxPages);

/// The same on pages whose heights differ: `pageHeight(i)` is the height of page `i` (from 0).
std::vector<Page> paginate(const Body& body, const Notes& notes, const std::function<double(int)>& pageHeight,
                           double separator, int maxPages);

} // namespace morphlane::PageFlow
