/*
 * Runs the outbox against real temporary directories and inspects what ends up on disk: the
 * directories the constructor makes, the files deliver leaves in tmp and new, and the failures
 * that surface as std::runtime_error. TempDir is declared before the Outbox in these tests, so it
 * is destroyed after it and takes the files along.
 */
#include "server/outbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

TEST(Outbox, CreatesAMaildirOwnerOnly) {
    const testing::TempDir dir;
    const Outbox outbox(dir.path() / "mail" / "outbox");
    for (const char* sub : {"tmp", "new", "cur"}) {
        struct stat info {};
        ASSERT_EQ(stat((dir.path() / "mail" / "outbox" / sub).c_str(), &info), 0) << sub;
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask 0077 keeps the group and other bits: 0700 gives 0 and passes, 0750 gives 0050
        // and fails.
        EXPECT_EQ(info.st_mode & 0077, 0u) << sub;
    }
}

TEST(Outbox, DeliversEachMailWholeIntoNewUnderItsOwnName) {
    const testing::TempDir dir;
    Outbox outbox(dir.path());
    outbox.deliver({"s@x.example", "r@y.example", "first\r\n"});
    outbox.deliver({"s@x.example", "r@y.example", "second\r\n"});
    EXPECT_TRUE(testing::filesIn(dir.path() / "tmp").empty());
    const auto delivered = testing::filesIn(dir.path() / "new");
    ASSERT_EQ(delivered.size(), 2u);
    // A set, because directory iteration promises no order in which the two mails come back.
    std::set<std::string> contents;
    for (const auto& file : delivered) {
        contents.insert(testing::readFile(file));
        EXPECT_EQ(file.filename().string().find_first_of("/:"), std::string::npos);
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0077, 0u);
    }
    EXPECT_EQ(contents, (std::set<std::string>{"first\r\n", "second\r\n"}));
}

TEST(Outbox, ReportsWhatItCannotDo) {
    const testing::TempDir dir;
    std::ofstream(dir.path() / "file") << "x";
    EXPECT_THROW(Outbox(dir.path() / "file"), std::runtime_error);

    Outbox outbox(dir.path() / "box");
    // Taking new away after construction leaves delivery without a destination while tmp still
    // exists.
    std::filesystem::remove_all(dir.path() / "box" / "new");
    EXPECT_THROW(outbox.deliver({"s@x.example", "r@y.example", "lost?\r\n"}), std::runtime_error);
    EXPECT_TRUE(testing::filesIn(dir.path() / "box" / "tmp").empty()) << "no half-delivered leftovers";
}

}  // namespace
}  // namespace lumesca::share_server
