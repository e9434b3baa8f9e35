/*
 * Exercises the store that QtStoreProvider keeps as a JSON file in a data directory: numbers and
 * booleans are set in memory, and flush writes them to disk. Many tests read back through a second
 * provider on the same directory, so that the answer comes from the file and not from the first
 * store's memory. Helpers look at the raw bytes, names and modes of the files, because what is
 * left on disk matters as much as what the store returns. Later tests damage the file, block the
 * write or kill the writer, and expect old data to survive whole.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "platform/qt/services/qt_store.h"
#include "tests/support/doubles.h"

namespace fs = std::filesystem;
using lumesca::QtStoreProvider;
using lumesca::test::TempDir;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so compare
// against known content to prove that a file exists.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a store opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Files of the directory whose names start with `prefix`.
std::vector<std::string> filesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().string());
    // directory_iterator promises no order; sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

int fileMode(const std::string& path) {
    struct stat st {};
    // The mask drops the file-type bits, so files and directories both compare with plain modes
    // such as 0600; -1 means stat failed.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

class StoreTest : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after `dir`, whose path it needs: members are initialized in order of declaration.
    QtStoreProvider provider{dir.path()};
    std::string storeFile = dir.file("profile.json");
};

TEST_F(StoreTest, ValuesSurviveReopeningAndReadAsText) {
    struct Case {
        const char* key;
        double value;
        const char* text;
    };
    // Text must be plain and short: 1e20 has no exponent and 0.1 no rounding tail. Since -0.0 ==
    // 0.0, the number check passes for either sign, and the text "0" alone shows that the minus is
    // gone.
    const Case cases[] = {
        {"type", 36, "36"},       {"code", 3, "3"},         {"negative", -2, "-2"},
        {"zero", -0.0, "0"},      {"half", 0.5, "0.5"},     {"tenth", 0.1, "0.1"},
        {"large", 1e20, "100000000000000000000"},           {"third", 1.0 / 3, "0.3333333333333333"},
    };
    {
        auto store = provider.open("profile");
        for (const auto& c : cases) store->setNumber(c.key, c.value);
        store->setBoolean("complete", true);
        store->setBoolean("other", false);
        ASSERT_TRUE(store->flush());
    }
    // The provider is a temporary that dies with this statement, so a store must stay usable
    // without it.
    auto store = QtStoreProvider(dir.path()).open("profile");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store->number(c.key), c.value);
        EXPECT_EQ(store->text(c.key), c.text);
        // Numbers and booleans do not convert into each other; both can be read as text.
        EXPECT_EQ(store->boolean(c.key), std::nullopt);
    }
    EXPECT_EQ(store->boolean("complete"), true);
    EXPECT_EQ(store->text("complete"), "true");
    EXPECT_EQ(store->text("other"), "false");
    EXPECT_EQ(store->number("complete"), std::nullopt);
    EXPECT_EQ(store->text("missing"), std::nullopt);
}

TEST_F(StoreTest, ClearThenSaveKeepsOnlyTheNewKeys) {
    auto store = provider.open("profile");
    store->setNumber("old", 1);
    store->setNumber("kept", 2);
    ASSERT_TRUE(store->flush());
    store->clear();
    store->setNumber("kept", 5);
    store->setBoolean("new", true);
    // The flush replaces the file's content instead of merging into it; a merge would bring "old"
    // back.
    ASSERT_TRUE(store->flush());

    auto reopened = QtStoreProvider(dir.path()).open("profile");
    EXPECT_EQ(reopened->number("old"), std::nullopt);
    EXPECT_EQ(reopened->number("kept"), 5);
    EXPECT_EQ(reopened->boolean("new"), true);
}

TEST_F(StoreTest, UnflushedChangesStayInMemory) {
    auto store = provider.open("profile");
    store->setNumber("a", 1);
    EXPECT_EQ(store->number("a"), 1);
    EXPECT_FALSE(fs::exists(storeFile));
}

TEST_F(StoreTest, SavedFileIsPrivate) {
    auto store = QtStoreProvider(dir.file("new/data")).open("profile");
    store->setNumber("a", 1);
    ASSERT_TRUE(store->flush());
    // Exact modes, so no bit for group or others may be set, on the created directory or on the
    // file.
    EXPECT_EQ(fileMode(dir.file("new/data")), 0700);
    EXPECT_EQ(fileMode(dir.file("new/data/profile.json")), 0600);
    EXPECT_FALSE(fs::exists(dir.file("new/data/profile.json.tmp")));
}

TEST_F(StoreTest, NamesThatCouldLeaveTheDirectoryAreRefused) {
    // "a..b" has no separator and would stay inside the directory, yet it is refused too: two dots
    // in a row are enough.
    for (const char* name : {"", "a/b", "..", "../x", "/etc/passwd", "a..b"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(provider.open(name), std::invalid_argument);
    }
    EXPECT_THROW(QtStoreProvider(""), std::invalid_argument);
}

TEST_F(StoreTest, NonFiniteNumbersAreRefused) {
    auto store = provider.open("profile");
    EXPECT_THROW(store->setNumber("a", std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
    EXPECT_THROW(store->setNumber("a", std::numeric_limits<double>::infinity()), std::invalid_argument);
    // A refused value leaves no entry behind. JSON has no notation for NaN or infinity.
    EXPECT_EQ(store->number("a"), std::nullopt);
}

TEST_F(StoreTest, UnusableFilesAreSetAsideIntactAndReadAsEmpty) {
    const std::string unusable[] = {
        "",                     // empty
        "{\"profileType\": 3",  // cut off
        "[1, 2, 3]",            // not an object
        "42",
        "\xFF\xFE{}",           // not UTF-8 text
    };
    for (const auto& bytes : unusable) {
        SCOPED_TRACE(bytes);
        // A new directory for each case, so the count of set-aside files below never includes one
        // from an earlier case.
        TempDir local;
        writeBytes(local.file("profile.json"), bytes);
        auto store = QtStoreProvider(local.path()).open("profile");
        // The cut-off case does contain a readable 3, but nothing is salvaged from a broken file.
        EXPECT_EQ(store->number("profileType"), std::nullopt);
        EXPECT_FALSE(fs::exists(local.file("profile.json")));
        const auto aside = filesStartingWith(local.path(), "profile.json.corrupt-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readBytes(aside[0]), bytes);
        // The store is usable again.
        store->setNumber("profileType", 7);
        EXPECT_TRUE(store->flush());
        EXPECT_EQ(QtStoreProvider(local.path()).open("profile")->number("profileType"), 7);
    }
}

TEST_F(StoreTest, DirectoryInPlaceOfTheFileIsSetAside) {
    fs::create_directory(storeFile);
    writeBytes(storeFile + "/inside", "kept");
    auto store = provider.open("profile");
    // The rename happens in open itself, before any read or flush, and takes the directory with
    // its contents.
    const auto aside = filesStartingWith(dir.path(), "profile.json.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0] + "/inside"), "kept");
    store->setBoolean("complete", true);
    EXPECT_TRUE(store->flush());
}

TEST_F(StoreTest, RepeatedSetAsidesNeverOverwriteEachOther) {
    // None of these is JSON, so each open sets the file aside. The opens follow each other at
    // once, so names must differ even then.
    for (const char* bytes : {"first", "second", "third"}) {
        writeBytes(storeFile, bytes);
        provider.open("profile");
    }
    std::vector<std::string> contents;
    for (const auto& path : filesStartingWith(dir.path(), "profile.json.corrupt-")) contents.push_back(readBytes(path));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(StoreTest, ByteOrderMarkAndForeignValuesAreAccepted) {
    // The mark before the brace is skipped. Values of other types count as absent, but do not make
    // the file unusable.
    writeBytes(storeFile, "\xEF\xBB\xBF{\"a\": 2, \"s\": \"text\", \"l\": [1], \"n\": null, \"o\": {}}");
    auto store = provider.open("profile");
    EXPECT_EQ(store->number("a"), 2);
    for (const char* key : {"s", "l", "n", "o"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(store->text(key), std::nullopt);
        EXPECT_EQ(store->number(key), std::nullopt);
        EXPECT_EQ(store->boolean(key), std::nullopt);
    }
    EXPECT_TRUE(filesStartingWith(dir.path(), "profile.json.corrupt-").empty());
}

// A key that is not valid Unicode (written by something else) hides none of the others.
TEST_F(StoreTest, AKeyThatIsNotUnicodeHidesNoOtherKey) {
    // The second key is a JSON escape for half of a surrogate pair, which cannot become valid
    // Unicode.
    writeBytes(storeFile, "{\"\xF0\x9B\x8C\xB8skin\": 7, \"\\ud83A\": false, \"\": 6}");
    auto store = provider.open("profile");
    EXPECT_EQ(store->number("\xF0\x9B\x8C\xB8skin"), 7);
    EXPECT_EQ(store->number(""), 6);
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(provider.open("profile")->number("\xF0\x9B\x8C\xB8skin"), 7);
}

TEST_F(StoreTest, FailedFlushKeepsTheOldContent) {
    auto store = provider.open("profile");
    store->setNumber("a", 1);
    ASSERT_TRUE(store->flush());
    const std::string saved = readBytes(storeFile);

    // A directory where the temporary file goes blocks the write, even for root.
    fs::create_directory(storeFile + ".tmp");
    store->setNumber("a", 2);
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(readBytes(storeFile), saved);
    fs::remove(storeFile + ".tmp");
    // The failed flush kept the 2 in memory, so a retry saves it without another setNumber.
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(QtStoreProvider(dir.path()).open("profile")->number("a"), 2);
}

TEST_F(StoreTest, FlushFailsWhenTheDataDirectoryIsAFile) {
    writeBytes(dir.file("plain"), "not a directory");
    auto store = QtStoreProvider(dir.file("plain")).open("profile");
    store->setNumber("a", 1);
    // Opening succeeds even here; flush is what reports that the directory cannot be used.
    EXPECT_FALSE(store->flush());
    EXPECT_EQ(readBytes(dir.file("plain")), "not a directory");

    auto nested = QtStoreProvider(dir.file("plain/sub")).open("profile");
    nested->setNumber("a", 1);
    EXPECT_FALSE(nested->flush());
}

TEST_F(StoreTest, FlushFailsInAReadOnlyDirectory) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    auto store = provider.open("profile");
    store->setNumber("a", 1);
    ASSERT_TRUE(store->flush());
    const std::string saved = readBytes(storeFile);
    ::chmod(dir.path().c_str(), 0500);
    store->setNumber("a", 2);
    // EXPECT, not ASSERT: an early return would skip restoring the mode below and leave the
    // directory read-only.
    EXPECT_FALSE(store->flush());
    ::chmod(dir.path().c_str(), 0700);
    EXPECT_EQ(readBytes(storeFile), saved);
}

// Saves one of two profiles, alternating, until killed.
[[noreturn]] void saveForever(const std::string& dataDir) {
    auto store = QtStoreProvider(dataDir).open("profile");
    for (int i = 0;; ++i) {
        store->clear();
        // Type 36 goes with eid 3 and type 1 with eid 1, so a mixture of two saves can be
        // recognised.
        store->setNumber("profileType", i % 2 ? 36 : 1);
        store->setNumber("eid", i % 2 ? 3 : 1);
        store->setBoolean("profileComplete", true);
        // _exit ends the forked child without running the exit handlers or flushing the stdio
        // buffers it inherited from the test process.
        if (!store->flush()) ::_exit(1);
    }
}

TEST_F(StoreTest, KillDuringSaveLeavesOneWholeVersion) {
    {
        // Saved before the first fork, so a whole version exists even if a child dies before its
        // first flush.
        auto store = provider.open("profile");
        store->setNumber("profileType", 1);
        store->setNumber("eid", 1);
        store->setBoolean("profileComplete", true);
        ASSERT_TRUE(store->flush());
    }
    // The fixed seed repeats the same delays; up to 4 ms spreads the kills over different moments
    // of saving.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayUs(0, 4000);
    for (int round = 0; round < 150; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) saveForever(dir.path());
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child whose flush failed exits with 1 instead of dying by the signal. This also
        // catches leftovers of an earlier kill that block the next child's saves.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself";

        auto store = QtStoreProvider(dir.path()).open("profile");
        ASSERT_TRUE(filesStartingWith(dir.path(), "profile.json.corrupt-").empty()) << "round " << round;
        const auto type = store->number("profileType");
        ASSERT_TRUE(type == 1 || type == 36) << "round " << round;
        EXPECT_EQ(store->number("eid"), *type == 1 ? 1 : 3);
        EXPECT_EQ(store->boolean("profileComplete"), true);
    }
}

}  // namespace
