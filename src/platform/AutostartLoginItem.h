#pragma once

#include "platform/LoginItem.h"

#include <filesystem>

namespace morphlane {

/// The login item as an XDG autostart entry, `<config>/autostart/morphlane.desktop`, which desktop sessions
/// start at login. An entry the user switched off there (Hidden=true, X-GNOME-Autostart-enabled=false)
/// counts as not registered.
class AutostartLoginItem final : public LoginItem {
public:
    /// The entry in `autostartFolder`, starting `executable`.
    AutostartLoginItem(std::filesystem::path autostartFolder, std::filesystem::path executable);
    /// The entry in `$XDG_CONFIG_HOME/autostart` (~/.config/autostart), starting the running program.
    AutostartLoginItem();

    void registerItem() override;
    void unregisterItem() override;
    Status status() const override;

    /// The entry's file.
    std::filesystem::path entryFile() const { return m_folder / "morphlane.desktop"; }

    /// `path` as one argument of a desktop entry's Exec key (quoted and escaped as the entry format asks).
    static std::string execArgument(const std::string& path);

private:
    std::filesystem::path m_folder;
    std::filesystem::path m_executable;
};

} // namespace morphlane
