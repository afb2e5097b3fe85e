#include "document/MarkdownInline.h"

#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace morphlane::MarkdownInline {

namespace {

bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) || (u >= 0x7B && u <= 0x7E);
}

bool isPunctuation(QChar c)
{
    return isAsciiPunctuation(c) || c.isPunct() || c.isSymbol();
}

struct Node {
    QString text;
    unsigned intents = 0;
    QString link;
};

struct Delimiter {
    int node = 0; // index of its node
    QChar ch;
    int count = 0;    // characters still unused
    int original = 0; // run length as found
    bool canOpen = false;
    bool canClose = false;
    int prev = -1;
    int next = -1;
    bool removed = false;
};

struct Bracket {
    int node = 0;
    int delimiterTail = -1; // last delimiter before it
    bool image = false;
    bool active = true;
};

struct RangeOp {
    int from, to; // nodes [from, to)
    unsigned bit;
    QString link;
};

class Parser {
public:
    explicit Parser(const QString& text)
        : m_text(text)
    {
    }

    Result run()
    {
        const int n = static_cast<int>(m_text.size());
        int i = 0;
        while (i < n) {
            const QChar c = m_text[i];
            if (c == QLatin1Char('\\') && i + 1 < n && isAsciiPunctuation(m_text[i + 1])) {
                literal(QString(m_text[i + 1]));
                i += 2;
            } else if (c == QLatin1Char('`')) {
                i = codeSpan(i);
            } else if (c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('~')) {
                i = delimiterRun(i);
            } else if (c == QLatin1Char('!') && i + 1 < n && m_text[i + 1] == QLatin1Char('[')) {
                m_brackets.push_back({addNode(QStringLiteral("!["), true), m_tail, true, true});
                i += 2;
            } else if (c == QLatin1Char('[')) {
                m_brackets.push_back({addNode(QStringLiteral("["), true), m_tail, false, true});
                ++i;
            } else if (c == QLatin1Char(']')) {
                i = closeBracket(i);
            } else if (c == QLatin1Char('<')) {
                i = autolink(i);
            } else if (c == QLatin1Char('&')) {
                i = entity(i);
            } else {
                int j = i + 1;
                while (j < n && !special(m_text[j]))
                    ++j;
                literal(m_text.mid(i, j - i));
                i = j;
            }
        }
        processEmphasis(-1);
        return result();
    }

private:
    static bool special(QChar c)
    {
        switch (c.unicode()) {
        case '\\':
        case '`':
        case '*':
        case '_':
        case '~':
        case '!':
        case '[':
        case ']':
        case '<':
        case '&': return true;
        default: return false;
        }
    }

    int addNode(const QString& text, bool separate = false)
    {
        if (!separate && !m_nodes.empty() && m_lastIsPlain) {
            m_nodes.back().text += text;
            return static_cast<int>(m_nodes.size()) - 1;
        }
        m_nodes.push_back({text, 0, {}});
        m_lastIsPlain = !separate;
        return static_cast<int>(m_nodes.size()) - 1;
    }

    void literal(const QString& text) { addNode(text); }

    int codeSpan(int i)
    {
        const int n = static_cast<int>(m_text.size());
        int j = i;
        while (j < n && m_text[j] == QLatin1Char('`'))
            ++j;
        const int length = j - i;
        if (m_noCloser.contains(length)) {
            literal(m_text.mid(i, length));
            return j;
        }
        // Find a closing run of exactly the same length.
        int k = j;
        while (k < n) {
            if (m_text[k] != QLatin1Char('`')) {
                ++k;
                continue;
            }
            int e = k;
            while (e < n && m_text[e] == QLatin1Char('`'))
                ++e;
            if (e - k == length) {
                QString content = m_text.mid(j, k - j);
                if (content.size() >= 2 && content.front() == QLatin1Char(' ') && content.back() == QLatin1Char(' ') &&
                    content.trimmed().size() > 0)
                    content = content.mid(1, content.size() - 2);
                const int node = addNode(content, true);
                m_ops.push_back({node, node + 1, code, {}});
                return e;
            }
            k = e;
        }
        // No closer: the backticks are literal, and so is every later run of this length (none follows).
        m_noCloser.insert(length);
        literal(m_text.mid(i, length));
        return j;
    }

