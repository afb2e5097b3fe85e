#include "app/Preferences.h"
#include "TestSupport.h"
#include "app/Defaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTimer>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace morphlane;
using morphlane::test::TempDir;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    // The settings file of this test; `settings` writes it by hand before a store reads it.
    // Every hand-written file gets a name of its own: QSettings keeps a per-process cache of each file, which
    // a rewrite of the same size within the same clock tick would not refresh.
    QString file() const { return QString::fromStdString(path().string()); }
    void settings(const std::string& lines)
    {
        ++m_written;
        test::writeFile(path(), "[General]\n" + lines);
    }
    std::string fileText() const { return test::readFile(path()); }

    TempDir dir;

private:
    std::filesystem::path path() const
    {
        return dir /
               (m_written == 0 ? std::string("Morphlane.conf") : "Morphlane-" + std::to_string(m_written) + ".conf");
    }
    int m_written = 0;
};

// Offers the folder dialog to `answer` every 10 ms once it is on screen, until `answer` returns true; 30 s after
// the dialog first shows it is cancelled so that a failing test cannot hang. The limit is wall-clock time, not a
// number of rounds: on a busy machine the rounds come far apart while the dialog lists its folder.
void whenDialogOpens(std::function<bool(QFileDialog*)> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto shown = std::make_shared<QElapsedTimer>();
    QObject::connect(poll, &QTimer::timeout, [poll, answer, shown] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
                if (!shown->isValid())
                    shown->start();
                const bool giveUp = shown->hasExpired(30000);
                if (giveUp)
                    dialog->reject();
                if (giveUp || answer(dialog)) {
                    poll->stop();
                    poll->deleteLater();
                }
                return;
            }
    });
    poll->start();
}

} // namespace

