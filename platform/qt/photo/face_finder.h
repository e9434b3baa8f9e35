#pragma once
#include <QImage>
#include <QRect>
#include <string>
#include <vector>

#include "platform/photo.h"

namespace lumesca::photo {

struct FoundFaces {
    std::vector<QRect> faces;          // in the image's pixels, largest first
    std::vector<PhotoPoint> landmarks;  // the largest face's 68 points
};

// dlib's face detector and a 68-point landmark model, as the faces module
// (liblumesca-faces.so) hands them out: the module is loaded with the first photo, so
// dlib and the libraries it draws in cost nothing to a run without one.
class FaceFinder {
public:
    virtual ~FaceFinder() = default;
    // Faces in a greyscale image; one caller at a time.
    virtual FoundFaces find(const QImage& grey) = 0;
};

// The module's entry point, looked up by this name: the finder for the model in `file`,
// or none, with what went wrong in `error`.
using CreateFaceFinder = FaceFinder* (*)(const std::string& file, std::string& error);
inline constexpr const char* kCreateFaceFinder = "lumesca_create_face_finder";

}  // namespace lumesca::photo
