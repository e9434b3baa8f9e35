#pragma once
#include <memory>
#include <optional>
#include <string>

namespace lumesca {

// A named key-value store that survives restarts. Values are numbers or Booleans.
class Store {
public:
    virtual ~Store() = default;
    virtual std::optional<double> number(const std::string& key) const = 0;
    virtual std::optional<bool> boolean(const std::string& key) const = 0;
    // A stored value as text: whole numbers as plain digits ("3"), Booleans as "true"/"false".
    virtual std::optional<std::string> text(const std::string& key) const = 0;
    virtual void setNumber(const std::string& key, double value) = 0;
    virtual void setBoolean(const std::string& key, bool value) = 0;
    virtual void clear() = 0;
    // Writes to the device at once; false when the write failed (the old content stays).
    virtual bool flush() = 0;
};

class StoreProvider {
public:
    virtual ~StoreProvider() = default;
    virtual std::unique_ptr<Store> open(const std::string& name) = 0;
};

}  // namespace lumesca
