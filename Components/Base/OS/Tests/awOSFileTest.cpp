#include "awOSFile.h"

#include "awOSDirectoryIterator.h"
#include "awOSFileFactory.h"
#include "awOSFileStatus.h"
#include "awOSFilename.h"
#include "awOSLocalFileTransport.h"
#include "awTestChildProcess.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

awString::IString u(const std::string& s)
{
    return awString::IString(s.c_str(), awString::eUTF8);
}

std::string message(const awUtil::Error& e)
{
    return e.message();
}

std::vector<std::string> names(const aw::vector<awString::IString>& list)
{
    std::vector<std::string> out;
    for (const awString::IString& s : list)
        out.push_back(s.asUTF8());
    std::sort(out.begin(), out.end());
    return out;
}

// The text of the symbolic link at path; empty when path is no link.
std::string linkText(const std::string& path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
}

// A folder "src" with links of every kind: out of the tree to a folder and to a file (in the
// folder "outside"), relative inside it, and dangling.
void makeTreeWithLinks(const awTest::TempFolder& dir)
{
    awTest::writeFile(dir / "outside/secret.txt", "outside");
    awTest::writeFile(dir / "src/own.txt", "own");
    awTest::writeFile(dir / "src/sub/deep.txt", "deep");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "src/folder-link").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "outside/secret.txt").c_str(), (dir / "src/sub/file-link").c_str()), 0);
    ASSERT_EQ(::symlink("own.txt", (dir / "src/relative").c_str()), 0);
    ASSERT_EQ(::symlink("missing", (dir / "src/dangling").c_str()), 0);
}

// What makeTreeWithLinks made, found at folder: files with their bytes, links as links.
void expectTreeWithLinks(const awTest::TempFolder& dir, const std::string& folder)
{
    EXPECT_EQ(awTest::readFile(folder + "/own.txt"), "own");
    EXPECT_EQ(awTest::readFile(folder + "/sub/deep.txt"), "deep");
    EXPECT_EQ(linkText(folder + "/folder-link"), dir / "outside");
    EXPECT_EQ(linkText(folder + "/sub/file-link"), dir / "outside/secret.txt");
    EXPECT_EQ(linkText(folder + "/relative"), "own.txt");
    EXPECT_EQ(linkText(folder + "/dangling"), "missing");
    EXPECT_EQ(awTest::readFile(dir / "outside/secret.txt"), "outside");
    std::vector<std::string> outside;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "outside"))
        outside.push_back(entry.path().filename().string());
    EXPECT_EQ(outside, std::vector<std::string>{"secret.txt"});
}

// A writable folder on another file system than path, or empty when there is none.
std::string otherFileSystem(const std::string& path)
{
    struct stat here;
    if (::stat(path.c_str(), &here) != 0)
        return std::string();
    for (const char* candidate : {"/dev/shm", "/run", "/var/tmp", "/tmp"}) {
        struct stat there;
        if (::stat(candidate, &there) == 0 && S_ISDIR(there.st_mode) && there.st_dev != here.st_dev &&
            ::access(candidate, W_OK | X_OK) == 0)
            return candidate;
    }
    return std::string();
}

} // namespace

TEST(awOSFile, ErrorTableHasTheFixedTexts)
{
    const char* const expected[] = {
        "", "Not Implemented", "File Exists", "End Of File", "An I/O problem has occurred",
        "No write permission", "No read permission", "No Overwrite permission", "File is not open",
        "File is open", "Resource is not a directory", "Resource is not a file", "The path is too long",
        "The directory is not empty", "ErrSyscall", "The URL is invalid", "Permission Denied",
        "Authentication Failed", "File does not exist", "Cannot become the parent of a root directory",
    };
    for (int code = 0; code < awOS::File::eCodeCount; ++code) {
        SCOPED_TRACE(code);
        EXPECT_STREQ(awOS::File::ErrMsgs[code], expected[code]);
        const awUtil::Error e = awOS::File::getError(code);
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(message(e), expected[code]);
    }
}

TEST(awOSFile, FactoryMapsFileUrlsToPaths)
{
    const struct {
        const wchar_t* text;
        const wchar_t* path;
    } cases[] = {
        {L"file:///tmp/x", L"/tmp/x"},
        {L"file:/tmp/x", L"/tmp/x"},
        {L"c:/tmp", L"c:/tmp"},
        {L"/plain/path", L"/plain/path"},
        {L"relative", L"relative"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(awString::IString(c.text).asUTF8()));
        awOS::File f{awString::IString(c.text)};
        EXPECT_EQ(std::wstring(f.getFullName().asWChar()), c.path);
        EXPECT_EQ(std::wstring(f.transport()->getTransportName().asWChar()), L"LocalFileTransport");
    }
}

