#include "ResultCaption.h"

#include "QuickLook.h"
#include "platform/PathText.h"

#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include <array>
#include <cmath>

namespace fs = std::filesystem;

namespace morphlane {
namespace {

using Model = QuickConvertModel;

const Motion phaseSpring = Motion::spring(0.25, 0.85);
constexpr double slide = 6;
constexpr double lineSpacing = 2;
constexpr double textHeight = 44;

QFont titleFont()
{
    return QuickLook::font(12, QFont::DemiBold);
}

QFont detailFont()
{
    return QuickLook::font(11, QFont::Normal);
}

// The message laid out on at most two lines of `width`, the second shortened at its end when more follows.
QStringList twoLines(const QString& text, const QFont& font, double width)
{
    QTextLayout layout(text, font);
    QStringList lines;
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.push_back(text.mid(line.textStart(), line.textLength()).trimmed());
        if (lines.size() == 2 && line.textStart() + line.textLength() < text.size())
            lines.back() = QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
    }
    layout.endLayout();
    return lines;
}

} // namespace

ResultCaption::ResultCaption(QuickConvertModel* model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_ticker([this](double s) { return frame(s); }, this)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    resize(188, static_cast<int>(textHeight + slide));
    connect(model, &Model::phaseChanged, this, &ResultCaption::phaseChanged);
    phaseChanged();
    finishAnimations();
}

void ResultCaption::setCaptionWidth(double width)
{
    resize(static_cast<int>(std::ceil(width)), static_cast<int>(textHeight + slide));
    placeAt(m_center);
}

void ResultCaption::placeAt(QPointF center)
{
    m_center = center;
    move((center - QPointF(width() / 2.0, textHeight / 2)).toPoint());
}

void ResultCaption::phaseChanged()
{
    if (!m_model)
        return;
    const auto& phase = m_model->phase();
    bool show = true;
    if (const auto* done = std::get_if<Model::Done>(&phase)) {
        std::int64_t sources = 0;
        for (const FileItem& file : m_model->files())
            sources += file.size;
        m_style = Style::done;
        const QFontMetricsF detail(detailFont());
        m_lines = {title(done->results),
                   fittedDetail(
                       savedDetail(done->results, sources),
                       [&detail](const QString& text) { return detail.horizontalAdvance(text); }, width())};
    } else if (const auto* failed = std::get_if<Model::Failed>(&phase)) {
        m_style = Style::failed;
        m_lines = twoLines(QString::fromStdString(failed->message), detailFont(), width());
    } else if (std::holds_alternative<Model::Undone>(phase)) {
        m_style = Style::undone;
        m_lines = {QStringLiteral("Moved to Trash"), QStringLiteral("Your original is untouched")};
    } else {
        show = false;
    }
    m_shown.animateTo(show ? 1 : 0, phaseSpring);
    if (m_shown.isMoving())
        m_ticker.start();
    update();
}

bool ResultCaption::frame(double seconds)
{
    const bool moving = m_shown.advance(seconds);
    update();
    return moving;
}

void ResultCaption::finishAnimations()
{
    m_shown.finish();
    update();
}

void ResultCaption::paintEvent(QPaintEvent*)
{
    const double shown = std::clamp(m_shown.value(), 0.0, 1.0);
    if (shown <= 0.001 || m_lines.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(shown);
    painter.translate(0, slide * (1 - m_shown.value()));

    // The stack of lines is centred on the caption's middle.
    std::vector<std::pair<QFont, QColor>> looks;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_style == Style::failed)
            looks.emplace_back(detailFont(), QuickLook::white(0.85));
        else if (i == 0)
            looks.emplace_back(titleFont(), QuickLook::white(0.85));
        else
            looks.emplace_back(detailFont(), QuickLook::white(0.5));
    }
    double total = -lineSpacing;
    for (const auto& [font, color] : looks)
        total += QFontMetricsF(font).height() + lineSpacing;
    double y = textHeight / 2 - total / 2;
    for (int i = 0; i < m_lines.size(); ++i) {
        const auto& [font, color] = looks[static_cast<std::size_t>(i)];
        const QFontMetricsF metrics(font);
        const Qt::TextElideMode elide = m_style == Style::done && i == 0 ? Qt::ElideMiddle : Qt::ElideRight;
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(0, y, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                         metrics.elidedText(m_lines[i], elide, width()));
        y += metrics.height() + lineSpacing;
    }
}

// ---- Texts ----

QString ResultCaption::title(const std::vector<fs::path>& results)
{
    if (results.size() == 1)
        return pathText(results.front().filename());
    return QStringLiteral("%1 files saved").arg(results.size());
}

QString ResultCaption::savedDetail(const std::vector<fs::path>& results, std::int64_t sourceTotal)
{
    // Nothing written: there is no size to tell.
    if (results.empty())
        return QStringLiteral("Saved");
    std::int64_t total = 0;
    for (const fs::path& result : results) {
        std::error_code error;
        const fs::file_status status = fs::status(result, error);
        if (error || !fs::is_regular_file(status))
            return QStringLiteral("Saved");
        const auto size = fs::file_size(result, error);
        total += error ? 0 : static_cast<std::int64_t>(size);
    }
    if (sourceTotal < 1)
        return QStringLiteral("Saved");
    const double saving = 1 - static_cast<double>(total) / static_cast<double>(sourceTotal);
    QString text = QStringLiteral("Saved · ") + byteCountText(total);
    if (saving >= 0.05)
        text += QStringLiteral(" · %1% smaller").arg(std::lround(saving * 100));
    return text;
}

QString ResultCaption::fittedDetail(const QString& detail, const std::function<double(const QString&)>& measure,
                                    double width)
{
    const QString saved = QStringLiteral("Saved · ");
    if (measure(detail) <= width || !detail.startsWith(saved))
        return detail;
    return detail.mid(saved.size());
}

QString ResultCaption::byteCountText(std::int64_t bytes)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    // Decimal units as file sizes read: whole kilobytes, megabytes with one decimal, larger units with two,
    // trailing zeros dropped; a value that rounds up to 1000 moves on to the next unit.
    static constexpr std::array<const char*, 6> units = {"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000;
    for (std::size_t unit = 0;; ++unit) {
        const int decimals = unit == 0 ? 0 : (unit == 1 ? 1 : 2);
        const double scale = std::pow(10.0, decimals);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000 || unit + 1 == units.size()) {
            QString number = QLocale::c().toString(rounded, 'f', decimals);
            if (decimals > 0) {
                while (number.endsWith(u'0'))
                    number.chop(1);
                if (number.endsWith(u'.'))
                    number.chop(1);
            }
            return number + u' ' + QLatin1String(units[unit]);
        }
        value /= 1000;
    }
}

} // namespace morphlane
