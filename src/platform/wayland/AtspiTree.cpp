#include "wayland/AtspiTree.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMap>
#include <QUrl>

#include <algorithm>
#include <deque>

namespace morphlane::wayland {
namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// AT-SPI's state and role numbers (AtspiStateType, AtspiRole).
constexpr int stateActive = 1;
constexpr int stateFocused = 12;
constexpr int stateSelected = 23;
constexpr int stateShowing = 25;
constexpr int stateVisible = 30;
constexpr std::uint32_t roleDirectoryPane = 17;
constexpr std::uint32_t roleFrame = 23;
constexpr std::uint32_t roleLayeredPane = 30;
constexpr std::uint32_t roleList = 31;
constexpr std::uint32_t roleTable = 55;
constexpr std::uint32_t roleText = 61;
constexpr std::uint32_t roleTree = 65;
constexpr std::uint32_t roleTreeTable = 66;
constexpr std::uint32_t roleEntry = 79;
constexpr std::uint32_t roleListBox = 98;

// Each call waits at most this long; a window that does not answer is not read.
constexpr int callTimeoutMs = 400;
// At most this many objects are looked at for one question, and for the names of one item, this deep.
constexpr int nodeBudget = 4000;
constexpr int itemNodeBudget = 24;
constexpr int itemDepth = 3;

const QString selectionInterface = QStringLiteral("org.a11y.atspi.Selection");
const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");

bool isItemView(std::uint32_t role)
{
    return role == roleTable || role == roleTreeTable || role == roleList || role == roleTree ||
           role == roleLayeredPane || role == roleListBox;
}

struct Reference {
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument& operator>>(const QDBusArgument& argument, Reference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Reference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

QString accessibilityBusAddress()
{
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().front().toString();
}

} // namespace
} // namespace morphlane::wayland

Q_DECLARE_METATYPE(morphlane::wayland::Reference)

namespace morphlane::wayland {

AtspiTree::AtspiTree(const QString& connectionName)
    : m_connectionName(connectionName)
    , m_bus(QDBusConnection::connectToBus(accessibilityBusAddress(), connectionName))
{
    qDBusRegisterMetaType<Reference>();
    qDBusRegisterMetaType<QList<Reference>>();
}

AtspiTree::~AtspiTree()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool AtspiTree::isConnected() const
{
    return m_bus.isConnected();
}

QDBusMessage AtspiTree::call(const Node& node, const QString& interface, const QString& method,
                             const QList<QVariant>& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, callTimeoutMs);
}

QVariant AtspiTree::property(const Node& node, const QString& interface, const QString& name)
{
    const QDBusMessage reply =
        call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

namespace {

std::vector<AtspiTree::Node> childrenIn(const QDBusMessage& reply)
{
    std::vector<AtspiTree::Node> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    QList<Reference> references;
    reply.arguments().front().value<QDBusArgument>() >> references;
    for (const Reference& reference : references)
        nodes.push_back({reference.service, reference.path.path()});
    return nodes;
}

std::uint64_t statesIn(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    QList<uint> words;
    reply.arguments().front().value<QDBusArgument>() >> words;
    std::uint64_t bits = 0;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        bits |= std::uint64_t(words[i]) << (32 * i);
    return bits;
}

std::uint32_t roleIn(const QDBusMessage& reply)
{
    return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
               ? 0
               : reply.arguments().front().toUInt();
}

// A question the application did not answer in time (one that is gone, or refuses, has answered).
bool timedOut(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    const QDBusError::ErrorType error = QDBusError(reply).type();
    return error == QDBusError::NoReply || error == QDBusError::Timeout;
}

QStringList interfacesIn(const QDBusMessage& reply)
{
    return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
               ? QStringList()
               : reply.arguments().front().toStringList();
}

} // namespace

std::vector<QDBusMessage> AtspiTree::callAll(const std::vector<Node>& nodes, const QString& method, int timeoutMs)
{
    // All questions go out before the first answer is awaited: one round trip for the lot.
    std::vector<QDBusPendingCall> pending;
    pending.reserve(nodes.size());
    for (const Node& node : nodes)
        pending.push_back(m_bus.asyncCall(
            QDBusMessage::createMethodCall(node.service, node.path, accessibleInterface, method), timeoutMs));
    std::vector<QDBusMessage> replies;
    replies.reserve(nodes.size());
    for (QDBusPendingCall& answer : pending) {
        answer.waitForFinished();
        replies.push_back(answer.reply());
    }
    return replies;
}

std::vector<AtspiTree::Node> AtspiTree::children(const Node& node)
{
    return childrenIn(call(node, accessibleInterface, QStringLiteral("GetChildren")));
}

std::uint64_t AtspiTree::states(const Node& node)
{
    return statesIn(call(node, accessibleInterface, QStringLiteral("GetState")));
}

QStringList AtspiTree::interfaces(const Node& node)
{
    return interfacesIn(call(node, accessibleInterface, QStringLiteral("GetInterfaces")));
}

QString AtspiTree::name(const Node& node)
{
    return property(node, accessibleInterface, QStringLiteral("Name")).toString();
}

QString AtspiTree::text(const Node& node)
{
    const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
    const int count = property(node, textInterface, QStringLiteral("CharacterCount")).toInt();
    if (count <= 0)
        return {};
    const QDBusMessage reply = call(node, textInterface, QStringLiteral("GetText"), {0, count});
    return reply.arguments().isEmpty() ? QString() : reply.arguments().front().toString();
}

// The names an item carries, nearest first: its own, then those of the objects inside it (a row holding cells,
// a cell holding an icon and a label). GTK 4 names an unlabelled object after its widget type, so a name counts
// only once it is found as a file.
QStringList AtspiTree::itemNames(const Node& node)
{
    QStringList names;
    std::deque<std::pair<Node, int>> queue{{node, 0}};
    int budget = itemNodeBudget;
    while (!queue.empty() && budget-- > 0) {
        const auto [item, depth] = queue.front();
        queue.pop_front();
        if (const QString own = name(item); !own.isEmpty())
            names << own;
        if (depth < itemDepth)
            for (const Node& child : children(item))
                queue.emplace_back(child, depth + 1);
    }
    return names;
}

QStringList AtspiTree::applicationFolders(const Frame& frame)
{
    // Only the program that shows the frame may say which folders its windows show: the owner of the file-manager
    // name on the session bus must be the frame's own process.
    const QString busService = QStringLiteral("org.freedesktop.DBus");
    const QString busPath = QStringLiteral("/org/freedesktop/DBus");
    QDBusMessage framePid =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetConnectionUnixProcessID"));
    framePid.setArguments({frame.node.service});
    const QDBusMessage frameReply = m_bus.call(framePid, QDBus::Block, callTimeoutMs);
    QDBusConnection session = QDBusConnection::sessionBus();
    QDBusMessage ownerPid = framePid;
    ownerPid.setArguments({fileManagerService});
    const QDBusMessage ownerReply = session.call(ownerPid, QDBus::Block, callTimeoutMs);
    if (frameReply.type() != QDBusMessage::ReplyMessage || ownerReply.type() != QDBusMessage::ReplyMessage ||
        frameReply.arguments().value(0).toUInt() != ownerReply.arguments().value(0).toUInt())
        return {};
    QDBusMessage get =
        QDBusMessage::createMethodCall(fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get.setArguments({fileManagerService, QStringLiteral("OpenWindowsWithLocations")});
    get.setAutoStartService(false);
    const QDBusMessage reply = session.call(get, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    const QDBusArgument windows = reply.arguments().front().value<QDBusVariant>().variant().value<QDBusArgument>();
    QMap<QString, QStringList> locations;
    windows >> locations;
    QStringList folders;
    for (const QStringList& uris : std::as_const(locations))
        for (const QString& uri : uris)
            if (const QUrl url(uri); url.isLocalFile() && !folders.contains(url.toLocalFile()))
                folders << url.toLocalFile();
    return folders;
}

AtspiTree::Front AtspiTree::front()
{
    if (!isConnected())
        return {std::nullopt, true};
    // Every application is asked at once, and then every window: a busy one answers late but answers, and only
    // when none that answered is active does one that did not leave the answer open.
    const QDBusMessage registryReply = m_bus.call(
        QDBusMessage::createMethodCall(registryService, rootPath, accessibleInterface, QStringLiteral("GetChildren")),
        QDBus::Block, frontCallTimeoutMs);
    if (timedOut(registryReply))
        return {std::nullopt, true};
    const std::vector<Node> applications = childrenIn(registryReply);
    const std::vector<QDBusMessage> windowReplies =
        callAll(applications, QStringLiteral("GetChildren"), frontCallTimeoutMs);
    std::vector<Node> windows;
    std::vector<std::size_t> owners;
    bool unanswered = false;
    for (std::size_t i = 0; i < applications.size(); ++i) {
        unanswered = unanswered || timedOut(windowReplies[i]);
        for (const Node& window : childrenIn(windowReplies[i])) {
            windows.push_back(window);
            owners.push_back(i);
        }
    }
    const std::vector<QDBusMessage> stateReplies = callAll(windows, QStringLiteral("GetState"), frontCallTimeoutMs);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        unanswered = unanswered || timedOut(stateReplies[i]);
        if ((statesIn(stateReplies[i]) & (std::uint64_t(1) << stateActive)) == 0)
            continue;
        // The application's name tells whether it is a file manager: without it the tree cannot say.
        QDBusMessage get =
            QDBusMessage::createMethodCall(applications[owners[i]].service, rootPath,
                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({accessibleInterface, QStringLiteral("Name")});
        const QDBusMessage nameReply = m_bus.call(get, QDBus::Block, frontCallTimeoutMs);
        if (timedOut(nameReply))
            return {std::nullopt, true};
        if (nameReply.type() != QDBusMessage::ReplyMessage || nameReply.arguments().isEmpty())
            return {Frame{windows[i], QString()}, false};
        return {Frame{windows[i], nameReply.arguments().front().value<QDBusVariant>().variant().toString()}, false};
    }
    return {std::nullopt, unanswered};
}

namespace {

// The existing file that one of an item's names stands for in `folder`: a name that is already a path or a file
// URI as it is, else the first plain name found in the folder; empty when none is a file.
std::filesystem::path resolveItem(const QStringList& names, const QString& folder)
{
    namespace fs = std::filesystem;
    for (const QString& item : names) {
        fs::path path;
        if (item.startsWith(QLatin1Char('/')))
            path = item.toStdString();
        else if (item.startsWith(QLatin1String("file://")))
            path = QUrl(item).toLocalFile().toStdString();
        else if (!folder.isEmpty() && !item.contains(QLatin1Char('/')) && item != QLatin1String(".") &&
                 item != QLatin1String(".."))
            path = fs::path(folder.toStdString()) / item.toStdString();
        std::error_code error;
        if (!path.empty() && fs::exists(fs::symlink_status(path, error)))
            return path.lexically_normal();
    }
    return {};
}

// Every item in `folder`; nothing when one of them is not a file there.
std::optional<std::vector<std::filesystem::path>> resolveAll(const std::vector<QStringList>& items,
                                                             const QString& folder)
{
    std::vector<std::filesystem::path> paths;
    for (const QStringList& names : items) {
        std::filesystem::path path = resolveItem(names, folder);
        if (path.empty())
            return std::nullopt;
        paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace

std::optional<AtspiTree::Selected> AtspiTree::selectedItems(const Frame& frame)
{
    if (!isConnected())
        return std::nullopt;
    // Breadth first through the window: the item views on screen (the focused one, else one inside a directory
    // pane, else those with a selection) and the location field. A view that offers a selection is not entered
    // (its cells are many); one that does not may hold one that does. GTK 3 marks what is on screen as showing;
    // GTK 4 marks only the window so, and its other objects as visible.
    std::optional<Node> focusedView;
    std::optional<Node> paneView;
    std::vector<Node> views;
    QString folder;
    std::uint64_t onScreen = std::uint64_t(1) << stateShowing;
    const std::vector<Node> top = children(frame.node);
    if (std::none_of(top.begin(), top.end(), [&](const Node& node) { return states(node) & onScreen; }))
        onScreen |= std::uint64_t(1) << stateVisible;
    // One level of the tree at a time, each question asked of the whole level at once.
    std::vector<std::pair<Node, bool>> level{{frame.node, false}};
    int budget = nodeBudget;
    while (!level.empty() && budget > 0) {
        if (level.size() > static_cast<std::size_t>(budget))
            level.resize(static_cast<std::size_t>(budget));
        budget -= static_cast<int>(level.size());
        std::vector<Node> nodes;
        for (const auto& entry : level)
            nodes.push_back(entry.first);
        const std::vector<QDBusMessage> stateReplies = callAll(nodes, QStringLiteral("GetState"), callTimeoutMs);
        const std::vector<QDBusMessage> roleReplies = callAll(nodes, QStringLiteral("GetRole"), callTimeoutMs);
        std::vector<std::size_t> itemViews;
        std::vector<std::size_t> entered;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            const Node& node = nodes[i];
            const std::uint64_t state = statesIn(stateReplies[i]);
            if ((state & onScreen) == 0 && !(node.path == frame.node.path))
                continue;
            const std::uint32_t nodeRole = roleIn(roleReplies[i]);
            if (isItemView(nodeRole)) {
                itemViews.push_back(i);
            } else if (nodeRole == roleText || nodeRole == roleEntry) {
                if (folder.isEmpty()) {
                    const QString shown = text(node).trimmed();
                    if (shown.startsWith(QLatin1Char('/')))
                        folder = shown;
                    else if (shown.startsWith(QLatin1String("file://")))
                        folder = QUrl(shown).toLocalFile();
                }
            } else if (nodeRole != roleFrame || node.path == frame.node.path) {
                entered.push_back(i);
            }
        }
        std::vector<Node> viewNodes;
        for (const std::size_t i : itemViews)
            viewNodes.push_back(nodes[i]);
        const std::vector<QDBusMessage> interfaceReplies =
            callAll(viewNodes, QStringLiteral("GetInterfaces"), callTimeoutMs);
        for (std::size_t k = 0; k < itemViews.size(); ++k) {
            const std::size_t i = itemViews[k];
            if (!interfacesIn(interfaceReplies[k]).contains(selectionInterface)) {
                entered.push_back(i);
                continue;
            }
            if (statesIn(stateReplies[i]) & (std::uint64_t(1) << stateFocused))
                focusedView = nodes[i];
            else if (level[i].second && !paneView)
                paneView = nodes[i];
            views.push_back(nodes[i]);
        }
        std::sort(entered.begin(), entered.end());
        std::vector<Node> parents;
        for (const std::size_t i : entered)
            parents.push_back(nodes[i]);
        const std::vector<QDBusMessage> childReplies = callAll(parents, QStringLiteral("GetChildren"), callTimeoutMs);
        std::vector<std::pair<Node, bool>> next;
        for (std::size_t k = 0; k < entered.size(); ++k) {
            const std::size_t i = entered[k];
            const bool inPane = level[i].second || roleIn(roleReplies[i]) == roleDirectoryPane;
            for (const Node& child : childrenIn(childReplies[k]))
                next.emplace_back(child, inPane);
        }
        level = std::move(next);
    }

    std::optional<Node> view = focusedView ? focusedView : paneView;
    // GTK 3 focuses its file view or puts it in a directory pane; without either it shows none that can be read.
    const bool gtk4 = (onScreen & (std::uint64_t(1) << stateVisible)) != 0;
    if (!view && !gtk4)
        return std::nullopt;
    if (!view) {
        // No view says it is the one in use: the one with a selection is. None with one means nothing is
        // selected only where every view lists its items (a view that lists none may hide a selection).
        std::vector<Node> selecting;
        bool allList = !views.empty();
        for (const Node& candidate : views) {
            if (property(candidate, selectionInterface, QStringLiteral("NSelectedChildren")).toInt() > 0)
                selecting.push_back(candidate);
            else if (children(candidate).empty())
                allList = false;
        }
        if (selecting.size() > 1)
            return std::nullopt;
        if (selecting.empty())
            return allList ? std::make_optional(Selected{{}, folder, true}) : std::nullopt;
        view = selecting.front();
    }

    std::vector<QStringList> items;
    const QString tableInterface = QStringLiteral("org.a11y.atspi.Table");
    if (interfaces(*view).contains(tableInterface)) {
        const QDBusMessage rows = call(*view, tableInterface, QStringLiteral("GetSelectedRows"));
        if (rows.type() != QDBusMessage::ReplyMessage || rows.arguments().isEmpty())
            return std::nullopt;
        QList<int> selected;
        rows.arguments().front().value<QDBusArgument>() >> selected;
        for (int row : selected) {
            const QDBusMessage cell = call(*view, tableInterface, QStringLiteral("GetAccessibleAt"), {row, 0});
            if (cell.type() != QDBusMessage::ReplyMessage || cell.arguments().isEmpty())
                return std::nullopt;
            Reference reference;
            cell.arguments().front().value<QDBusArgument>() >> reference;
            items.push_back(itemNames({reference.service, reference.path.path()}));
        }
    } else if (gtk4) {
        // GTK 4 answers GetSelectedChild with the null object for all but one index: its items that say they are
        // selected are read instead, and only when they are as many as the selection (a list shows only the
        // items on screen).
        const int count = property(*view, selectionInterface, QStringLiteral("NSelectedChildren")).toInt();
        const std::vector<Node> cells = children(*view);
        const std::vector<QDBusMessage> cellStates = callAll(cells, QStringLiteral("GetState"), callTimeoutMs);
        for (std::size_t i = 0; i < cells.size(); ++i)
            if (statesIn(cellStates[i]) & (std::uint64_t(1) << stateSelected))
                items.push_back(itemNames(cells[i]));
        if (static_cast<int>(items.size()) != count)
            return std::nullopt;
    } else {
        const int count = property(*view, selectionInterface, QStringLiteral("NSelectedChildren")).toInt();
        for (int i = 0; i < count; ++i) {
            const QDBusMessage child = call(*view, selectionInterface, QStringLiteral("GetSelectedChild"), {i});
            if (child.type() != QDBusMessage::ReplyMessage || child.arguments().isEmpty())
                return std::nullopt;
            Reference reference;
            child.arguments().front().value<QDBusArgument>() >> reference;
            items.push_back(itemNames({reference.service, reference.path.path()}));
        }
    }

    return Selected{std::move(items), folder, false};
}

std::optional<std::vector<std::filesystem::path>> AtspiTree::selectedPaths(const Frame& frame)
{
    const std::optional<Selected> selected = selectedItems(frame);
    if (!selected)
        return std::nullopt;
    if (selected->none)
        return std::vector<std::filesystem::path>();
    const std::vector<QStringList>& items = selected->items;
    if (!selected->folder.isEmpty())
        return resolveAll(items, selected->folder);
    // No location field (Nautilus shows a path bar): the folders the application's windows show, where exactly
    // one holds every item; several that do are told apart by the window's title, the folder's name.
    std::vector<std::pair<QString, std::vector<std::filesystem::path>>> matches;
    for (const QString& candidate : applicationFolders(frame))
        if (auto paths = resolveAll(items, candidate))
            matches.emplace_back(candidate, std::move(*paths));
    if (matches.size() > 1) {
        const QString title = name(frame.node);
        std::erase_if(matches, [&](const auto& match) {
            return QString::fromStdString(std::filesystem::path(match.first.toStdString()).filename().string()) !=
                   title;
        });
    }
    if (matches.size() != 1)
        return std::nullopt;
    return std::move(matches.front().second);
}

} // namespace morphlane::wayland