TEST(awOSFile, ReadsInBlocksWithEndOfFileOnTheLastOne)
{
    awTest::TempFolder dir;
    const std::string path = dir / "data.bin";
    std::string bytes(10000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    awTest::writeFile(path, bytes);

    awOS::File f(u(path));
    ASSERT_EQ(f.open(awOS::File::eRead).code(), 0);
    std::string got;
    char buffer[4096];
    const unsigned long expectedSizes[] = {4096, 4096, 1808};
    const int expectedCodes[] = {0, 0, 3};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        unsigned long done = 0;
        const awUtil::Error e = f.read(buffer, sizeof buffer, &done);
        EXPECT_EQ(done, expectedSizes[i]);
        EXPECT_EQ(e.code(), expectedCodes[i]);
        got.append(buffer, done);
        if (i == 2) {
            EXPECT_EQ(message(e), "End Of File");
        }
    }
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(f.close().code(), 0);
}

TEST(awOSFile, ReadErrorIsReportedNotTakenForAnEmptyRead)
{
    // A folder opens as a stream but every read fails: it must not look like "no error, 0 bytes".
    awTest::TempFolder dir;
    awOS::LocalFileTransport folder(u(dir.path()));
    ASSERT_EQ(folder.open(awOS::File::eRead).code(), 0);
    char buffer[16];
    unsigned long done = 99;
    EXPECT_EQ(folder.read(buffer, sizeof buffer, &done).code(), awOS::File::eIOError);
    EXPECT_EQ(done, 0u);
    (void)folder.close();

    // A stream opened for writing only cannot be read either.
    awOS::File out(u(dir / "w.txt"));
    ASSERT_EQ(out.open(awOS::File::eWrite).code(), 0);
    EXPECT_EQ(out.read(buffer, sizeof buffer, &done).code(), awOS::File::eIOError);
    EXPECT_EQ(out.close().code(), 0);
}

TEST(awOSFile, OpenCloseAndStateErrors)
{
    awTest::TempFolder dir;
    awOS::File missing(u(dir / "missing.txt"));
    awUtil::Error e = missing.open(awOS::File::eText | awOS::File::eRead);
    EXPECT_EQ(e.code(), 18);
    EXPECT_EQ(message(e), "File does not exist");
    e = missing.close();
    EXPECT_EQ(e.code(), 8);
    EXPECT_EQ(message(e), "File is not open");

    awOS::File f(u(dir / "text.txt"));
    ASSERT_EQ(f.open(awOS::File::eText | awOS::File::eWrite | awOS::File::eCreate).code(), 0);
    e = f.open(awOS::File::eWrite);
    EXPECT_EQ(e.code(), 9);
    EXPECT_EQ(message(e), "File is open");
    EXPECT_EQ(f.makeDirectory().code(), 9);
    EXPECT_EQ(f.makeDirectoryAll().code(), 9);
    EXPECT_EQ(f.deleteSelf(awOS::File::eDeleteOne).code(), 9);
    awOS::File other(u(dir / "other.txt"));
    EXPECT_EQ(f.copyTo(other).code(), 9);
    unsigned long done = 0;
    EXPECT_EQ(f.write("hello", 5, &done).code(), 0);
    EXPECT_EQ(done, 5u);
    EXPECT_EQ(f.close().code(), 0);
    EXPECT_EQ(f.close().code(), 8);
    EXPECT_EQ(awTest::readFile(dir / "text.txt"), "hello");

    // Append keeps what is there.
    ASSERT_EQ(f.open(awOS::File::eAppend).code(), 0);
    EXPECT_EQ(f.write(" world", 6, nullptr).code(), 0);
    EXPECT_EQ(f.close().code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "text.txt"), "hello world");

    // A closed handle cannot be read or written.
    char c;
    EXPECT_EQ(f.read(&c, 1, nullptr).code(), 4);
    EXPECT_EQ(f.write(&c, 1, nullptr).code(), 4);
}

