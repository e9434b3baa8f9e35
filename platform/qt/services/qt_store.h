#pragma once
#include <memory>
#include <string>

#include "platform/store.h"

namespace lumesca {

// Stores as JSON objects, one file NAME.json per store in the data directory.
// A file that cannot be read as an object is renamed aside (NAME.json.corrupt-<time>)
// and the store starts empty; flush() replaces the file atomically and durably.
// setNumber() throws std::invalid_argument for NaN and infinities, which JSON cannot hold.
class QtStoreProvider : public StoreProvider {
public:
    // Throws std::invalid_argument for an empty directory.
    explicit QtStoreProvider(std::string dataDir);
    // Throws std::invalid_argument unless `name` is a plain file name.
    std::unique_ptr<Store> open(const std::string& name) override;

private:
    std::string dataDir_;
};

}  // namespace lumesca
