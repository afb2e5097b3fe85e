#pragma once
// Footnotes at the foot of the page that shows their marks, for the PDF writer: the notes taken out of the
// text into a column of their own, and a laid-out text measured for PageFlow.

#include "document/PageFlow.h"

#include <QHash>

#include <memory>
#include <vector>

class QTextBlock;
class QTextDocument;
class QTextLine;

namespace morphlane::FootnotePages {

/// The footnotes of a document, in a document of their own.
struct Footnotes {
    std::unique_ptr<QTextDocument> document;
    QHash<int, int> index; // note number → its place in the column, from 0
};

/// The room `line` of `block` takes in its document's layout, from the top of the document. A paragraph with a
/// fixed line height has its lines that far apart, each with its baseline four fifths of the way down; where the
/// height is less than the font's own, the line's glyph box reaches past that room into its neighbours'.
PageFlow::Span lineRoom(const QTextBlock& block, const QTextLine& line);

/// The room of every line of `block`, in order (measuring the block once).
std::vector<PageFlow::Span> lineRooms(const QTextBlock& block);

/// Where a page that a page break begins before `block` starts in its document's layout, for pages on which the
/// paragraph keeps its own space above only: that far above its first line. The text system gives it the larger
/// of that space and the one below the paragraph before, so the point lies between the two paragraphs.
double ownSpaceTop(const QTextBlock& block);

/// Takes the footnotes out of `parts` (the sections of one document, in order) and returns them; nothing is
/// taken (and the notes stay after the text) when there are none or when a note's mark is in none of the parts.
Footnotes take(const std::vector<QTextDocument*>& parts);

/// Whether `part` shows a mark of a note in `notes`.
bool hasMarks(const QTextDocument& part, const Footnotes& notes);

/// The lines, page breaks and note marks of `part`, laid out as one column (its page size without a height). With
/// `ownSpaceAfterBreaks`, a page break before a paragraph falls at its ownSpaceTop().
PageFlow::Body measureBody(QTextDocument& part, const Footnotes& notes, bool ownSpaceAfterBreaks);

/// Each note's extent and the lines of `column` (a copy of the footnotes' document laid out at a page's width).
PageFlow::Notes measureNotes(QTextDocument& column, const Footnotes& notes);

} // namespace morphlane::FootnotePages
