// The profile type fold and the stored profile.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/app_fixture.h"

namespace lumesca {
namespace {

using test::AppFixture;
using test::AppOptions;

// Records what is done to a store, in order, and keeps the values in memory.
class RecordingStore : public Store {
public:
    // Keeps a reference to the provider's log, so opens and writes land in one ordered list and
    // the provider must outlive its stores.
    explicit RecordingStore(std::vector<std::string>& log) : log_(log) {}
    std::optional<double> number(const std::string& key) const override {
        auto it = numbers_.find(key);
        return it == numbers_.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<bool> boolean(const std::string& key) const override {
        auto it = booleans_.find(key);
        return it == booleans_.end() ? std::nullopt : std::optional(it->second);
    }
    // Finds nothing even for a key just set: values written here are read back through number and
    // boolean.
    std::optional<std::string> text(const std::string&) const override { return std::nullopt; }
    void setNumber(const std::string& key, double value) override {
        numbers_[key] = value;
        // The cast drops the decimals to_string prints for a double, so 15.0 logs as
        // "profileType=15". The map keeps the full value.
        log_.push_back(key + "=" + std::to_string(static_cast<int>(value)));
    }
    void setBoolean(const std::string& key, bool value) override {
        booleans_[key] = value;
        log_.push_back(key + "=" + (value ? "true" : "false"));
    }
    void clear() override {
        numbers_.clear();
        booleans_.clear();
        log_.push_back("clear");
    }
    bool flush() override {
        log_.push_back("flush");
        return true;
    }

private:
    std::vector<std::string>& log_;
    std::map<std::string, double> numbers_;
    std::map<std::string, bool> booleans_;
};

class RecordingStores : public StoreProvider {
public:
    // Each call gives a new, empty store; nothing set in an earlier one carries over.
    std::unique_ptr<Store> open(const std::string& name) override {
        log.push_back("open " + name);
        return std::make_unique<RecordingStore>(log);
    }
    std::vector<std::string> log;
};

// The rows follow 12 * (fid - 1) + 3 * (hid - 1) + eid: fid 2, hid 4, eid 2 gives 12 + 9 + 2 = 23.
// Reading the store as text also pins the written form, "23" and not "23.0".
TEST(ProfileType, ReferenceRowsFoldAndStoreAsPlainDigits) {
    struct Row {
        int fid, hid, eid, type;
    };
    // Columns run fid, hid, eid, so the last code changes fastest.
    const Row rows[] = {
        {1, 1, 1, 1},  {1, 1, 2, 2},  {1, 2, 1, 4},   {1, 4, 3, 12},
        {2, 1, 1, 13}, {2, 4, 2, 23}, {3, 3, 2, 32}, {3, 4, 3, 36},
    };
    AppFixture f;
    f.storeProfile(9, 1, 3, 3);
    f.launch();
    makeupApp_proto& app = f.app();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        app.fid = r.fid;
        app.hid = r.hid;
        app.eid = r.eid;
        app.calcProfileType();
        EXPECT_EQ(app.profileType, r.type);
        const std::unique_ptr<Store> stored = f.storedProfile();
        EXPECT_EQ(stored->text("profileType"), std::to_string(r.type));
        EXPECT_EQ(stored->text("fid"), std::to_string(r.fid));
        EXPECT_EQ(stored->text("eid"), std::to_string(r.eid));
        EXPECT_EQ(stored->text("hid"), std::to_string(r.hid));
        EXPECT_EQ(stored->boolean("profileComplete"), true);
    }
}

TEST(ProfileType, CodesOutOfRangeKeepTheTypeHeldBefore) {
    AppFixture f;
    f.storeProfile(17, 2, 2, 2);
    f.launch();
    // One past the highest fid in the rows above; the fold would give 36 + 0 + 1 = 37, beyond the
    // last type, so the 17 loaded at launch stays.
    f.app().fid = 4;
    f.app().hid = 1;
    f.app().eid = 1;
    f.app().calcProfileType();
    EXPECT_EQ(f.app().profileType, 17);
    EXPECT_EQ(f.storedProfile()->text("profileType"), "17");
}

TEST(ProfileStore, TheSaveClearsThenWritesTheFiveKeysInOrderAndFlushes) {
    RecordingStores stores;
    AppOptions options;
    options.stores = &stores;
    AppFixture f(options);
    f.launch();
    // Launch opens the store once and writes nothing. The save below adds no second open, so it
    // goes through the store already held.
    EXPECT_EQ(stores.log, std::vector<std::string>{"open myMakeupProfile"});
    f.app().fid = 2;
    f.app().eid = 3;
    f.app().hid = 1;
    f.app().calcProfileType();
    // Clearing has to come first, or it would wipe the new values, and the flush last, to cover
    // them all. The type is 12 + 0 + 3 = 15.
    EXPECT_EQ(stores.log, (std::vector<std::string>{"open myMakeupProfile", "clear", "profileType=15", "fid=2",
                                                    "eid=3", "hid=1", "profileComplete=true", "flush"}));
}

TEST(ProfileStore, ASaveRemovesEveryOtherKey) {
    AppFixture f;
    {
        // The block ends this store's life before the app launches and reads what was flushed.
        std::unique_ptr<Store> store = f.storedProfile();
        store->setNumber("legacyVersion", 2);
        store->setBoolean("profileComplete", true);
        store->setNumber("profileType", 3);
        ASSERT_TRUE(store->flush());
    }
    f.launch();
    f.app().fid = 1;
    f.app().eid = 1;
    f.app().hid = 1;
    f.app().calcProfileType();
    EXPECT_EQ(f.storedProfile()->text("legacyVersion"), std::nullopt);
    EXPECT_EQ(f.storedProfile()->text("profileType"), "1");
}

// Start-up reads only a whole type from 1 to 36; anything else picks no palette entry.
TEST(ProfileStore, AStoredTypeThatIsNoProfileTypeReadsAsNone) {
    // Below the range, not whole, one past the end, and negative. A fresh fixture for each keeps
    // one stored value from reaching the next case.
    for (double stored : {0.0, 2.5, 37.0, -3.0}) {
        SCOPED_TRACE(stored);
        AppFixture f;
        {
            std::unique_ptr<Store> store = f.storedProfile();
            store->setNumber("profileType", stored);
            store->setBoolean("profileComplete", true);
            ASSERT_TRUE(store->flush());
        }
        f.launch();
        // The completed flag alone decides this: a profile with an unusable type still counts as a
        // returning user's, just without a type.
        EXPECT_FALSE(f.app().firstRun);
        EXPECT_EQ(f.app().profileType, std::nullopt);
    }
}

}  // namespace
}  // namespace lumesca