    int delimiterRun(int i)
    {
        const int n = static_cast<int>(m_text.size());
        const QChar ch = m_text[i];
        int j = i;
        while (j < n && m_text[j] == ch)
            ++j;
        const QChar before = i > 0 ? m_text[i - 1] : QChar(u' ');
        const QChar after = j < n ? m_text[j] : QChar(u' ');
        const bool afterSpace = after.isSpace(), beforeSpace = before.isSpace();
        const bool afterPunct = isPunctuation(after), beforePunct = isPunctuation(before);
        const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
        const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
        Delimiter d;
        d.ch = ch;
        d.count = d.original = j - i;
        if (ch == QLatin1Char('_')) {
            d.canOpen = left && (!right || beforePunct);
            d.canClose = right && (!left || afterPunct);
        } else {
            d.canOpen = left;
            d.canClose = right;
        }
        if (ch == QLatin1Char('~') && d.count > 2) // only ~ and ~~ mark strike-through
            d.canOpen = d.canClose = false;
        d.node = addNode(m_text.mid(i, j - i), true);
        pushDelimiter(d);
        return j;
    }

    void pushDelimiter(Delimiter d)
    {
        d.prev = m_tail;
        m_delimiters.push_back(d);
        const int index = static_cast<int>(m_delimiters.size()) - 1;
        if (m_tail >= 0)
            m_delimiters[static_cast<std::size_t>(m_tail)].next = index;
        m_tail = index;
    }

    void unlink(int index)
    {
        Delimiter& d = m_delimiters[static_cast<std::size_t>(index)];
        if (d.removed)
            return;
        d.removed = true;
        if (d.prev >= 0)
            m_delimiters[static_cast<std::size_t>(d.prev)].next = d.next;
        if (d.next >= 0)
            m_delimiters[static_cast<std::size_t>(d.next)].prev = d.prev;
        if (m_tail == index)
            m_tail = d.prev;
    }

    // The emphasis algorithm of CommonMark over the delimiters above `bottom`.
    void processEmphasis(int bottom)
    {
        // Lowest opener worth looking at, by character, can-open flag and length modulo 3.
        std::array<int, 18> openersBottom;
        openersBottom.fill(bottom);
        const auto key = [](const Delimiter& d) {
            const int c = d.ch == QLatin1Char('*') ? 0 : d.ch == QLatin1Char('_') ? 1 : 2;
            return c * 6 + (d.canOpen ? 3 : 0) + d.original % 3;
        };
        int current = bottom >= 0 ? m_delimiters[static_cast<std::size_t>(bottom)].next : firstDelimiter();
        while (current >= 0) {
            Delimiter& closer = m_delimiters[static_cast<std::size_t>(current)];
            if (!closer.canClose) {
                current = closer.next;
                continue;
            }
            int opener = closer.prev;
            bool found = false;
            const int floor = openersBottom[static_cast<std::size_t>(key(closer))];
            while (opener >= 0 && opener != bottom && opener != floor) {
                const Delimiter& o = m_delimiters[static_cast<std::size_t>(opener)];
                if (o.ch == closer.ch && o.canOpen) {
                    const bool oddMatch = (o.canClose || closer.canOpen) && (o.original + closer.original) % 3 == 0 &&
                                          !(o.original % 3 == 0 && closer.original % 3 == 0);
                    const bool tildeMismatch = o.ch == QLatin1Char('~') && o.count != closer.count;
                    if (!(o.ch != QLatin1Char('~') && oddMatch) && !tildeMismatch) {
                        found = true;
                        break;
                    }
                }
                opener = o.prev;
            }
            if (!found) {
                openersBottom[static_cast<std::size_t>(key(closer))] = closer.prev;
                const int next = closer.next;
                if (!closer.canOpen)
                    unlink(current);
                current = next;
                continue;
            }
            Delimiter& o = m_delimiters[static_cast<std::size_t>(opener)];
            unsigned bit;
            int use;
            if (closer.ch == QLatin1Char('~')) {
                bit = strikethrough;
                use = closer.count;
            } else {
                use = closer.count >= 2 && o.count >= 2 ? 2 : 1;
                bit = use == 2 ? stronglyEmphasized : emphasized;
            }
            m_ops.push_back({o.node + 1, closer.node, bit, {}});
            o.count -= use;
            closer.count -= use;
            m_nodes[static_cast<std::size_t>(o.node)].text.chop(use);
            m_nodes[static_cast<std::size_t>(closer.node)].text.remove(0, use);
            // Delimiters between them become plain text.
            for (int between = o.next; between >= 0 && between != current;) {
                const int next = m_delimiters[static_cast<std::size_t>(between)].next;
                unlink(between);
                between = next;
            }
            if (o.count == 0)
                unlink(opener);
            if (closer.count == 0) {
                const int next = closer.next;
                unlink(current);
                current = next;
            }
        }
        // Whatever is left above the bottom is plain text.
        for (int d = bottom >= 0 ? m_delimiters[static_cast<std::size_t>(bottom)].next : firstDelimiter(); d >= 0;) {
            const int next = m_delimiters[static_cast<std::size_t>(d)].next;
            unlink(d);
            d = next;
        }
    }

