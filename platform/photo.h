#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/colour_science.h"

namespace lumesca {

class Element;

enum class PhotoState { None, Working, Ready, Error };

struct PhotoPoint {
    double x = 0, y = 0;
};

// What reading a photo and looking for a face in it gave.
struct PhotoFace {
    PhotoState state = PhotoState::None;
    std::string message;      // for the user: an error, or a note (several faces)
    int faces = 0;
    int width = 0, height = 0;  // after orientation
    // The 68 points of the largest face, in the photo's own pixels; empty without one.
    std::vector<PhotoPoint> landmarks;
};

// The nine products in slot order: foundation, eye lid, eye crease, eye liner, mascara,
// cheeks, lip liner, lip gloss, lipstick.
constexpr int kMakeupSlots = 9;
struct MakeupLayer {
    std::uint32_t rgb = 0;  // 0xRRGGBB
    bool shown = true;
};
using Makeup = std::array<MakeupLayer, kMakeupSlots>;

// The colours of the face the photo shows, as CIELAB.
struct FaceColours {
    Lab skin, eyes, hair;
};

// Reading photos, finding the face in them, painting make-up on it, saving the result.
// One photo at a time; nothing of it is written anywhere but by save().
class Photos {
public:
    virtual ~Photos() = default;
    // Empty when faces can be found; otherwise what is missing and how to put it right.
    virtual std::string unavailable() const = 0;
    // Asks the user for a photo (a file dialog, the platform's picker, a script's step);
    // `chosen` runs on the app thread with its file. A new request replaces an older one.
    virtual void pick(std::function<void(const std::string& file)> chosen) = 0;
    // Reads the photo and finds the face off the app thread; `done` runs on the app thread.
    // A new photo drops an older one still in the works, and its answer.
    virtual void open(const std::string& file, std::function<void(const PhotoFace&)> done) = 0;
    // Photo work still going on.
    virtual bool busy() const = 0;
    // Shows the open photo with `makeup` painted right of `divider` (0 to 1 of its width)
    // in `picture`, a picture element.
    virtual void show(Element& picture, const Makeup& makeup, double divider) = 0;
    // The open photo made up, at its own resolution, as PNG to `file`; a message on failure.
    virtual std::optional<std::string> save(const std::string& file, const Makeup& makeup) = 0;
    // A new file name in the user's pictures folder.
    virtual std::string newPictureFile() const = 0;
    // The colours of the open photo's face, if it has one.
    virtual std::optional<FaceColours> colours() const = 0;
    // Forgets the photo and what was painted of it; pictures showing it go blank.
    virtual void close() = 0;
    // Lets go of the face model; it loads again on next use.
    virtual void releaseModel() = 0;
    virtual bool modelLoaded() const = 0;
};

}  // namespace lumesca