TEST(awOSFile, AFullDiskFailsTheWriteAndTheClose)
{
    if (::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    awOS::File full(awString::IString(L"/dev/full"));
    ASSERT_EQ(full.open(awOS::File::eWrite).code(), 0);
    // Even a small block is written out at once, so its failure is its own.
    unsigned long done = 99;
    EXPECT_EQ(full.write("abc", 3, &done).code(), awOS::File::eIOError);
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(full.close().code(), awOS::File::eIOError);
}

// A file-size limit refuses the writes part way, as a full disk would. Writes through stdio used
// to report success for the blocks after the failing one, and the counts took in bytes that never
// reached the file.
TEST(awOSFile, AfterAFailedWriteEveryWriteFailsAndCountsOnlyWhatReachedTheFile)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "appended.bin", std::string(4000, 'a'));
    const awTest::ChildOutcome outcome = awTest::runInChild(
        [&dir] {
            // 0 when the writes behave; otherwise the first thing that went wrong.
            const auto writeUntilRefused = [](const std::string& path, int flags, unsigned long room) {
                awOS::File file(u(path));
                if (file.open(flags).failed())
                    return 1;
                const std::string block(1500, 'x');
                unsigned long reached = 0;
                int firstFailure = -1;
                for (int i = 0; i < 12; ++i) {
                    unsigned long done = 12345;
                    const awUtil::Error e = file.write(block.data(), block.size(), &done);
                    reached += done;
                    if (e.ok() && firstFailure >= 0)
                        return 2;   // a write after the failure passed
                    if (e.failed() && e.code() != awOS::File::eIOError)
                        return 3;
                    if (e.failed() && firstFailure < 0)
                        firstFailure = i;
                }
                if (firstFailure != static_cast<int>(room / 1500))
                    return 4;   // the block that reached the limit failed, not a later one
                if (reached != room)
                    return 5;   // the counts add up to what is in the file
                return file.close().code() == awOS::File::eIOError ? 0 : 6;
            };
            const int written = writeUntilRefused(dir / "written.bin", awOS::File::eWrite, 10000);
            const int appended = writeUntilRefused(dir / "appended.bin", awOS::File::eAppend, 6000);
            return written != 0 ? written : appended != 0 ? 10 + appended : 0;
        },
        awTest::ChildLimits{10000, false});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(awTest::readFile(dir / "written.bin"), std::string(10000, 'x'));
    EXPECT_EQ(awTest::readFile(dir / "appended.bin"), std::string(4000, 'a') + std::string(6000, 'x'));
}

TEST(awOSFile, CopyToRefusesItselfAndLeavesItIntact)
{
    awTest::TempFolder dir;
    const std::string path = dir / "doc.txt";
    awTest::writeFile(path, "precious");
    ASSERT_EQ(::link(path.c_str(), (dir / "hard.txt").c_str()), 0);
    ASSERT_EQ(::symlink(path.c_str(), (dir / "soft.txt").c_str()), 0);

    awOS::File source(u(path));
    const char* const targets[] = {"doc.txt", "hard.txt", "soft.txt"};
    for (const char* t : targets) {
        SCOPED_TRACE(t);
        awOS::File target(u(dir / t));
        const awUtil::Error e = source.copyTo(target);
        EXPECT_EQ(e.code(), 7);
        EXPECT_EQ(message(e), "No Overwrite permission");
        EXPECT_EQ(awTest::readFile(path), "precious");
    }
}

TEST(awOSFile, CopyToCopiesFilesAndMergesFolders)
{
    awTest::TempFolder dir;
    const std::string big(10000, 'q');
    awTest::writeFile(dir / "a.bin", big);
    awOS::File a(u(dir / "a.bin"));
    awOS::File b(u(dir / "b.bin"));
    ASSERT_EQ(a.copyTo(b).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "b.bin"), big);

    // Onto an existing file: replaced.
    awTest::writeFile(dir / "c.bin", "old");
    awOS::File c(u(dir / "c.bin"));
    ASSERT_EQ(a.copyTo(c).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "c.bin"), big);

    // A missing source leaves no target behind.
    awOS::File missing(u(dir / "missing"));
    awOS::File nothing(u(dir / "nothing"));
    EXPECT_EQ(missing.copyTo(nothing).code(), 18);
    EXPECT_FALSE(awTest::exists(dir / "nothing"));

    // Folder onto an existing folder: entries merge in.
    ::mkdir((dir / "src").c_str(), 0777);
    ::mkdir((dir / "src/sub").c_str(), 0777);
    awTest::writeFile(dir / "src/one.txt", "1");
    awTest::writeFile(dir / "src/sub/two.txt", "2");
    ::mkdir((dir / "dst").c_str(), 0777);
    awTest::writeFile(dir / "dst/keep.txt", "k");
    awOS::File src(u(dir / "src"));
    awOS::File dst(u(dir / "dst"));
    ASSERT_EQ(src.copyTo(dst).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "dst/one.txt"), "1");
    EXPECT_EQ(awTest::readFile(dir / "dst/sub/two.txt"), "2");
    EXPECT_EQ(awTest::readFile(dir / "dst/keep.txt"), "k");

    // A folder into itself would copy its own copy again and again.
    awOS::File inside(u(dir / "src/sub/copy"));
    EXPECT_EQ(src.copyTo(inside).code(), 7);
    EXPECT_FALSE(awTest::exists(dir / "src/sub/copy"));
}

