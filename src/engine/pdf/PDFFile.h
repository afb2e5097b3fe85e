#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class InputSource;
class QPDF;
class QPDFWriter;

namespace morphlane::PDFFile {

/// Opens a PDF with qpdf, repairing what qpdf can repair and keeping its warnings off the terminal. A file
/// that needs a password to open throws ConvertError(`lockedSentence`); any other file qpdf cannot read (or
/// whose page tree it cannot walk) throws ConvertError(`unreadableSentence`). A PDF protected by an owner
/// password only opens. The page list is read once here, so later page access does not fail on it.
std::unique_ptr<QPDF> open(const std::filesystem::path& file, const std::string& unreadableSentence,
                           const std::string& lockedSentence);

/// As above, reading the PDF from `input`, which must stay readable as long as the document is used.
std::unique_ptr<QPDF> open(std::shared_ptr<InputSource> input, const std::string& unreadableSentence,
                           const std::string& lockedSentence);

/// Writes `pdf` as the new file `out`, or the next free name (see writeNewFile), and returns the name taken.
/// `configure` may set writer options. The written file is read back, with all its pages, before it takes the
/// name. `whole`, when given, is asked after the writer has finished whether everything was written (false
/// fails the write). A write the system refuses throws writeNewFile's sentence; any other failure throws
/// ConvertError "Failed to save PDF". Nothing is left at any name after a failure.
std::filesystem::path write(QPDF& pdf, const std::filesystem::path& out,
                            const std::function<void(QPDFWriter&)>& configure = {},
                            const std::function<bool()>& whole = {});

} // namespace morphlane::PDFFile