    int firstDelimiter() const
    {
        int d = m_tail;
        while (d >= 0 && m_delimiters[static_cast<std::size_t>(d)].prev >= 0)
            d = m_delimiters[static_cast<std::size_t>(d)].prev;
        return d;
    }

    /// m_text.indexOf(c, from), remembered per character: the link scans ask for the same far match again and
    /// again from growing positions, and would otherwise read to the end of the text for each bracket.
    int nextOf(QChar c, int from)
    {
        Found& found = m_found[c.unicode()];
        if (found.from < 0 || from < found.from || (found.at >= 0 && from > found.at))
            found = {from, static_cast<int>(m_text.indexOf(c, from))};
        return found.at;
    }

    static bool endsDestination(QChar c) { return c.isSpace() || c.unicode() < 0x20; }

    /// Where a destination without angle brackets that starts at `start` ends: at the first ")" outside
    /// parentheses of its own, else at the first blank or control character (an escaped one included in it),
    /// else at the end of the text. Nothing when its parentheses are unbalanced there.
    ///
    /// Every "](" in a stretch without blanks starts such a scan, so one scan over the stretch answers them
    /// all: `m_depth` holds the parenthesis depth before each position (from the stretch's start), and
    /// `m_close` the first unmatched ")" seen from there.
    std::optional<int> destinationEnd(int start)
    {
        if (start < m_stretchFrom || start >= m_stretchTo || m_close[start - m_stretchFrom] == notAToken)
            scanStretch(start);
        if (m_stretchTo == start) // empty
            return start;
        const std::size_t at = static_cast<std::size_t>(start - m_stretchFrom);
        if (m_close[at] >= 0)
            return m_close[at];
        if (m_stretchDepth != m_depth[at])
            return std::nullopt;
        return m_stretchTo;
    }

    void scanStretch(int start)
    {
        const int n = static_cast<int>(m_text.size());
        m_depth.clear();
        m_close.clear();
        int depth = 0;
        int k = start;
        while (k < n && !endsDestination(m_text[k])) {
            m_depth.push_back(depth);
            m_close.push_back(-1);
            if (m_text[k] == QLatin1Char('\\') && k + 1 < n) { // the escaped character is no token of its own
                m_depth.push_back(depth);
                m_close.push_back(notAToken);
                k += 2;
                continue;
            }
            if (m_text[k] == QLatin1Char('('))
                ++depth;
            else if (m_text[k] == QLatin1Char(')'))
                --depth;
            ++k;
        }
        m_stretchFrom = start;
        m_stretchTo = k;
        m_stretchDepth = depth;
        // From the right: the nearest ")" token at each depth.
        const int span = k - start;
        std::vector<int> nearest(static_cast<std::size_t>(2 * span + 3), -1);
        for (int p = span - 1; p >= 0; --p) {
            const std::size_t at = static_cast<std::size_t>(p);
            if (m_close[at] == notAToken)
                continue;
            const std::size_t level = static_cast<std::size_t>(m_depth[at] + span + 1);
            if (m_text[start + p] == QLatin1Char(')'))
                nearest[level] = start + p;
            m_close[at] = nearest[level];
        }
    }