TEST(awOSFile, MoveToRenamesAndRefusesMissingSources)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "from.txt", "moved");
    awOS::File from(u(dir / "from.txt"));
    awOS::File to(u(dir / "to.txt"));
    ASSERT_EQ(from.moveTo(to).code(), 0);
    EXPECT_FALSE(awTest::exists(dir / "from.txt"));
    EXPECT_EQ(awTest::readFile(dir / "to.txt"), "moved");
    EXPECT_EQ(from.moveTo(to).code(), 18);
}

TEST(awOSFile, CopiesTakeLinksAsLinks)
{
    awTest::TempFolder dir;
    makeTreeWithLinks(dir);
    awOS::File src(u(dir / "src"));
    awOS::File dst(u(dir / "dst"));
    ASSERT_EQ(src.copyTo(dst).code(), 0);
    expectTreeWithLinks(dir, dir / "dst");
    expectTreeWithLinks(dir, dir / "src");

    // A link given as the thing to copy is copied as a link too, also over a file or a link...
    awTest::writeFile(dir / "old.txt", "old");
    for (const char* target : {"copied-link", "old.txt", "dst/relative"}) {
        SCOPED_TRACE(target);
        awOS::File link(u(dir / "src/folder-link"));
        awOS::File to(u(dir / target));
        EXPECT_EQ(link.copyTo(to).code(), 0);
        EXPECT_EQ(linkText(dir / target), dir / "outside");
    }
    // ...but never over a folder.
    awOS::File link(u(dir / "src/folder-link"));
    awOS::File folder(u(dir / "dst/sub"));
    EXPECT_EQ(link.copyTo(folder).code(), awOS::File::eIOError);
    EXPECT_EQ(awTest::readFile(dir / "dst/sub/deep.txt"), "deep");
}

// A move that cannot rename (across file systems, or onto a folder that is not empty) copies and
// then deletes. It used to follow links out of the tree and then fail with 13, leaving both.
TEST(awOSFile, MovesThatCopyTakeLinksAsLinksAndRemoveTheWholeSource)
{
    awTest::TempFolder dir;
    makeTreeWithLinks(dir);
    // The copy-and-delete path itself, as a move to another file system takes it.
    awOS::LocalFileTransport from(u(dir / "src"));
    awOS::LocalFileTransport to(u(dir / "moved"));
    ASSERT_EQ(from.awOS::FileTransport::moveTo(to).code(), 0);
    EXPECT_FALSE(awTest::exists(dir / "src"));
    expectTreeWithLinks(dir, dir / "moved");

    // Onto a folder that is not empty, which rename refuses.
    makeTreeWithLinks(dir);
    awTest::writeFile(dir / "full/keep.txt", "keep");
    awOS::File src(u(dir / "src"));
    awOS::File full(u(dir / "full"));
    ASSERT_EQ(src.moveTo(full).code(), 0);
    EXPECT_FALSE(awTest::exists(dir / "src"));
    expectTreeWithLinks(dir, dir / "full");
    EXPECT_EQ(awTest::readFile(dir / "full/keep.txt"), "keep");

    // A link on its own, dangling or not.
    awOS::File dangling(u(dir / "full/dangling"));
    awOS::File movedLink(u(dir / "moved-link"));
    ASSERT_EQ(dangling.moveTo(movedLink).code(), 0);
    EXPECT_EQ(linkText(dir / "moved-link"), "missing");
    EXPECT_FALSE(awTest::exists(dir / "full/dangling"));
}

