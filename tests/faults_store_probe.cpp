// Saves a profile with the real store, for the store fault tests to run under strace:
//   faults_store_probe DATA_DIR TYPE FID EID HID
// Writes "save begins" and "save ends" to stdout with one write each around the save,
// so a trace shows which system calls belong to it. Exit status 0 when flush() reported
// success, 1 when it reported failure, 2 for bad arguments.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "platform/qt/services/qt_store.h"
#include "profile/profile_store.h"

namespace {

void mark(std::string_view text) { (void)!::write(STDOUT_FILENO, text.data(), text.size()); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s DATA_DIR TYPE FID EID HID\n", argv[0]);
        return 2;
    }
    try {
        lumesca::QtStoreProvider stores(argv[1]);
        auto store = stores.open(lumesca::profile::kStoreName);
        mark("save begins\n");
        store->clear();
        store->setNumber("profileType", std::stoi(argv[2]));
        store->setNumber("fid", std::stoi(argv[3]));
        store->setNumber("eid", std::stoi(argv[4]));
        store->setNumber("hid", std::stoi(argv[5]));
        store->setBoolean("profileComplete", true);
        const bool flushed = store->flush();
        mark("save ends\n");
        return flushed ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 2;
    }
}
