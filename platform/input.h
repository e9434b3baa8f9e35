#pragma once
#include <functional>

namespace lumesca {

enum class DeviceKey { Enter, Back, Menu, Other };

struct KeyResponse {
    bool suppressDefault = false;  // the key's own action does not run
    bool stopDelivery = false;     // no further handler sees the key
};

enum class SwipeDirection { Left, Right };

// App-wide device keys and gestures.
class Input {
public:
    virtual ~Input() = default;
    virtual void setKeyHandler(std::function<KeyResponse(DeviceKey)> handler) = 0;
    // Horizontal swipes: offset -1 towards the left, +1 towards the right.
    virtual void setSwipeHandler(std::function<void(int offset)> handler) = 0;
};

}  // namespace lumesca
