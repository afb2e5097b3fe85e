#include "GestureSupport.h"

#include "EventLoopWait.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

#include <unistd.h>

namespace morphlane::test {

QRect changedBox(const QImage& before, const QImage& now)
{
    if (before.size() != now.size())
        return {};
    QRect box;
    for (int y = 0; y < now.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        for (int x = 0; x < now.width(); ++x)
            if (a[x] != b[x])
                box = box.united(QRect(x, y, 1, 1));
    }
    return box;
}

std::size_t filesIn(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

std::filesystem::path writePhoto(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::filesystem::path photo = folder / "photo.png";
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    EXPECT_TRUE(image.save(QString::fromStdString(photo.string())));
    return photo;
}

void startMorphlane(QProcess& morphlane)
{
    {
        QSettings settings(QStringLiteral("Morphlane"), QStringLiteral("Morphlane"));
        settings.setValue(QStringLiteral("onboardingComplete"), true);
        settings.setValue(QStringLiteral("selectResults"), false);
        settings.setValue(QStringLiteral("shareUsage"), false);
    }
    morphlane.setProcessChannelMode(QProcess::ForwardedChannels);
    morphlane.start(QStringLiteral(MORPHLANE_EXECUTABLE), {});
    const QString socket =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/morphlane-%1.socket").arg(::getuid());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(socket); }, 60000)) << "the program never listened";
}

void endMorphlane(QProcess& morphlane)
{
    morphlane.terminate();
    if (!morphlane.waitForFinished(10000))
        morphlane.kill();
    morphlane.waitForFinished();
}

} // namespace morphlane::test
