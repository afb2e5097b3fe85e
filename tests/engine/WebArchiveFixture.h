#pragma once
// Web archives for the tests: a writer of binary property lists and the archive around a page.

#include "document/BinaryPlist.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace morphlane::test {

/// `value` as a binary property list: every value its own object, 4-byte offsets, 2-byte references.
QByteArray binaryPlist(const BinaryPlist::Value& value);

/// A web archive whose main resource is `page` (text/html) with the text encoding name `encoding` (none when
/// empty) and one picture among its subresources.
QByteArray webArchive(const QByteArray& page, const QString& encoding = QStringLiteral("UTF-8"));

BinaryPlist::Value plistString(const QString& text);
BinaryPlist::Value plistData(const QByteArray& bytes);
BinaryPlist::Value plistDict(std::vector<std::pair<QString, BinaryPlist::Value>> entries);

} // namespace morphlane::test
