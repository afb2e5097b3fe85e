#include "QuickTestSupport.h"

#include "TestSupport.h"

#include <QSettings>
#include <QTest>
#include <vips/vips8>

namespace fs = std::filesystem;

namespace morphlane::test {

void makeImage(const fs::path& file, int width, int height)
{
    // A gradient, so that encoders and shrinking have something to work with.
    const vips::VImage x = vips::VImage::xyz(width, height)[0];
    const vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", 3)) + x;
    image.cast(VIPS_FORMAT_UCHAR).write_to_file(file.c_str());
}

void makePDF(const fs::path& file)
{
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Resources << >> /Contents 4 0 R >>",
        "<< /Length 18 >>\nstream\n0 0 m 100 50 l S\nendstream",
    };
    writeFile(file, pdfFromObjects({std::begin(objects), std::end(objects)}));
}

void touch(const fs::path& file)
{
    writeFile(file, "x");
}

std::vector<std::string> choiceIDs(const QuickConvertModel& model)
{
    std::vector<std::string> ids;
    for (const auto& choice : model.choices())
        ids.push_back(choice.id());
    return ids;
}

bool waitForRunEnd(const QuickConvertModel& model, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !std::holds_alternative<QuickConvertModel::Working>(model.phase()); },
                           timeoutMs);
}

QVariant storedSetting(const QString& key)
{
    return QSettings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane")).value(key);
}

void storeSetting(const QString& key, const QVariant& value)
{
    QSettings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane")).setValue(key, value);
}

void forgetFavorites()
{
    QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
    for (const QString& key : settings.allKeys())
        if (key.startsWith(QStringLiteral("favorite.")))
            settings.remove(key);
}

int usageLifetime()
{
    return storedSetting(QStringLiteral("usage.lifetime")).toInt();
}

QKeyEvent keyPress(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    return QKeyEvent(QEvent::KeyPress, key, modifiers, text);
}

} // namespace morphlane::test
