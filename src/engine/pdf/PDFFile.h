#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QPDF;
class QPDFWriter;

namespace morphlane::PDFFile {

/// Opens a PDF with qpdf, repairing what qpdf can repair and keeping its warnings off the terminal. A file
/// that needs a password to open throws ConvertError(`lockedSentence`); any other file qpdf cannot read (or
/// whose page tree it cannot walk) throws ConvertError(`unreadableSentence`). A PDF protected by an owner
/// password only opens. The page list is read once here, so later page access does not fail on it.
std::unique_ptr<QPDF> open(const std::filesystem::path& file, const std::string& unreadableSentence,
                           const std::string& lockedSentence);

/// Writes `pdf` as the new file `out` (never replacing anything; see writeNewFile). `configure` may set
/// writer options. Any failure throws ConvertError "Failed to save PDF" and leaves nothing at `out`.
void write(QPDF& pdf, const std::filesystem::path& out, const std::function<void(QPDFWriter&)>& configure = {});

} // namespace morphlane::PDFFile