    std::optional<std::pair<QString, int>> linkTarget(int i)
    {
        // i is just after "]"; expects "(destination "title")".
        const int n = static_cast<int>(m_text.size());
        if (i >= n || m_text[i] != QLatin1Char('('))
            return std::nullopt;
        int j = i + 1;
        while (j < n && (m_text[j] == QLatin1Char(' ') || m_text[j] == QLatin1Char('\t')))
            ++j;
        QString destination;
        if (j < n && m_text[j] == QLatin1Char('<')) {
            const int end = nextOf(QLatin1Char('>'), j + 1);
            if (end < 0)
                return std::nullopt;
            if (const int lineBreak = nextOf(QLatin1Char('\n'), j + 1); lineBreak >= 0 && lineBreak < end)
                return std::nullopt;
            destination = m_text.mid(j + 1, end - j - 1);
            j = end + 1;
        } else {
            const int start = j;
            const auto end = destinationEnd(start);
            if (!end)
                return std::nullopt;
            j = *end;
            destination = m_text.mid(start, j - start);
        }
        while (j < n && m_text[j].isSpace())
            ++j;
        if (j < n &&
            (m_text[j] == QLatin1Char('"') || m_text[j] == QLatin1Char('\'') || m_text[j] == QLatin1Char('('))) {
            const QChar close = m_text[j] == QLatin1Char('(') ? QLatin1Char(')') : m_text[j];
            const int end = nextOf(close, j + 1);
            if (end < 0)
                return std::nullopt;
            j = end + 1;
            while (j < n && m_text[j].isSpace())
                ++j;
        }
        if (j >= n || m_text[j] != QLatin1Char(')'))
            return std::nullopt;
        return std::make_pair(destination, j + 1);
    }

    int closeBracket(int i)
    {
        if (m_brackets.empty()) {
            literal(QStringLiteral("]"));
            return i + 1;
        }
        Bracket opener = m_brackets.back();
        m_brackets.pop_back();
        const auto target = opener.active ? linkTarget(i + 1) : std::nullopt;
        if (!target) {
            literal(QStringLiteral("]"));
            return i + 1;
        }
        // A link: its text is the nodes after the opener.
        const int closer = addNode(QString(), true);
        processEmphasis(opener.delimiterTail);
        m_nodes[static_cast<std::size_t>(opener.node)].text.clear();
        m_ops.push_back({opener.node + 1, closer, 0, target->first});
        if (!opener.image) { // no links inside links
            // Brackets before an inactive one were deactivated with it.
            for (auto b = m_brackets.rbegin(); b != m_brackets.rend(); ++b) {
                if (b->image)
                    continue;
                if (!b->active)
                    break;
                b->active = false;
            }
        }
        m_lastIsPlain = false;
        return target->second;
    }

    int autolink(int i)
    {
        const int n = static_cast<int>(m_text.size());
        int j = i + 1;
        while (j < n && j - i < 34 &&
               (m_text[j].isLetterOrNumber() || m_text[j] == QLatin1Char('+') || m_text[j] == QLatin1Char('.') ||
                m_text[j] == QLatin1Char('-')))
            ++j;
        const int schemeLength = j - i - 1;
        if (schemeLength >= 2 && j < n && m_text[j] == QLatin1Char(':') && m_text[i + 1].isLetter()) {
            int e = j + 1;
            while (e < n && m_text[e] != QLatin1Char('>') && m_text[e] != QLatin1Char('<') && !m_text[e].isSpace())
                ++e;
            if (e < n && m_text[e] == QLatin1Char('>')) {
                const QString uri = m_text.mid(i + 1, e - i - 1);
                const int node = addNode(uri, true);
                m_ops.push_back({node, node + 1, 0, uri});
                m_lastIsPlain = false;
                return e + 1;
            }
        }
        literal(QStringLiteral("<"));
        return i + 1;
    }

