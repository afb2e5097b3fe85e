#pragma once
// Recognising a document by its content, whatever its name says, and reading it with the matching reader.

#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>

class QTextDocument;

namespace morphlane::ContentSniffing {

/// True for data with a NUL byte or more than 1 % control characters other than whitespace and escape.
bool isBinary(const QByteArray& bytes);

/// True when the data starts, after a byte-order mark, an XML declaration and comments, with an HTML tag.
bool looksLikeHtml(const QByteArray& bytes);

/// Plain text: UTF-16 with a byte-order mark, UTF-8, else Latin-1. Nothing for binary data.
std::optional<QString> decodeText(const QByteArray& bytes);

/// Reads `bytes` into `document` as the format their content shows: ODT or DOCX packages, Word 97–2003, RTF,
/// web archives, HTML, else plain text (an .html/.htm/.xhtml name makes plain text HTML). Throws std::exception
/// when the data is none of them, when it would be plain text under a .docx/.doc/.odt/.rtf/.webarchive name, when
/// it passes the
/// document limits or when its reader fails. GUI thread.
void import(const QByteArray& bytes, const std::filesystem::path& source, QTextDocument& document);

} // namespace morphlane::ContentSniffing
