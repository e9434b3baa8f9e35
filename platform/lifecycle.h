#pragma once
#include <functional>
#include <string>

namespace lumesca {

// The app's place in the device: activation, keeping awake, quitting, the processor.
class Lifecycle {
public:
    virtual ~Lifecycle() = default;
    // "ARM" on 32- and 64-bit ARM, otherwise the processor's name; a setting may override.
    virtual std::string architecture() const = 0;
    virtual void onActivate(std::function<void()> handler) = 0;
    virtual void onDeactivate(std::function<void()> handler) = 0;
    virtual void keepAwake(bool awake) = 0;
    virtual void quit() = 0;
};

}  // namespace lumesca
