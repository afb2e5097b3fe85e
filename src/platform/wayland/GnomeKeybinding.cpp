#include "wayland/GnomeKeybinding.h"

#include "wayland/ShortcutNotation.h"

#include <gio/gio.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace morphlane::wayland {
namespace {

constexpr const char* listSchema = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* entrySchema = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* listKey = "custom-keybindings";
constexpr const char* entryFolder = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";

struct GObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using SettingsHandle = std::unique_ptr<GSettings, GObjectDeleter>;

struct StrvDeleter {
    void operator()(gchar** list) const { g_strfreev(list); }
};
using Strv = std::unique_ptr<gchar*, StrvDeleter>;

struct StringDeleter {
    void operator()(gchar* text) const { g_free(text); }
};
using GText = std::unique_ptr<gchar, StringDeleter>;

bool schemaInstalled(const char* id)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema)
        return false;
    g_settings_schema_unref(schema);
    return true;
}

std::vector<std::string> entryPaths(GSettings* list)
{
    std::vector<std::string> paths;
    Strv values(g_settings_get_strv(list, listKey));
    for (gchar** p = values.get(); p && *p; ++p)
        paths.emplace_back(*p);
    return paths;
}

SettingsHandle entryAt(const std::string& path)
{
    return SettingsHandle(g_settings_new_with_path(entrySchema, path.c_str()));
}

QString stringOf(GSettings* settings, const char* key)
{
    GText value(g_settings_get_string(settings, key));
    return QString::fromUtf8(value.get());
}

bool isOurs(GSettings* entry)
{
    return stringOf(entry, "name") == GnomeKeybinding::entryName() &&
           stringOf(entry, "command").endsWith(QLatin1String("--trigger"));
}

// Our entry's path in `paths`; empty when none is ours. Entries must end in a slash to be relocatable paths.
std::string ourPath(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (path.empty() || path.front() != '/' || path.back() != '/')
            continue;
        if (isOurs(entryAt(path).get()))
            return path;
    }
    return {};
}

// The first "customN/" path that the list does not hold yet.
std::string freePath(const std::vector<std::string>& paths)
{
    const std::set<std::string> taken(paths.begin(), paths.end());
    for (int n = 0;; ++n) {
        std::string path = std::string(entryFolder) + "custom" + std::to_string(n) + "/";
        if (!taken.count(path))
            return path;
    }
}

} // namespace

QString GnomeKeybinding::entryName()
{
    return QStringLiteral("Morphlane");
}

bool GnomeKeybinding::available()
{
    return schemaInstalled(listSchema) && schemaInstalled(entrySchema);
}

bool GnomeKeybinding::write(const TriggerShortcut& shortcut, const QString& command)
{
    const QString accelerator = ShortcutNotation::gnomeAccelerator(shortcut);
    if (accelerator.isEmpty() || !available())
        return false;
    SettingsHandle list(g_settings_new(listSchema));
    std::vector<std::string> paths = entryPaths(list.get());
    std::string path = ourPath(paths);
    if (path.empty()) {
        path = freePath(paths);
        paths.push_back(path);
        std::vector<const gchar*> values;
        for (const std::string& p : paths)
            values.push_back(p.c_str());
        values.push_back(nullptr);
        g_settings_set_strv(list.get(), listKey, values.data());
    }
    SettingsHandle entry = entryAt(path);
    g_settings_set_string(entry.get(), "name", entryName().toUtf8().constData());
    g_settings_set_string(entry.get(), "command", command.toUtf8().constData());
    g_settings_set_string(entry.get(), "binding", accelerator.toUtf8().constData());
    return true;
}

QString GnomeKeybinding::boundAccelerator()
{
    if (!available())
        return {};
    SettingsHandle list(g_settings_new(listSchema));
    const std::string path = ourPath(entryPaths(list.get()));
    if (path.empty())
        return {};
    return stringOf(entryAt(path).get(), "binding");
}

} // namespace morphlane::wayland