TEST(awOSFile, AMoveToAnotherFileSystemTakesLinksAsLinks)
{
    awTest::TempFolder dir;
    const std::string other = otherFileSystem(dir.path());
    if (other.empty())
        GTEST_SKIP() << "no writable folder on another file system";
    std::unique_ptr<awTest::TempFolder> there;
    {
        awTest::ScopedEnv tmp("TMPDIR", other.c_str());
        there = std::make_unique<awTest::TempFolder>();
    }
    makeTreeWithLinks(dir);
    awOS::File src(u(dir / "src"));
    awOS::File moved(u(*there / "moved"));
    ASSERT_EQ(src.moveTo(moved).code(), 0);
    EXPECT_FALSE(awTest::exists(dir / "src"));
    expectTreeWithLinks(dir, *there / "moved");
}

// A file-size limit stops the copy of the large file part way, as a full disk would.
TEST(awOSFile, AFailedMoveRemovesItsPartialCopyAndKeepsTheSource)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "src/small.txt", "small");
    awTest::writeFile(dir / "src/large.bin", std::string(20000, 'l'));
    awTest::writeFile(dir / "existing/keep.txt", "keep");
    const awTest::ChildOutcome outcome = awTest::runInChild(
        [&dir] {
            awOS::LocalFileTransport from(u(dir / "src"));
            awOS::LocalFileTransport fresh(u(dir / "fresh"));
            awOS::LocalFileTransport existing(u(dir / "existing"));
            const bool freshFailed = from.awOS::FileTransport::moveTo(fresh).failed();
            const bool existingFailed = from.awOS::FileTransport::moveTo(existing).failed();
            return (freshFailed ? 0 : 1) | (existingFailed ? 0 : 2);
        },
        awTest::ChildLimits{10000, false});
    ASSERT_TRUE(outcome.ran);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_FALSE(awTest::exists(dir / "fresh"));   // the partial copy is gone
    EXPECT_EQ(awTest::readFile(dir / "src/small.txt"), "small");
    EXPECT_EQ(awTest::readFile(dir / "src/large.bin"), std::string(20000, 'l'));
    EXPECT_EQ(awTest::readFile(dir / "existing/keep.txt"), "keep");   // what was there stays
}

TEST(awOSFile, DeletesFilesAndFolders)
{
    awTest::TempFolder dir;
    ::mkdir((dir / "tree").c_str(), 0777);
    ::mkdir((dir / "tree/sub").c_str(), 0777);
    awTest::writeFile(dir / "tree/a.txt", "a");
    awTest::writeFile(dir / "tree/sub/b.txt", "b");

    awOS::File tree(u(dir / "tree"));
    const awUtil::Error e = tree.deleteSelf(awOS::File::eDeleteOne);
    EXPECT_EQ(e.code(), 13);
    EXPECT_EQ(message(e), "The directory is not empty");
    EXPECT_TRUE(awTest::exists(dir / "tree/a.txt"));
    EXPECT_EQ(tree.deleteSelf(awOS::File::eDeleteRecursive).code(), 0);
    EXPECT_FALSE(awTest::exists(dir / "tree"));

    awTest::writeFile(dir / "f.txt", "f");
    awOS::File f(u(dir / "f.txt"));
    EXPECT_EQ(f.deleteSelf(awOS::File::eDeleteOne).code(), 0);
    EXPECT_FALSE(awTest::exists(dir / "f.txt"));
    EXPECT_EQ(f.deleteSelf(awOS::File::eDeleteOne).code(), 4);
}

TEST(awOSFile, RecursiveDeleteRemovesLinksWithoutFollowingThem)
{
    awTest::TempFolder dir;
    // Outside the tree: a folder and a file that links inside the tree point at.
    ::mkdir((dir / "outside").c_str(), 0777);
    ::mkdir((dir / "outside/deep").c_str(), 0777);
    awTest::writeFile(dir / "outside/keep.txt", "keep");
    awTest::writeFile(dir / "outside/deep/keep2.txt", "keep");
    awTest::writeFile(dir / "lonely.txt", "keep");

    ::mkdir((dir / "tree").c_str(), 0777);
    ::mkdir((dir / "tree/sub").c_str(), 0777);
    awTest::writeFile(dir / "tree/sub/mine.txt", "mine");
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "tree/folderlink").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "tree/sub/deeplink").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "lonely.txt").c_str(), (dir / "tree/filelink").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "tree/dangling").c_str()), 0);

    awOS::File tree(u(dir / "tree"));
    EXPECT_EQ(tree.deleteSelf(awOS::File::eDeleteRecursive).code(), 0);
    EXPECT_FALSE(awTest::exists(dir / "tree"));
    EXPECT_EQ(awTest::readFile(dir / "outside/keep.txt"), "keep");
    EXPECT_EQ(awTest::readFile(dir / "outside/deep/keep2.txt"), "keep");
    EXPECT_EQ(awTest::readFile(dir / "lonely.txt"), "keep");

    // A link to a folder given as the thing to delete, also with trailing separators or a
    // trailing "." (which names the link, not the folder behind it): the link goes, the folder
    // stays.
    for (const char* spelling : {"toplink", "toplink/", "toplink//", "toplink/.", "toplink/./", "toplink/.//."}) {
        SCOPED_TRACE(spelling);
        ASSERT_EQ(::symlink((dir / "outside").c_str(), (dir / "toplink").c_str()), 0);
        awOS::File top(u(dir / spelling));
        EXPECT_EQ(top.deleteSelf(awOS::File::eDeleteRecursive).code(), 0);
        EXPECT_FALSE(awTest::exists(dir / "toplink"));
        EXPECT_EQ(awTest::readFile(dir / "outside/keep.txt"), "keep");
        EXPECT_EQ(awTest::readFile(dir / "outside/deep/keep2.txt"), "keep");
    }
}

