#include "awTestTempFolder.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

TEST(TempFolder, IsMadeInTheTemporaryFolderAndRemovedWithEverythingInIt)
{
    awTest::TempFolder outer;
    std::string inner;
    {
        awTest::ScopedEnv tmp("TMPDIR", outer.path().c_str());
        awTest::TempFolder folder("vqNamed");
        inner = folder.path();
        EXPECT_EQ(inner.rfind(outer.path() + "/vqNamed.", 0), 0u) << inner;
        ASSERT_TRUE(awTest::writeFile(folder / "deep/er/file.txt", "x"));
        ASSERT_TRUE(awTest::writeFile(folder / "b.txt", "b"));
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"b.txt", "deep"}));
        EXPECT_EQ(awTest::readFile(folder / "deep/er/file.txt"), "x");
    }
    EXPECT_FALSE(awTest::exists(inner));
    EXPECT_TRUE(outer.entries().empty());
}

TEST(TempFolder, RemovalLeavesWhatLinksPointAt)
{
    awTest::TempFolder outside;
    ASSERT_TRUE(awTest::writeFile(outside / "keep/kept.txt", "kept"));
    std::string path;
    {
        awTest::TempFolder folder;
        path = folder.path();
        ASSERT_EQ(::symlink((outside / "keep").c_str(), (folder / "link").c_str()), 0);
        ASSERT_EQ(::symlink((outside / "keep/kept.txt").c_str(), (folder / "filelink").c_str()), 0);
        EXPECT_TRUE(awTest::exists(folder / "link"));
    }
    EXPECT_FALSE(awTest::exists(path));
    EXPECT_EQ(awTest::readFile(outside / "keep/kept.txt"), "kept");
}

// Run as an unprivileged user, where a folder's mode really keeps its entries in place.
TEST(TempFolder, RemovesFoldersTheTestMadeReadOnly)
{
    const awTest::ChildOutcome outcome = awTest::runInChild(
        [] {
            ::setenv("TMPDIR", "/tmp", 1); // the given TMPDIR may be closed to the unprivileged user
            std::string path;
            {
                awTest::TempFolder folder;
                path = folder.path();
                if (path.empty() || !awTest::writeFile(folder / "ro/inside.txt", "x"))
                    return 1;
                if (::chmod((folder / "ro").c_str(), 0555) != 0 || ::chmod(path.c_str(), 0555) != 0)
                    return 2;
                if (::unlink((folder / "ro/inside.txt").c_str()) == 0)
                    return 3; // the mode did not hold: the test would prove nothing
            }
            return awTest::exists(path) ? 4 : 0;
        },
        awTest::ChildLimits{-1, true});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
}

// A death test's child in the threadsafe style runs the test again up to the statement and ends
// with exit(), never unwinding: the folders it made on the way (a fixture's caches folder) go
// with it, while a forked child leaves its parent's folders alone.
TEST(TempFolder, AChildThatExitsRemovesItsOwnFoldersButNotItsParents)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    awTest::TempFolder outer("vqDeathTest");
    const awTest::ScopedEnv tmp("TMPDIR", outer.path().c_str());
    awTest::TempFolder fixtureCaches("vqpages");
    ASSERT_TRUE(awTest::writeFile(fixtureCaches / "swap", "pages"));
    EXPECT_EXIT(
        {
            awTest::TempFolder inner("vqInner");
            (void)awTest::writeFile(inner / "file", "x");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    // The child made its own outer folder inside this one: nothing of it may remain.
    EXPECT_EQ(outer.entries(), std::vector<std::string>{fixtureCaches.path().substr(outer.path().size() + 1)});

    const awTest::ChildOutcome forked = awTest::runInChild([]() -> int { std::exit(0); });
    ASSERT_TRUE(forked.ran);
    EXPECT_EQ(awTest::readFile(fixtureCaches / "swap"), "pages");
}
