#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace morphlane::wayland {

/// The desktop's accessibility tree (AT-SPI over D-Bus), read with blocking calls: for a worker thread only,
/// never the GUI thread. The session bus names the accessibility bus (org.a11y.Bus.GetAddress); its registry
/// lists the applications, each with its windows. Nothing is sent to any application but questions.
class AtspiTree final {
public:
    /// One object of the tree: the application's bus name and the object's path.
    struct Node {
        QString service;
        QString path;
    };
    /// The window in front: its node and the name of the application it belongs to ("thunar", "nautilus").
    struct Frame {
        Node node;
        QString application;
    };

    /// Connects to the accessibility bus of the session bus; `connectionName` must be unique to this object.
    explicit AtspiTree(const QString& connectionName);
    ~AtspiTree();
    AtspiTree(const AtspiTree&) = delete;
    AtspiTree& operator=(const AtspiTree&) = delete;

    /// Whether the accessibility bus was reached.
    bool isConnected() const;
    /// The window in front as the tree tells it.
    struct Front {
        /// The active window (the frame whose state says active) of any application; nothing when none is.
        std::optional<Frame> frame;
        /// None of the windows that answered is active, and an application or window did not answer in time:
        /// the tree cannot say which window is in front.
        bool unknown = false;
    };
    /// Asks every application and then every window at once, each answer awaited up to `frontCallTimeoutMs`.
    Front front();

    /// How long one answer about the window in front is awaited: a busy application answers late.
    static constexpr int frontCallTimeoutMs = 2000;
    /// What a window's file view has selected.
    struct Selected {
        /// The names each selected item carries, nearest first (its own, then those of the objects inside it), in
        /// the view's order.
        std::vector<QStringList> items;
        /// The folder the window's location field shows; empty when it shows none.
        QString folder;
        /// Nothing is selected, and every view lists its items.
        bool none = false;
    };
    /// The items selected in `frame`'s file view (found as `selectedPaths` finds it), before they are resolved to
    /// files; nothing when the window shows no view whose selection the tree gives.
    std::optional<Selected> selectedItems(const Frame& frame);
    /// The full paths of the items selected in `frame`'s file view, in the view's order: the selected rows' first
    /// cells (or the selected children) joined to the folder that the window's location field shows, else to the
    /// one folder among those the application's windows show (org.freedesktop.FileManager1's
    /// OpenWindowsWithLocations, asked only of the frame's own process) that holds them all; a name that is a
    /// path or a file URI already is taken as it is. Nothing when the window shows no file view, no folder, or a
    /// name that is not an existing file there (the tree then does not give the selection).
    std::optional<std::vector<std::filesystem::path>> selectedPaths(const Frame& frame);

private:
    struct Answer;
    QDBusMessage call(const Node& node, const QString& interface, const QString& method,
                      const QList<QVariant>& arguments = {});
    QVariant property(const Node& node, const QString& interface, const QString& name);
    std::vector<QDBusMessage> callAll(const std::vector<Node>& nodes, const QString& method, int timeoutMs);
    std::vector<Node> children(const Node& node);
    std::uint64_t states(const Node& node);
    QStringList interfaces(const Node& node);
    QString name(const Node& node);
    QString text(const Node& node);
    QStringList itemNames(const Node& node);
    QStringList applicationFolders(const Frame& frame);

    QString m_connectionName;
    QDBusConnection m_bus;
    int m_budget = 0;
};

} // namespace morphlane::wayland