TEST_F(PreferencesTest, FirstStartGivesTheDefaultsAndWritesNothing)
{
    Defaults defaults(file());
    Preferences preferences(defaults);
    EXPECT_DOUBLE_EQ(preferences.quality(), 0.85);
    EXPECT_FALSE(preferences.outputDir());
    EXPECT_EQ(preferences.compression(), CompressionLevel::balanced);
    EXPECT_FALSE(preferences.stripMetadata());
    EXPECT_EQ(preferences.shortcut(), Shortcut::presets()[0]);
    EXPECT_TRUE(preferences.shareUsage());
    EXPECT_TRUE(preferences.selectResults());
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(PreferencesTest, ReadsStoredValuesAndFallsBackOnUnreadableOnes)
{
    struct Case {
        const char* lines;
        double quality;
        CompressionLevel compression;
        bool strip;
        bool share;
        bool select;
    };
    const Case cases[] = {
        {"quality=0.5\ncompression=strong\nstripMetadata=true\nshareUsage=false\nselectResults=false\n", 0.5,
         CompressionLevel::strong, true, false, false},
        {"quality=1\ncompression=light\nstripMetadata=1\nshareUsage=0\nselectResults=1\n", 1.0, CompressionLevel::light,
         true, false, true},
        {"quality=high\ncompression=extreme\nstripMetadata=no\nshareUsage=maybe\nselectResults=2\n", 0.85,
         CompressionLevel::balanced, false, true, true},
        {"quality=1.7\ncompression=Strong\nstripMetadata=YES\nshareUsage=\nselectResults=@Variant(garbage)\n", 1.7,
         CompressionLevel::balanced, true, true, true},
        {"quality=\"0.3, 0.4\"\ncompression=\nstripMetadata=2\n", 0.85, CompressionLevel::balanced, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        settings(c.lines);
        Defaults defaults(file());
        Preferences preferences(defaults);
        EXPECT_DOUBLE_EQ(preferences.quality(), c.quality);
        EXPECT_EQ(preferences.compression(), c.compression);
        EXPECT_EQ(preferences.stripMetadata(), c.strip);
        EXPECT_EQ(preferences.shareUsage(), c.share);
        EXPECT_EQ(preferences.selectResults(), c.select);
    }
}

TEST_F(PreferencesTest, ReadsTheShortcutFromTheNewKeyTheOlderKeyOrTheDefault)
{
    struct Case {
        const char* lines;
        Shortcut shortcut;
    };
    const auto& presets = Shortcut::presets();
    const Case cases[] = {
        {R"(shortcut.v2="{\"modifiers\":786432}")", presets[2]},
        {R"(shortcut.v2="{\"modifiers\":1572864,\"keyCode\":49,\"keyLabel\":\"Space\"}")",
         Shortcut{0x180000, std::uint16_t(49), QString("Space")}},
        {"shortcut=optionCommand", presets[1]},
        {"shortcut=controlOption", presets[2]},
        {"shortcut=shiftCommand", presets[0]},
        {"shortcut=commandOnly", presets[0]},
        {"shortcut.v2=\"{\\\"keyCode\\\":49}\"\nshortcut=optionCommand", presets[1]},
        {"shortcut.v2=\"{\\\"modifiers\\\":\\\"x\\\"}\"\nshortcut=controlOption", presets[2]},
        {"shortcut.v2=garbage", presets[0]},
        {"shortcut.v2=\"{\\\"modifiers\\\":786432}\"\nshortcut=optionCommand", presets[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        settings(std::string(c.lines) + "\n");
        Defaults defaults(file());
        Preferences preferences(defaults);
        EXPECT_EQ(preferences.shortcut(), c.shortcut);
    }
}

TEST_F(PreferencesTest, AssigningAShortcutKeepsTheOlderKeyAndWinsAtTheNextStart)
{
    settings("shortcut=optionCommand\n");
    {
        Defaults defaults(file());
        Preferences preferences(defaults);
        preferences.setShortcut(Shortcut::presets()[2]);
    }
    const std::string text = fileText();
    EXPECT_NE(text.find("shortcut=optionCommand"), std::string::npos);
    EXPECT_NE(text.find(R"(shortcut.v2={\"modifiers\":786432})"), std::string::npos) << text;
    Defaults defaults(file());
    EXPECT_EQ(Preferences(defaults).shortcut(), Shortcut::presets()[2]);
}

TEST_F(PreferencesTest, EveryAssignmentWritesAtOnceAndSignals)
{
    Defaults defaults(file());
    Preferences preferences(defaults);
    QSignalSpy quality(&preferences, &Preferences::qualityChanged);
    QSignalSpy compression(&preferences, &Preferences::compressionChanged);
    QSignalSpy strip(&preferences, &Preferences::stripMetadataChanged);
    QSignalSpy share(&preferences, &Preferences::shareUsageChanged);
    QSignalSpy select(&preferences, &Preferences::selectResultsChanged);
    QSignalSpy shortcut(&preferences, &Preferences::shortcutChanged);
    QSignalSpy folder(&preferences, &Preferences::outputDirChanged);

    // The current values, assigned again, are still written.
    preferences.setQuality(0.85);
    preferences.setCompression(CompressionLevel::balanced);
    preferences.setStripMetadata(false);
    preferences.setShareUsage(true);
    preferences.setSelectResults(true);
    preferences.setShortcut(Shortcut::presets()[0]);
    preferences.setOutputDir(QStringLiteral("/tmp/out, with comma"));

    for (QSignalSpy* spy : {&quality, &compression, &strip, &share, &select, &shortcut, &folder})
        EXPECT_EQ(spy->count(), 1);
    // Readable by a person, written without waiting for the store to go away.
    const std::string text = fileText();
    for (const char* line :
         {"quality=0.85", "compression=balanced", "stripMetadata=false", "shareUsage=true", "selectResults=true",
          R"(shortcut.v2={\"modifiers\":1179648})", R"(outputDir="/tmp/out, with comma")"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;

    preferences.setQuality(0.3);
    preferences.setCompression(CompressionLevel::strong);
    preferences.setStripMetadata(true);
    preferences.setShareUsage(false);
    preferences.setSelectResults(false);
    Defaults reread(file());
    Preferences next(reread);
    EXPECT_DOUBLE_EQ(next.quality(), 0.3);
    EXPECT_EQ(next.compression(), CompressionLevel::strong);
    EXPECT_TRUE(next.stripMetadata());
    EXPECT_FALSE(next.shareUsage());
    EXPECT_FALSE(next.selectResults());
    EXPECT_EQ(next.outputDir(), QStringLiteral("/tmp/out, with comma"));
}

TEST_F(PreferencesTest, ClearingTheOutputFolderRemovesItsKey)
{
    Defaults defaults(file());
    Preferences preferences(defaults);
    preferences.setOutputDir(QStringLiteral("/tmp/results"));
    EXPECT_TRUE(defaults.contains("outputDir"));
    preferences.setOutputDir(std::nullopt);
    EXPECT_FALSE(defaults.contains("outputDir"));
    EXPECT_EQ(fileText().find("outputDir"), std::string::npos);
    Defaults reread(file());
    EXPECT_FALSE(Preferences(reread).outputDir());
}

TEST_F(PreferencesTest, OutputFolderWithoutTextIsNone)
{
    for (const char* line : {"outputDir=", "outputDir=a, b"}) {
        settings(std::string(line) + "\n");
        Defaults defaults(file());
        EXPECT_FALSE(Preferences(defaults).outputDir()) << line;
    }
}

TEST_F(PreferencesTest, ConvertOptionsTakeTheCurrentValues)
{
    settings("quality=0.4\noutputDir=/tmp/Ergebnisse \xc3\xa9\ncompression=light\nstripMetadata=true\n");
    Defaults defaults(file());
    Preferences preferences(defaults);
    ConvertOptions options = preferences.convertOptions();
    EXPECT_DOUBLE_EQ(options.quality, 0.4);
    EXPECT_EQ(options.outputDir, std::filesystem::path("/tmp/Ergebnisse \xc3\xa9"));
    EXPECT_EQ(options.compression, CompressionLevel::light);
    EXPECT_TRUE(options.stripMetadata);

    preferences.setOutputDir(std::nullopt);
    preferences.setQuality(0.9);
    options = preferences.convertOptions();
    EXPECT_FALSE(options.outputDir);
    EXPECT_DOUBLE_EQ(options.quality, 0.9);
}

TEST_F(PreferencesTest, AFileEditedIntoGarbageGivesDefaultsAndStaysWritable)
{
    test::writeFile(dir / "Morphlane.conf", std::string("\x01\x02[[[ quality\n=== \xff\xfe\n[General\nshortcut.v2={{{\n"
                                                        "\0\0binary",
                                                        50));
    Defaults defaults(file());
    Preferences preferences(defaults);
    EXPECT_DOUBLE_EQ(preferences.quality(), 0.85);
    EXPECT_EQ(preferences.shortcut(), Shortcut::presets()[0]);
    EXPECT_TRUE(preferences.shareUsage());
    preferences.setQuality(0.6);
    Defaults reread(file());
    EXPECT_DOUBLE_EQ(Preferences(reread).quality(), 0.6);
}

TEST_F(PreferencesTest, FavoritesAreKeptPerKind)
{
    Defaults defaults(file());
    Preferences preferences(defaults);
    EXPECT_FALSE(preferences.favorite(FileKind::image));
    preferences.setFavorite(FileKind::image, "group.crop");
    preferences.setFavorite(FileKind::pdf, "combinedPDF");
    EXPECT_EQ(preferences.favorite(FileKind::image), "group.crop");
    EXPECT_EQ(preferences.favorite(FileKind::pdf), "combinedPDF");
    EXPECT_FALSE(preferences.favorite(FileKind::video));
    EXPECT_NE(fileText().find("favorite.image=group.crop"), std::string::npos);
}

TEST_F(PreferencesTest, ChoosingTheOutputFolder)
{
    const QString chosen = QString::fromStdString((dir / "chosen").string());
    QDir().mkpath(chosen);
    Defaults defaults(file());
    Preferences preferences(defaults);
    preferences.setOutputDir(QStringLiteral("/tmp/before"));

    // Cancelled: nothing changes.
    whenDialogOpens([](QFileDialog* dialog) {
        dialog->reject();
        return true;
    });
    preferences.chooseOutputFolder();
    EXPECT_EQ(preferences.outputDir(), QStringLiteral("/tmp/before"));

    // Accepted: the folder is stored.
    QString buttonText;
    whenDialogOpens([&](QFileDialog* dialog) {
        // The dialog lists folders in the background: wait until the folder is really selected. selectFile leaves
        // the name field alone while it has the keyboard focus, which the dialog gives it once it is active.
        buttonText = dialog->labelText(QFileDialog::Accept);
        if (QWidget* focused = dialog->focusWidget())
            focused->clearFocus();
        dialog->selectFile(chosen);
        if (dialog->selectedFiles().value(0) != chosen)
            return false;
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
    preferences.chooseOutputFolder();
    EXPECT_EQ(buttonText, "Save Here");
    EXPECT_EQ(preferences.outputDir(), chosen);
    Defaults reread(file());
    EXPECT_EQ(Preferences(reread).outputDir(), chosen);
}
