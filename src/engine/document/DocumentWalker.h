#pragma once
// What the format writers need from a Qt text document: its paragraphs and tables in order, and the
// formatting of each run reduced to what the formats share.

#include <QByteArray>
#include <QChar>
#include <QColor>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QTextBlock;
class QTextCharFormat;
class QTextDocument;
class QTextImageFormat;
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
    int number = 1; // 1-based position in its list
};

/// The list a paragraph is an item of, if any.
std::optional<ListInfo> listInfo(const QTextBlock& block);

/// The heading level (1–6) of a paragraph, 0 for body text.
int headingLevel(const QTextBlock& block);

/// A picture of the document, ready to be stored: PNG or JPEG bytes and the size it is shown at.
struct Picture {
    QByteArray data;
    bool jpeg = false; // else PNG
    double width = 0;  // points
    double height = 0;
};

/// The picture an image format of `document` shows, nothing when the document holds no image by that name.
std::optional<Picture> picture(const QTextDocument& document, const QTextImageFormat& format);

/// Calls `run` with the cleaned text and the style of every run of `block`, in order, and `picture` (when
/// given) with every picture among them.
void forEachRun(const QTextBlock& block, const std::function<void(const QString&, const RunStyle&)>& run,
                const std::function<void(const Picture&)>& picture = {});

/// Turns the list membership of consecutive paragraphs into nested list and item elements, for formats that
/// nest lists (HTML, OpenDocument).
class ListNesting {
public:
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void openList(bool ordered, int level) = 0;
        virtual void closeList() = 0;
        virtual void openItem() = 0;
        virtual void closeItem() = 0;
    };

    explicit ListNesting(Sink& sink)
        : m_sink(sink)
    {
    }

    /// Call before each paragraph with its list (nothing for body text) and before each table with nothing;
    /// leaves the sink inside an open item of the right list and level, or outside every list.
    void enter(const std::optional<ListInfo>& list);

private:
    struct Open {
        const void* list;
        bool itemOpen;
    };
    Sink& m_sink;
    std::vector<Open> m_open;
};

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

/// The bullet character of a list item at `level` (0 = outermost): a disc, a circle, a square, and again.
QChar bulletFor(int level);

/// The text of a fragment with the characters the writers handle specially normalised: the object
/// replacement character is dropped, other control characters (except tab) become nothing, and
/// QChar::LineSeparator stays.
QString cleanText(const QString& text);

} // namespace morphlane::DocumentWalker