    int entity(int i)
    {
        static const std::array<std::pair<const char*, char16_t>, 8> named = {{
            {"amp", u'&'},
            {"lt", u'<'},
            {"gt", u'>'},
            {"quot", u'"'},
            {"apos", u'\''},
            {"nbsp", u'\u00A0'},
            {"copy", u'\u00A9'},
            {"hellip", u'\u2026'},
        }};
        int end = -1;
        for (int k = i + 1; k < static_cast<int>(m_text.size()) && k - i <= 10 && end < 0; ++k)
            if (m_text[k] == QLatin1Char(';'))
                end = k;
        if (end > i + 1) {
            const QString name = m_text.mid(i + 1, end - i - 1);
            if (name.startsWith(QLatin1Char('#'))) {
                bool ok = false;
                const uint code = name.size() > 1 && (name[1] == QLatin1Char('x') || name[1] == QLatin1Char('X'))
                                      ? name.mid(2).toUInt(&ok, 16)
                                      : name.mid(1).toUInt(&ok, 10);
                if (ok) {
                    const char32_t c =
                        code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? 0xFFFD : code;
                    literal(QString::fromUcs4(&c, 1));
                    return end + 1;
                }
            } else {
                for (const auto& [entityName, c] : named) {
                    if (name == QLatin1String(entityName)) {
                        literal(QString(QChar(c)));
                        return end + 1;
                    }
                }
            }
        }
        literal(QStringLiteral("&"));
        return i + 1;
    }

    Result result()
    {
        // Apply the recorded ranges with running counts per bit, so nesting costs nothing extra.
        const std::size_t count = m_nodes.size();
        constexpr std::array<unsigned, 4> bits = {emphasized, stronglyEmphasized, code, strikethrough};
        for (unsigned bit : bits) {
            std::vector<int> delta(count + 1, 0);
            for (const RangeOp& op : m_ops) {
                if (op.bit == bit && op.from < op.to) {
                    ++delta[static_cast<std::size_t>(op.from)];
                    --delta[static_cast<std::size_t>(op.to)];
                }
            }
            int running = 0;
            for (std::size_t k = 0; k < count; ++k) {
                running += delta[k];
                if (running > 0)
                    m_nodes[k].intents |= bit;
            }
        }
        // A node takes the link of the last range around it (an image's link inside a link's text gives way to
        // the outer one). From the last range back, each node is given a link once: `skip` jumps over the
        // nodes already given one.
        std::vector<int> skip(count + 1);
        for (std::size_t k = 0; k <= count; ++k)
            skip[k] = static_cast<int>(k);
        const auto unset = [&skip](int k) {
            int root = k;
            while (skip[static_cast<std::size_t>(root)] != root)
                root = skip[static_cast<std::size_t>(root)];
            while (skip[static_cast<std::size_t>(k)] != root) {
                const int next = skip[static_cast<std::size_t>(k)];
                skip[static_cast<std::size_t>(k)] = root;
                k = next;
            }
            return root;
        };
        for (auto op = m_ops.rbegin(); op != m_ops.rend(); ++op) {
            if (op->bit != 0)
                continue;
            for (int k = unset(op->from); k < op->to; k = unset(k)) {
                m_nodes[static_cast<std::size_t>(k)].link = op->link;
                skip[static_cast<std::size_t>(k)] = k + 1;
            }
        }
        Result out;
        for (const Node& node : m_nodes) {
            if (node.text.isEmpty())
                continue;
            if (!out.spans.empty() && out.spans.back().intents == node.intents && out.spans.back().link == node.link) {
                out.spans.back().length += static_cast<int>(node.text.size());
            } else {
                out.spans.push_back(
                    {static_cast<int>(out.text.size()), static_cast<int>(node.text.size()), node.intents, node.link});
            }
            out.text += node.text;
        }
        return out;
    }

    static constexpr int notAToken = -2;
    struct Found {
        int from = -1;
        int at = -1;
    };

    const QString& m_text;
    std::unordered_map<char16_t, Found> m_found;
    std::unordered_set<int> m_noCloser; // lengths of backtick runs that have no closer after the last such run
    // the stretch `destinationEnd` scanned last
    int m_stretchFrom = 0;
    int m_stretchTo = 0;
    int m_stretchDepth = 0;
    std::vector<int> m_depth;
    std::vector<int> m_close;
    std::vector<Node> m_nodes;
    std::vector<Delimiter> m_delimiters;
    std::vector<Bracket> m_brackets;
    std::vector<RangeOp> m_ops;
    int m_tail = -1;
    bool m_lastIsPlain = false;
};

} // namespace

Result parse(const QString& markdown)
{
    return Parser(markdown).run();
}

} // namespace morphlane::MarkdownInline
