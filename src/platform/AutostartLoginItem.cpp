#include "AutostartLoginItem.h"

#include "platform/PathText.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace morphlane {

std::unique_ptr<LoginItem> LoginItem::create()
{
    return std::make_unique<AutostartLoginItem>();
}

AutostartLoginItem::AutostartLoginItem(fs::path autostartFolder, fs::path executable)
    : m_folder(std::move(autostartFolder))
    , m_executable(std::move(executable))
{
}

AutostartLoginItem::AutostartLoginItem()
    : AutostartLoginItem(
          textPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) / "autostart", [] {
              std::error_code error;
              const fs::path self = fs::read_symlink("/proc/self/exe", error);
              return error ? fs::path("morphlane") : self;
          }())
{
}

std::string AutostartLoginItem::execArgument(const std::string& path)
{
    // Inside double quotes, ", `, $ and \ take a backslash; then the value's own escaping doubles every
    // backslash, and a per cent sign is written twice so it is no field code.
    std::string quoted = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

void AutostartLoginItem::registerItem()
{
    std::error_code error;
    fs::create_directories(m_folder, error);
    if (error)
        throw std::runtime_error("Couldn't create " + m_folder.string() + ": " + error.message());
    const std::string path = m_executable.string();
    for (const char c : path)
        if (c == '\n' || c == '\r')
            throw std::runtime_error("The program's path cannot be written into a desktop entry");

    const std::string entry = "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Morphlane\n"
                              "Comment=Convert files from the file manager\n"
                              "Exec=" +
                              execArgument(path) +
                              "\n"
                              "Icon=morphlane\n"
                              "Terminal=false\n"
                              "X-GNOME-Autostart-enabled=true\n";
    QSaveFile file(pathText(entryFile()));
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.data(), qint64(entry.size())) != qint64(entry.size()) ||
        !file.commit())
        throw std::runtime_error("Couldn't write " + entryFile().string() + ": " + file.errorString().toStdString());
}

void AutostartLoginItem::unregisterItem()
{
    std::error_code error;
    fs::remove(entryFile(), error);
    if (error)
        throw std::runtime_error("Couldn't remove " + entryFile().string() + ": " + error.message());
}

LoginItem::Status AutostartLoginItem::status() const
{
    QFile file(pathText(entryFile()));
    if (!file.open(QIODevice::ReadOnly))
        return Status::notRegistered;
    bool inEntry = false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        line.replace(' ', "");
        if (inEntry && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false"))
            return Status::notRegistered;
    }
    return Status::enabled;
}

} // namespace morphlane
