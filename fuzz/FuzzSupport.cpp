#include "FuzzSupport.h"

#include "document/ZipPackage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include <cstdlib>
#include <utility>
#include <vector>

namespace morphlane::fuzz {

QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

void ensureGuiApplication()
{
    if (QCoreApplication::instance())
        return;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "morphlane-fuzz";
    static char* argv[] = {name, nullptr};
    // Kept for the whole process, as a program's application object is.
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}

QByteArray packageFrom(const QByteArray& input)
{
    if (input.startsWith("PK"))
        return input;
    static const QByteArray header = QByteArrayLiteral("%% ");
    std::vector<std::pair<QString, QByteArray>> entries;
    std::vector<QString> names;
    qsizetype at = input.startsWith(header) ? 0 : input.indexOf("\n" + header);
    if (at > 0)
        ++at;
    while (at >= 0 && at < input.size()) {
        const qsizetype nameEnd = input.indexOf('\n', at);
        const QString name =
            QString::fromUtf8(input.mid(at + header.size(), nameEnd < 0 ? -1 : nameEnd - at - header.size()));
        const qsizetype next = nameEnd < 0 ? -1 : input.indexOf("\n" + header, nameEnd);
        const QByteArray content =
            nameEnd < 0 ? QByteArray() : input.mid(nameEnd + 1, next < 0 ? -1 : next - nameEnd - 1);
        entries.emplace_back(name, content);
        names.push_back(name);
        at = next < 0 ? -1 : next + 1;
    }
    return ZipPackage::write(entries, names);
}

} // namespace morphlane::fuzz
