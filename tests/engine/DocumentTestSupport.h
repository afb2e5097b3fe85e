#pragma once
// Helpers for the document tests: documents made by pandoc, read back by pandoc, PDFs checked by poppler's
// and qpdf's command-line tools.

#include <QByteArray>

#include <filesystem>
#include <string>
#include <vector>

class QFont;
class QTextDocument;

namespace morphlane {
class StyledText;
}

namespace morphlane::test {

/// Runs pandoc on `input` and writes `output` (formats from the extensions unless given). Fails the test
/// when pandoc fails.
void pandocConvert(const std::filesystem::path& input, const std::filesystem::path& output,
                   const std::string& extraArguments = {});

/// What pandoc reads from `document` (format from the extension, or `from`), as Markdown.
std::string pandocMarkdown(const std::filesystem::path& document, const std::string& from = {});

/// The text pdftotext finds in `pdf`.
std::string pdfText(const std::filesystem::path& pdf, const std::string& extraArguments = {});

/// The text pdftotext finds on each page of `pdf`, in order.
std::vector<std::string> pdfPageTexts(const std::filesystem::path& pdf);

/// Page count from `qpdf --show-npages`; -1 when qpdf fails.
int pdfPageCount(const std::filesystem::path& pdf);

/// Whether `qpdf --check` finds the PDF sound.
bool pdfIsSound(const std::filesystem::path& pdf);

/// The resolved font of the character at `position` in `document`.
QFont fontAt(const QTextDocument& document, int position);

const QTextDocument& qtDocument(const StyledText& text);

/// Writes an ODT package of `text` (office:text content) with `automaticStyles` in its content and `styles`, when
/// given, as the styles part's content.
void writeOdt(const std::filesystem::path& file, const QByteArray& automaticStyles, const QByteArray& text,
              const QByteArray& styles = {});

} // namespace morphlane::test
