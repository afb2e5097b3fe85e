#include "EventLoopWait.h"
#include "OnboardingTestSupport.h"
#include "onboarding/FolderAccess.h"

#include <QDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace morphlane {
namespace {

namespace fs = std::filesystem;
using test::FakeSession;

const fs::path& home()
{
    static const fs::path path = QDir::homePath().toStdString();
    return path;
}

// The three folders of the test's home, made listable (or cleared away) for one test.
class HomeFolders : public testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    static void makeAll() { make({"Desktop", "Documents", "Downloads"}); }
    static void make(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            fs::create_directories(home() / name);
    }
    // A model of `session` that polls until it counts `folders`.
    static std::unique_ptr<OnboardingModel> polledModel(FakeSession& session, int folders)
    {
        auto model = session.makeModel();
        model->startPolling();
        EXPECT_TRUE(test::waitUntil([&] { return model->foldersGranted() == folders; }, 5000));
        return model;
    }
    static void clear()
    {
        std::error_code error;
        for (const char* name : {"Desktop", "Documents", "Downloads"}) {
            fs::permissions(home() / name, fs::perms::owner_all, error);
            fs::remove_all(home() / name, error);
        }
        fs::remove(home() / ".config/user-dirs.dirs", error);
    }
};

TEST_F(HomeFolders, AreTheXdgDesktopDocumentsAndDownloadsFoldersInThatOrder)
{
    EXPECT_EQ(FolderAccess::folders(),
              (std::array<fs::path, 3>{home() / "Desktop", home() / "Documents", home() / "Downloads"}));

    std::ofstream(home() / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    EXPECT_EQ(FolderAccess::folders()[1], home() / "Papers");
}

TEST(FolderAccess, CountsTheFoldersThatCanBeListed)
{
    struct Case {
        const char* name;
        void (*documents)(const fs::path&);
        int expected;
    };
    const Case cases[] = {
        {"all three", [](const fs::path& folder) { fs::create_directories(folder / "inside"); }, 3},
        {"an empty Documents", [](const fs::path& folder) { fs::create_directories(folder); }, 3},
        {"no Documents", [](const fs::path&) {}, 2},
        {"Documents is a file", [](const fs::path& folder) { std::ofstream(folder) << "x"; }, 2},
        {"Documents is a dangling link",
         [](const fs::path& folder) { fs::create_symlink(folder.parent_path() / "gone", folder); }, 2},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        fs::create_directories(root / "Desktop");
        fs::create_directories(root / "Downloads");
        c.documents(root / "Documents");
        EXPECT_EQ(FolderAccess::listableCount({root / "Desktop", root / "Documents", root / "Downloads"}), c.expected)
            << c.name;
    }
    EXPECT_EQ(FolderAccess::listableCount({fs::path(), fs::path(), fs::path()}), 0);
}

TEST(FolderAccess, AnUnreadableDocumentsFolderDoesNotCount)
{
    test::TempDir root;
    for (const char* name : {"Desktop", "Documents", "Downloads"})
        fs::create_directories(root / name);
    fs::permissions(root / "Documents", fs::perms::none);
    if (::access((root / "Documents").c_str(), R_OK) == 0) {
        fs::permissions(root / "Documents", fs::perms::owner_all);
        GTEST_SKIP() << "this user reads folders whatever their permissions";
    }
    EXPECT_EQ(FolderAccess::listableCount({root / "Desktop", root / "Documents", root / "Downloads"}), 2);
    fs::permissions(root / "Documents", fs::perms::owner_all);
}

TEST_F(HomeFolders, PollingCountsNoFolderUntilTheyWereAskedForThenTheRealCount)
{
    makeAll();
    FakeSession session;
    const auto model = session.makeModel();
    model->startPolling();
    test::settle(300);
    EXPECT_EQ(model->foldersGranted(), 0);
    EXPECT_FALSE(session.defaults.contains(FolderAccess::askedKey));

    model->requestFolders();
    EXPECT_EQ(session.defaults.boolean(FolderAccess::askedKey), true);
    ASSERT_TRUE(test::waitUntil([&] { return model->foldersGranted() == 3; }, 5000));
    EXPECT_EQ(session.sounds, std::vector<SystemSound>{SystemSound::pop});

    // From now on every poll reads the folders.
    fs::remove_all(home() / "Documents");
    ASSERT_TRUE(test::waitUntil([&] { return model->foldersGranted() == 2; }, 5000));
    EXPECT_EQ(session.folderSettingsOpened, 0);
}

TEST_F(HomeFolders, AskingAgainWithAFolderMissingOpensTheSettingsAndWithAllThreeCountsAgain)
{
    FakeSession session;
    session.defaults.set(FolderAccess::askedKey, true);
    make({"Desktop", "Downloads"});
    const auto model = polledModel(session, 2);
    model->stopPolling();

    model->requestFolders();
    EXPECT_EQ(session.folderSettingsOpened, 1);

    makeAll();
    model->startPolling();
    ASSERT_TRUE(test::waitUntil([&] { return model->foldersGranted() == 3; }, 5000));
    model->stopPolling();
    EXPECT_TRUE(session.sounds.empty()); // a count found by polling is silent
    int announced = 0;
    QObject::connect(model.get(), &OnboardingModel::foldersGrantedChanged, [&](int) { ++announced; });
    model->requestFolders();
    ASSERT_TRUE(test::waitUntil([&] { return announced == 1; }, 5000));
    EXPECT_EQ(session.folderSettingsOpened, 1);
    EXPECT_EQ(session.sounds, std::vector<SystemSound>{SystemSound::pop});
}

TEST(OnboardingProbes, KeyboardAccessGrantedLaterReinstallsTheTriggerWithPopAndALossIsSilent)
{
    FakeSession session;
    session.trusted = true;
    auto model = session.makeModel();
    EXPECT_TRUE(model->accessibility());
    model->startPolling();
    EXPECT_EQ(session.triggerReinstalls, 0);
    EXPECT_TRUE(session.sounds.empty());

    session.trusted = false;
    model = session.makeModel();
    model->startPolling();
    EXPECT_FALSE(model->accessibility());
    session.trusted = true;
    ASSERT_TRUE(test::waitUntil([&] { return model->accessibility(); }, 3000)); // the one-second poll
    EXPECT_EQ(session.triggerReinstalls, 1);
    EXPECT_EQ(session.sounds, std::vector<SystemSound>{SystemSound::pop});

    session.trusted = false;
    ASSERT_TRUE(test::waitUntil([&] { return !model->accessibility(); }, 3000));
    EXPECT_EQ(session.sounds.size(), 1u);
}

TEST(OnboardingProbes, FileManagerStateFollowsThePollAndItsRequest)
{
    FakeSession session;
    const auto model = session.makeModel();
    session.finder = FinderAccess::State::granted;
    model->startPolling();
    ASSERT_TRUE(test::waitUntil([&] { return model->finder() == FinderAccess::State::granted; }, 3000));
    EXPECT_EQ(session.sounds, std::vector<SystemSound>{SystemSound::pop});
    EXPECT_EQ(session.finderAsks, 0); // polling never asks
    model->stopPolling();

    // Denied: the request opens the settings and probes nothing.
    session.finder = FinderAccess::State::denied;
    model->startPolling();
    ASSERT_TRUE(test::waitUntil([&] { return model->finder() == FinderAccess::State::denied; }, 3000));
    model->stopPolling();
    model->requestFinder();
    EXPECT_EQ(session.automationSettingsOpened, 1);
    EXPECT_EQ(session.finderAsks, 0);

    // Not determined: the request asks and publishes the answer.
    FakeSession fresh;
    const auto other = fresh.makeModel();
    fresh.finder = FinderAccess::State::granted;
    other->requestFinder();
    EXPECT_EQ(fresh.finderAsks, 1);
    EXPECT_EQ(other->finder(), FinderAccess::State::granted);
    EXPECT_EQ(fresh.automationSettingsOpened, 0);
}

TEST_F(HomeFolders, TwoOfThreeWithTwoFoldersAndAllThreeWithThree)
{
    FakeSession session;
    session.trusted = true;
    session.finder = FinderAccess::State::granted;
    session.defaults.set(FolderAccess::askedKey, true);
    make({"Desktop", "Downloads"});
    const auto model = polledModel(session, 2);
    EXPECT_EQ(model->grantedCount(), 2);
    EXPECT_FALSE(model->permissionsReady());
    make({"Documents"});
    ASSERT_TRUE(test::waitUntil([&] { return model->foldersGranted() == 3; }, 5000));
    EXPECT_EQ(model->grantedCount(), 3);
    EXPECT_TRUE(model->permissionsReady());
}

TEST(OnboardingProbes, KeyboardSettingsOpenOnRequestAndTheStateWaitsForThePoll)
{
    FakeSession session;
    const auto model = session.makeModel();
    model->requestAccessibility();
    EXPECT_EQ(session.keyboardSettingsOpened, 1);
    EXPECT_FALSE(model->accessibility());
}

TEST(FinderAccess, WithoutX11TheSelectionCannotBeRead)
{
    // These tests run on the offscreen platform: no X server, no XTest.
    EXPECT_EQ(FinderAccess::check(false), FinderAccess::State::denied);
    EXPECT_EQ(FinderAccess::check(true), FinderAccess::State::denied);
}

TEST(OnboardingProbes, ALateProbeAnswerAfterTheGuideClosedIsDropped)
{
    FakeSession session;
    session.defaults.set(FolderAccess::askedKey, true);
    auto model = session.makeModel();
    model->startPolling();
    model.reset();
    test::settle(200); // the answer of the probe started above arrives for a model that is gone
    SUCCEED();
}

} // namespace
} // namespace morphlane
