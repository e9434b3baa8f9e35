/*
 * Runs Spool on real directories: mails are added, loaded by name, removed or failed, and a second
 * Spool on the same path plays the restart. Each TempDir is declared before its Spool, so the
 * spool is closed before its directory is deleted.
 */
#include "server/spool.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/server/support.h"

namespace lumesca::share_server {
namespace {

// The data has a body line that begins like the spool file's own "from" line and a line with a
// lone dot, which ends the data in SMTP. Both must come back unchanged.
const Mail kMail{"share@lumesca.example", "a+tag@example.com", "Subject: x\r\n\r\nfrom a\r\n.\r\n"};

TEST(Spool, KeepsEachMailWithItsEnvelopeUntilRemoved) {
    const testing::TempDir dir;
    Spool spool(dir.path() / "spool");
    const std::string name = spool.add(kMail);
    const Mail loaded = spool.load(name);
    EXPECT_EQ(loaded.sender, kMail.sender);
    EXPECT_EQ(loaded.recipient, kMail.recipient);
    EXPECT_EQ(loaded.data, kMail.data);
    EXPECT_EQ(spool.queued(), std::vector<std::string>{name});
    EXPECT_LE(std::chrono::system_clock::now() - Spool::acceptedAt(name), std::chrono::seconds{2});

    spool.remove(name);
    EXPECT_TRUE(spool.queued().empty());
    EXPECT_THROW(spool.load(name), std::runtime_error);
}

// A restart finds the queued mails, drops what a crash left half written in tmp/, and keeps
// the failed ones out of the queue.
TEST(Spool, ARestartResumesTheQueueAndDropsHalfWrittenFiles) {
    const testing::TempDir dir;
    std::string kept;
    std::string failed;
    {
        // Scoped so that this spool is gone before the directory is opened again; a second one
        // beside it would be refused.
        Spool spool(dir.path());
        kept = spool.add(kMail);
        failed = spool.add(kMail);
        spool.fail(failed);
    }
    std::ofstream(dir.path() / "tmp" / "half") << "from a@b.example\nto";
    const Spool again(dir.path());
    EXPECT_EQ(again.queued(), std::vector<std::string>{kept});
    EXPECT_TRUE(testing::filesIn(dir.path() / "tmp").empty());
    EXPECT_EQ(testing::filesIn(again.failedDir()).size(), 1u);
    EXPECT_EQ(again.load(kept).data, kMail.data);
}

TEST(Spool, IsHeldByOneServerAtATime) {
    const testing::TempDir dir;
    {
        const Spool first(dir.path());
        EXPECT_THROW(Spool{dir.path()}, std::runtime_error);
    }
    EXPECT_NO_THROW(Spool{dir.path()});
}

TEST(Spool, RefusesFilesThatAreNotSpooledMails) {
    const testing::TempDir dir;
    const Spool spool(dir.path());
    for (const char* content : {"", "Subject: x\r\n\r\nbody", "from a@b.example\nto c@d.example\nSubject: x"}) {
        // Opening the file truncates it, so each content replaces the last, and the temporary
        // stream is closed at the end of the statement, before load reads the file.
        std::ofstream(dir.path() / "new" / "1.stray") << content;
        EXPECT_THROW(spool.load("1.stray"), NotASpooledMail) << content;
    }
}

}  // namespace
}  // namespace lumesca::share_server
