#include "wayland/AtspiTree.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QUrl>

#include <deque>

namespace morphlane::wayland {
namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");

// AT-SPI's state and role numbers (AtspiStateType, AtspiRole).
constexpr int stateActive = 1;
constexpr int stateFocused = 12;
constexpr int stateShowing = 25;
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
// At most this many objects are looked at for one question.
constexpr int nodeBudget = 4000;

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

std::vector<AtspiTree::Node> AtspiTree::children(const Node& node)
{
    const QDBusMessage reply = call(node, accessibleInterface, QStringLiteral("GetChildren"));
    std::vector<Node> nodes;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    QList<Reference> references;
    reply.arguments().front().value<QDBusArgument>() >> references;
    for (const Reference& reference : references)
        nodes.push_back({reference.service, reference.path.path()});
    return nodes;
}

std::uint64_t AtspiTree::states(const Node& node)
{
    const QDBusMessage reply = call(node, accessibleInterface, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    QList<uint> words;
    reply.arguments().front().value<QDBusArgument>() >> words;
    std::uint64_t bits = 0;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        bits |= std::uint64_t(words[i]) << (32 * i);
    return bits;
}

std::uint32_t AtspiTree::role(const Node& node)
{
    const QDBusMessage reply = call(node, accessibleInterface, QStringLiteral("GetRole"));
    return reply.arguments().isEmpty() ? 0 : reply.arguments().front().toUInt();
}

QStringList AtspiTree::interfaces(const Node& node)
{
    const QDBusMessage reply = call(node, accessibleInterface, QStringLiteral("GetInterfaces"));
    return reply.arguments().isEmpty() ? QStringList() : reply.arguments().front().toStringList();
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

// The name a view gives an item: its own, else the first named object inside it (a cell holding an icon and a
// label).
QString AtspiTree::itemName(const Node& node)
{
    const QString own = name(node);
    if (!own.isEmpty())
        return own;
    for (const Node& child : children(node)) {
        const QString inner = name(child);
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

std::optional<AtspiTree::Frame> AtspiTree::activeFrame()
{
    if (!isConnected())
        return std::nullopt;
    for (const Node& application : children({registryService, rootPath})) {
        for (const Node& window : children(application)) {
            if ((states(window) & (std::uint64_t(1) << stateActive)) == 0)
                continue;
            return Frame{window, name({application.service, rootPath})};
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::filesystem::path>> AtspiTree::selectedPaths(const Frame& frame)
{
    namespace fs = std::filesystem;
    if (!isConnected())
        return std::nullopt;
    // Breadth first through the window: the item views that show (the focused one, else one inside a directory
    // pane) and the location field. Item views are not entered: their cells are many.
    std::optional<Node> focusedView;
    std::optional<Node> paneView;
    QString folder;
    std::deque<std::pair<Node, bool>> queue{{frame.node, false}};
    int budget = nodeBudget;
    while (!queue.empty() && budget-- > 0) {
        const auto [node, inPane] = queue.front();
        queue.pop_front();
        const std::uint64_t state = states(node);
        if ((state & (std::uint64_t(1) << stateShowing)) == 0 && !(node.path == frame.node.path))
            continue;
        const std::uint32_t nodeRole = role(node);
        if (isItemView(nodeRole)) {
            if (interfaces(node).contains(QStringLiteral("org.a11y.atspi.Selection"))) {
                if (state & (std::uint64_t(1) << stateFocused))
                    focusedView = node;
                else if (inPane && !paneView)
                    paneView = node;
            }
            continue;
        }
        if ((nodeRole == roleText || nodeRole == roleEntry) && folder.isEmpty()) {
            const QString shown = text(node).trimmed();
            if (shown.startsWith(QLatin1Char('/')))
                folder = shown;
            else if (shown.startsWith(QLatin1String("file://")))
                folder = QUrl(shown).toLocalFile();
            continue;
        }
        if (nodeRole == roleFrame && !(node.path == frame.node.path))
            continue;
        for (const Node& child : children(node))
            queue.emplace_back(child, inPane || nodeRole == roleDirectoryPane);
    }
    const std::optional<Node> view = focusedView ? focusedView : paneView;
    if (!view)
        return std::nullopt;

    QStringList names;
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
            names << itemName({reference.service, reference.path.path()});
        }
    } else {
        const QString selectionInterface = QStringLiteral("org.a11y.atspi.Selection");
        const int count = property(*view, selectionInterface, QStringLiteral("NSelectedChildren")).toInt();
        for (int i = 0; i < count; ++i) {
            const QDBusMessage child = call(*view, selectionInterface, QStringLiteral("GetSelectedChild"), {i});
            if (child.type() != QDBusMessage::ReplyMessage || child.arguments().isEmpty())
                return std::nullopt;
            Reference reference;
            child.arguments().front().value<QDBusArgument>() >> reference;
            names << itemName({reference.service, reference.path.path()});
        }
    }

    std::vector<fs::path> paths;
    for (const QString& item : names) {
        fs::path path;
        if (item.startsWith(QLatin1Char('/')))
            path = item.toStdString();
        else if (item.startsWith(QLatin1String("file://")))
            path = QUrl(item).toLocalFile().toStdString();
        else if (!folder.isEmpty() && !item.isEmpty() && !item.contains(QLatin1Char('/')))
            path = fs::path(folder.toStdString()) / item.toStdString();
        // A name that is not a file there (a display name, another folder shown) means the tree does not say.
        std::error_code error;
        if (path.empty() || !fs::exists(fs::symlink_status(path, error)))
            return std::nullopt;
        paths.push_back(path.lexically_normal());
    }
    return paths;
}

} // namespace morphlane::wayland
