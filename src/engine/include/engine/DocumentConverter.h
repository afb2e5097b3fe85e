#pragma once

#include "engine/OutputFormat.h"

#include <filesystem>
#include <memory>
#include <string>

namespace morphlane {

/// A styled text document: paragraphs and headings, character formats (bold, italic, underline,
/// strike-through, size, colour, font), lists and tables. It belongs to the thread that made it: use and
/// destroy it there.
class StyledText final {
public:
    StyledText();
    ~StyledText();
    StyledText(StyledText&&) noexcept;
    StyledText& operator=(StyledText&&) noexcept;
    StyledText(const StyledText&) = delete;
    StyledText& operator=(const StyledText&) = delete;

    /// The characters without formatting, paragraphs separated by "\n", UTF-8.
    std::string plainText() const;

    /// The text system's document behind it (defined in StyledTextData.h, for the engine's own units).
    struct Data;
    Data& data() { return *m_data; }
    const Data& data() const { return *m_data; }

private:
    std::unique_ptr<Data> m_data;
};

/// Converts text documents (Word, OpenDocument, rich text, HTML, plain text, Markdown) into PDF, DOCX, RTF,
/// ODT, HTML or plain text. Every operation needs the Qt GUI application object to exist and runs on the
/// calling thread, any thread; conversions on several threads at once share nothing but fonts.
namespace DocumentConverter {

/// Reads `source` and writes it as `target` in the new file `out`, or the next free name (see writeNewFile);
/// returns the name taken. PDF is laid out into pages; DOCX, RTF, ODT, HTML and TXT (UTF-8) are written whole.
/// Throws ConvertError "Couldn't read this document", "Failed to create PDF", "Can't convert a document
/// to <label>", or writeNewFile's sentence for a write the system refused; nothing is left at any name then.
/// Any thread; a long document is laid out on the caller's thread, never on the GUI thread.
std::filesystem::path convert(const std::filesystem::path& source, OutputFormat target,
                              const std::filesystem::path& out);

/// The document at `source`. "md" and "markdown" files are read as UTF-8 Markdown (a read failure is the
/// system's error); any other file is recognised by its content: DOCX, ODT, RTF, HTML, Word 97–2003, plain
/// text (UTF-8, else Latin-1). Anything else throws ConvertError "Couldn't read this document".
StyledText load(const std::filesystem::path& source);

/// Styles Markdown text, inline syntax only, whitespace and line breaks kept: the system font at 13,
/// emphasis italic, strong emphasis bold, code in the monospaced font at 12, and lines starting with one to
/// six "#" and a blank become bold headings at 26, 21, 17, 15, 14 or 13 without their marks.
StyledText markdown(const std::string& text);

/// Writes `text` as a PDF of US Letter pages (612 × 792 points), the text laid out in 504 × 684 point areas
/// with 54-point margins; at most 5001 pages (the rest is left out), one blank page for empty text. Writes
/// the new file `out` or the next free name (see writeNewFile) and returns it. Throws ConvertError "Failed to
/// create PDF" or writeNewFile's sentence; nothing is left at any name then.
std::filesystem::path renderPDF(const StyledText& text, const std::filesystem::path& out);

} // namespace DocumentConverter
} // namespace morphlane
