#pragma once
// What the format writers need from a Qt text document: its paragraphs and tables in order, and the
// formatting of each run reduced to what the formats share.

#include <QColor>
#include <QString>

#include <optional>

class QTextBlock;
class QTextCharFormat;
class QTextFrame;
class QTextTable;
class QTextTableCell;

namespace morphlane::DocumentWalker {

struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<double> pointSize; // set only when the run has a size of its own
    std::optional<QColor> color;     // set only when the run has a colour of its own
    bool operator==(const RunStyle&) const = default;
};

RunStyle runStyle(const QTextCharFormat& format);

struct ListInfo {
    const void* list = nullptr; // identity of the list the paragraph belongs to
    int level = 0;              // 0 = outermost
    bool ordered = false;
    int number = 1;             // 1-based position in its list
};

/// The list a paragraph is an item of, if any.
std::optional<ListInfo> listInfo(const QTextBlock& block);

/// The heading level (1–6) of a paragraph, 0 for body text.
int headingLevel(const QTextBlock& block);

/// Receives the content of a frame in order.
class Visitor {
public:
    virtual ~Visitor() = default;
    virtual void paragraph(const QTextBlock& block) = 0;
    virtual void table(QTextTable* table) = 0;
};

/// Hands every paragraph and table of `frame` to `visitor`; other frames are entered.
void walk(QTextFrame* frame, Visitor& visitor);

/// The same for the content of one table cell.
void walk(const QTextTableCell& cell, Visitor& visitor);

/// The text of a fragment with the characters the writers handle specially normalised: the object
/// replacement character is dropped, other control characters (except tab) become nothing, and
/// QChar::LineSeparator stays.
QString cleanText(const QString& text);

} // namespace morphlane::DocumentWalker
