#pragma once

#include <QFile>
#include <QString>

#include <filesystem>

namespace morphlane {

/// A file-system path as Qt text, decoded the way Qt decodes file names.
inline QString pathText(const std::filesystem::path& path)
{
    return QFile::decodeName(path.native().c_str());
}

/// Qt text of a file name as a file-system path.
inline std::filesystem::path textPath(const QString& text)
{
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

} // namespace morphlane
