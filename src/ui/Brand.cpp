#include "ui/Brand.h"

#include "engine/OutputFormat.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace morphlane {

const std::array<QColor, 6>& Brand::dots()
{
    static const std::array<QColor, 6> colours = [] {
        constexpr std::array<OutputFormat, 6> formats = {OutputFormat::jpeg, OutputFormat::heic, OutputFormat::png,
                                                         OutputFormat::mp3,  OutputFormat::gif,  OutputFormat::pdf};
        std::array<QColor, 6> list;
        for (std::size_t i = 0; i < formats.size(); ++i)
            list[i] = toQColor(color(formats[i]));
        return list;
    }();
    return colours;
}

QFont Brand::font(qreal pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
    font.setWeight(weight);
    return font;
}

QColor toQColor(const Rgb& rgb, qreal opacity)
{
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green), static_cast<float>(rgb.blue),
                            static_cast<float>(opacity));
}

} // namespace morphlane