TEST(awOSFile, AFolderNamedWithATrailingDotIsDeletedWhole)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "tree/sub/a.txt", "a");
    awOS::File tree(u(dir / "tree/."));
    EXPECT_EQ(tree.deleteSelf(awOS::File::eDeleteRecursive).code(), 0);
    EXPECT_FALSE(awTest::exists(dir / "tree"));
}

TEST(awOSFile, MakeDirectoryAllMakesEveryLevel)
{
    awTest::TempFolder dir;
    awOS::File deep(u(dir / "a/b/c"));
    EXPECT_EQ(deep.makeDirectoryAll().code(), 0);
    struct stat info;
    ASSERT_EQ(::stat((dir / "a/b/c").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(deep.makeDirectoryAll().code(), 0);

    awOS::File trailing(u(dir / "x/y/"));
    EXPECT_EQ(trailing.makeDirectoryAll().code(), 0);
    EXPECT_EQ(::stat((dir / "x/y").c_str(), &info), 0);

    awOS::File again(u(dir / "a"));
    EXPECT_EQ(again.makeDirectory().code(), 2);

    // Spellings that reach a level twice ("p/." is p) are no reason to fail.
    awOS::File dotted(u(dir / "p/./q/."));
    EXPECT_EQ(dotted.makeDirectoryAll().code(), 0);
    EXPECT_EQ(::stat((dir / "p/q").c_str(), &info), 0);

    // A file in the way.
    awTest::writeFile(dir / "plain", "p");
    awOS::File blocked(u(dir / "plain/sub"));
    EXPECT_NE(blocked.makeDirectoryAll().code(), 0);
}

TEST(awOSFile, ReadDirListsEntries)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "one", "1");
    ::mkdir((dir / "two").c_str(), 0777);

    awOS::File folder(u(dir.path()));
    aw::vector<awString::IString> list;
    list.push_back(awString::IString(L"stale"));
    ASSERT_EQ(folder.readDir(list, false).code(), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{".", "..", "one", "two"}));
    ASSERT_EQ(folder.readDir(list, true).code(), 0);
    EXPECT_EQ(names(list), (std::vector<std::string>{dir / ".", dir / "..", dir / "one", dir / "two"}));

    awOS::File file(u(dir / "one"));
    const awUtil::Error e = file.readDir(list, false);
    EXPECT_EQ(e.code(), 10);
    EXPECT_EQ(message(e), "Resource is not a directory");

    awOS::LocalFileTransport missing(u(dir / "missing"));
    EXPECT_EQ(missing.readDir(list, true).code(), 0);
    EXPECT_TRUE(list.empty());
}

