#include "app/DesktopIntegration.h"

#include "engine/Capabilities.h"
#include "engine/FileKind.h"
#include "engine/OutputFormat.h"

#include <QMimeDatabase>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <set>

namespace morphlane::DesktopIntegration {
namespace {

QString hex(const Rgb& colour)
{
    const auto channel = [](double value) {
        return QStringLiteral("%1").arg(std::lround(std::clamp(value, 0.0, 1.0) * 255), 2, 16, QLatin1Char('0'));
    };
    return QLatin1Char('#') + channel(colour.red) + channel(colour.green) + channel(colour.blue);
}

bool underTop(const QMimeType& type, const QString& top)
{
    if (type.name().startsWith(top))
        return true;
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(), [&](const QString& a) { return a.startsWith(top); });
}

/// Whether a file of `type` is what the engine takes a file of `kind` to be (a ".ts" name is a video to the
/// engine, so the catalogue's translation-file type for it does not count).
bool agrees(const QMimeType& type, FileKind kind)
{
    switch (kind) {
    case FileKind::image: return underTop(type, QStringLiteral("image/"));
    case FileKind::audio: return underTop(type, QStringLiteral("audio/"));
    case FileKind::video: return underTop(type, QStringLiteral("video/"));
    case FileKind::pdf: return type.inherits(QStringLiteral("application/pdf"));
    case FileKind::document:
        return !underTop(type, QStringLiteral("image/")) && !underTop(type, QStringLiteral("audio/")) &&
               !underTop(type, QStringLiteral("video/"));
    case FileKind::unsupported: break;
    }
    return false;
}

QString number(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

std::vector<std::string> mimeTypes()
{
    std::set<std::string> extensions = listedExtensions();
    for (OutputFormat format : allOutputFormats)
        extensions.insert(aliases(format).begin(), aliases(format).end());
    extensions.insert(Capabilities::nativeAVExts().begin(), Capabilities::nativeAVExts().end());

    const QMimeDatabase database;
    std::set<std::string> types;
    for (const std::string& extension : extensions) {
        const std::string name = "file." + extension;
        const FileKind kind = detectFileKind(name);
        for (const QMimeType& type : database.mimeTypesForFileName(QString::fromStdString(name)))
            if (!type.isDefault() && agrees(type, kind))
                types.insert(type.name().toStdString());
    }
    return {types.begin(), types.end()};
}

std::string iconSvg(int size)
{
    const double s = size;
    const double radius = 0.225 * s;
    const double rim = std::max(0.008 * s, 1.0);
    // The brand dots: jpeg, heic, png, mp3, gif, pdf, from the top clockwise.
    constexpr std::array dots = {OutputFormat::jpeg, OutputFormat::heic, OutputFormat::png,
                                 OutputFormat::mp3,  OutputFormat::gif,  OutputFormat::pdf};

    QString svg =
        QStringLiteral(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
            "  <defs>\n"
            "    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
            "      <stop offset=\"0\" stop-color=\"%2\"/>\n"
            "      <stop offset=\"1\" stop-color=\"%3\"/>\n"
            "    </linearGradient>\n"
            "    <linearGradient id=\"rim\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
            "      <stop offset=\"0\" stop-color=\"#ffffff\" stop-opacity=\"0.22\"/>\n"
            "      <stop offset=\"1\" stop-color=\"#ffffff\" stop-opacity=\"0.03\"/>\n"
            "    </linearGradient>\n"
            "  </defs>\n"
            "  <rect width=\"%1\" height=\"%1\" rx=\"%4\" fill=\"url(#tile)\"/>\n"
            "  <rect x=\"%5\" y=\"%5\" width=\"%6\" height=\"%6\" rx=\"%7\" fill=\"none\" stroke=\"url(#rim)\" "
            "stroke-width=\"%8\"/>\n")
            .arg(size)
            .arg(hex({0.17, 0.17, 0.17}), hex({0.07, 0.07, 0.07}), number(radius), number(rim / 2), number(s - rim),
                 number(radius - rim / 2), number(rim));
    for (std::size_t i = 0; i < dots.size(); ++i) {
        const double theta = static_cast<double>(i) / 6 * 2 * std::numbers::pi;
        svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
                   .arg(number(s / 2 + 0.28 * s * std::sin(theta)), number(s / 2 - 0.28 * s * std::cos(theta)),
                        number(0.06 * s), hex(color(dots[i])));
    }
    svg += QStringLiteral("  <circle cx=\"%1\" cy=\"%1\" r=\"%2\" fill=\"#ffffff\"/>\n</svg>\n")
               .arg(number(s / 2), number(0.12 * s));
    return svg.toStdString();
}

std::string symbolicIconSvg()
{
    // The tray mark's geometry (18 units) fitted to the 16-unit canvas of symbolic icons.
    constexpr double scale = 16.0 / 18.0;
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" "
                                 "viewBox=\"0 0 16 16\">\n  <g fill=\"#bebebe\">\n");
    svg += QStringLiteral("    <circle cx=\"8\" cy=\"8\" r=\"%1\"/>\n").arg(number(3 * scale));
    for (int i = 0; i < 6; ++i) {
        const double theta = i * std::numbers::pi / 3;
        svg += QStringLiteral("    <circle cx=\"%1\" cy=\"%2\" r=\"%3\"/>\n")
                   .arg(number(8 + 6.6 * scale * std::sin(theta)), number(8 - 6.6 * scale * std::cos(theta)),
                        number(1.5 * scale));
    }
    svg += QStringLiteral("  </g>\n</svg>\n");
    return svg.toStdString();
}

} // namespace morphlane::DesktopIntegration
