#pragma once
#include <QImage>
#include <QRect>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/photo.h"

namespace lumesca::photo {

struct FoundFaces {
    std::vector<QRect> faces;          // in the image's pixels, largest first
    std::vector<PhotoPoint> landmarks;  // the largest face's 68 points
};

// The face detector and the 68-point landmark model read from a file in dlib's format.
// Loading takes about half a second and holds about 100 MB: it is shared by everyone
// asking for the same file while any of them holds it.
class FaceModel {
public:
    // Loads the model (on the calling thread) or gives the one already loaded; throws
    // std::runtime_error when the file cannot be read as a model.
    static std::shared_ptr<FaceModel> acquire(const std::string& file);
    ~FaceModel();

    // Faces in a greyscale image; one caller at a time.
    FoundFaces find(const QImage& grey);

private:
    struct Impl;
    explicit FaceModel(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
    std::mutex busy_;
};

}  // namespace lumesca::photo