TEST(awOSFile, QueryReportsKindSizeAndAbsence)
{
    awTest::TempFolder dir;
    awTest::writeFile(dir / "f.txt", std::string(1234, 'x'));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);

    awOS::FileStatus status;
    ASSERT_EQ(awOS::File::query(u(dir / "f.txt"), status).code(), 0);
    EXPECT_TRUE(status.exists());
    EXPECT_TRUE(status.isFile());
    EXPECT_FALSE(status.isDirectory());
    EXPECT_TRUE(status.isReadable());
    EXPECT_TRUE(status.isWritable());
    EXPECT_FALSE(status.isRemote());
    EXPECT_EQ(status.size(), 1234);
    EXPECT_GT(status.lastModification(), 0);

    ASSERT_EQ(awOS::File::query(awOS::Filename(u(dir.path() + "//")), status).code(), 0);
    EXPECT_TRUE(status.exists());
    EXPECT_TRUE(status.isDirectory());
    EXPECT_EQ(status.size() > 0, true);

    EXPECT_EQ(awOS::File::query(u(dir / "missing"), status).code(), 0);
    EXPECT_FALSE(status.exists());
    EXPECT_EQ(status.size(), 0);
    EXPECT_EQ(awOS::File::query(u(dir / "f.txt/below"), status).code(), 0);
    EXPECT_FALSE(status.exists());

    EXPECT_EQ(awOS::File::query(u(dir / "fifo"), status).code(), 0);
    EXPECT_FALSE(status.exists());

    // Status-query failures carry the system's reason.
    const std::string longName(5000, 'n');
    const awUtil::Error e = awOS::File::query(u(dir / longName), status);
    EXPECT_EQ(e.code(), 4);
    EXPECT_EQ(message(e), "File name too long");

    awOS::LocalFileTransport t(u(dir / "f.txt"));
    EXPECT_EQ(t.queryOwner(status).code(), 0);
    EXPECT_EQ(std::string(status.owner().asChar()), "Unknown");
    EXPECT_EQ(std::string(status.group().asChar()), "Unknown");
}

TEST(awOSFile, SizesAndDatesBeyond32BitsAreReportedWhole)
{
    // A sparse file of 5 GiB + 7 bytes dated in 2040 (past the 32-bit second count): a 32-bit
    // size or date anywhere on the way would show here.
    awTest::TempFolder dir;
    const std::string path = dir / "sparse.bin";
    const std::int64_t size = (std::int64_t(5) << 30) + 7;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!sized)
        GTEST_SKIP() << "this file system cannot hold a 5 GiB sparse file";
    const std::int64_t when = INT64_C(2208988800);   // 2040-01-01 00:00:00 UTC
    const timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    awOS::FileStatus status;
    ASSERT_EQ(awOS::File::query(u(path), status).code(), 0);
    EXPECT_TRUE(status.isFile());
    EXPECT_EQ(status.size(), size);
    EXPECT_EQ(status.lastModification(), when);
}

TEST(awOSFile, LocalTransportNamesItsParts)
{
    awOS::LocalFileTransport t(awString::IString(L"/a/b/c.txt"));
    EXPECT_EQ(std::wstring(t.getParentPath().asWChar()), L"/a/b/");
    EXPECT_EQ(std::wstring(t.getBaseName().asWChar()), L"c.txt");
    EXPECT_EQ(t.separator(), L'/');
    awOS::LocalFileTransport bare(awString::IString(L"name"));
    EXPECT_EQ(std::wstring(bare.getParentPath().asWChar()), L"");
    EXPECT_EQ(std::wstring(bare.getBaseName().asWChar()), L"");
}

TEST(awOSFile, TemporaryFilesAndFoldersAreMadeWhereAsked)
{
    awTest::TempFolder dir;
    awOS::LocalFileTransport file(u(dir / "notes.txt"));
    ASSERT_EQ(file.openTemp(awOS::File::eWrite).code(), 0);
    const std::string made = file.getFullName().asUTF8();
    EXPECT_EQ(made.rfind(dir / "notes", 0), 0u) << made;
    EXPECT_EQ(made.substr(made.size() - 4), ".txt");
    EXPECT_NE(made, dir / "notes.txt");
    EXPECT_EQ(file.write("t", 1, nullptr).code(), 0);
    EXPECT_EQ(file.close().code(), 0);
    EXPECT_EQ(awTest::readFile(made), "t");

    awOS::LocalFileTransport folder(u(dir / "anything"));
    ASSERT_EQ(folder.makeTempDirectory().code(), 0);
    const std::string madeFolder = folder.getFullName().asUTF8();
    EXPECT_EQ(madeFolder.rfind(dir.path() + "/", 0), 0u);
    EXPECT_EQ(madeFolder.size(), dir.path().size() + 11);
    EXPECT_TRUE(folder.isDirectory());
}

TEST(awOSFile, RegisteredTransportFactoriesAreAskedFirst)
{
    // A factory for one made-up scheme; everything else falls through to the local one.
    class MemoryFactory : public awOS::FileTransportFactory {
    public:
        awOS::FileTransport* create(const awString::IString& path) override
        {
            if (path.find(L"mem:") != 0)
                return nullptr;
            return new awOS::LocalFileTransport(awString::IString(L"/dev/null"));
        }
    };
    static MemoryFactory factory;
    awOS::FileFactory& registry = awOS::FileFactory::getFileFactory();
    EXPECT_EQ(&registry, &awOS::FileFactory::getFileFactory());
    registry.registerTransportFactory(&factory);
    std::unique_ptr<awOS::File> mem(registry.createFile(awString::IString(L"mem:thing")));
    ASSERT_TRUE(mem);
    EXPECT_EQ(std::wstring(mem->getFullName().asWChar()), L"/dev/null");
    std::unique_ptr<awOS::File> plain(registry.createFile(awString::IString(L"/x/y")));
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::wstring(plain->getFullName().asWChar()), L"/x/y");
}

TEST(awOSFile, NamesThatDoNotDecodeAreNeverTakenForOthers)
{
    // A name that is a lone byte-order mark decodes to nothing, so "folder/" + name would be the
    // folder itself; one that is not UTF-8 would name some other entry. Neither may be listed.
    awTest::TempFolder dir;
    ::mkdir((dir / "tree").c_str(), 0777);
    awTest::writeFile(dir / "tree/ok", "ok");
    awTest::writeFile(dir / "tree/\xEF\xBB\xBF", "mark");
    awTest::writeFile(dir / "tree/caf\xE9", "latin");
    awTest::writeFile(dir / "keep", "keep");

    awOS::File tree(u(dir / "tree"));
    aw::vector<awString::IString> list;
    EXPECT_EQ(tree.readDir(list, false).code(), awOS::File::eIOError);
    EXPECT_EQ(names(list), (std::vector<std::string>{".", "..", "ok"}));

    // The walk sees what it can name and ends.
    int visited = 0;
    for (awOS::DirectoryIterator it(u(dir / "tree")); it.valid(); it.next())
        ++visited;
    EXPECT_EQ(visited, 2);

    // A copy reports the entries it could not name and still ends.
    awOS::File copy(u(dir / "copy"));
    EXPECT_NE(tree.copyTo(copy).code(), 0);

    // Deleting refuses rather than guess.
    EXPECT_NE(tree.deleteSelf(awOS::File::eDeleteRecursive).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "tree/\xEF\xBB\xBF"), "mark");
    EXPECT_EQ(awTest::readFile(dir / "tree/caf\xE9"), "latin");
    EXPECT_EQ(awTest::readFile(dir / "keep"), "keep");
}

TEST(awOSFile, FolderCopiesNeverFeedOnThemselves)
{
    awTest::TempFolder dir;
    // A link inside the source back to the source: entered again, the copy would nest forever.
    // It is copied as the link it is.
    ::mkdir((dir / "src").c_str(), 0777);
    awTest::writeFile(dir / "src/f", "f");
    ASSERT_EQ(::symlink((dir / "src").c_str(), (dir / "src/loop").c_str()), 0);
    awOS::File src(u(dir / "src"));
    awOS::File dst(u(dir / "dst"));
    EXPECT_EQ(src.copyTo(dst).code(), 0);
    EXPECT_EQ(awTest::readFile(dir / "dst/f"), "f");
    EXPECT_EQ(linkText(dir / "dst/loop"), dir / "src");

    // Into itself through a link to it.
    ASSERT_EQ(::symlink((dir / "src").c_str(), (dir / "alias").c_str()), 0);
    awOS::File inside(u(dir / "alias/copy"));
    EXPECT_EQ(src.copyTo(inside).code(), awOS::File::eNoOverwritePermission);
    EXPECT_FALSE(awTest::exists(dir / "src/copy"));
    awOS::File same(u(dir / "alias"));
    EXPECT_EQ(src.copyTo(same).code(), awOS::File::eNoOverwritePermission);

    // A target that holds a link back to the source: copying a/x onto b/x (which is a) would
    // overwrite a's own files with those of a/x.
    ::mkdir((dir / "a").c_str(), 0777);
    ::mkdir((dir / "a/x").c_str(), 0777);
    awTest::writeFile(dir / "a/f", "outer");
    awTest::writeFile(dir / "a/x/f", "inner");
    ::mkdir((dir / "b").c_str(), 0777);
    ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "b/x").c_str()), 0);
    awOS::File a(u(dir / "a"));
    awOS::File b(u(dir / "b"));
    EXPECT_EQ(a.copyTo(b).code(), awOS::File::eNoOverwritePermission);
    EXPECT_EQ(awTest::readFile(dir / "a/f"), "outer");
    EXPECT_EQ(awTest::readFile(dir / "a/x/f"), "inner");
    EXPECT_EQ(awTest::readFile(dir / "b/f"), "outer");
}
