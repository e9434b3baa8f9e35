#pragma once
#include <QImage>
#include <memory>
#include <mutex>
#include <string>

#include "platform/qt/photo/face_finder.h"

namespace lumesca::photo {

// The face finder for a model file, loaded from the faces module. Loading takes about half
// a second and holds about 100 MB: it is shared by everyone asking for the same file while
// any of them holds it.
class FaceModel {
public:
    // Loads the model (on the calling thread) or gives the one already loaded; throws
    // std::runtime_error when the module or the model cannot be loaded.
    static std::shared_ptr<FaceModel> acquire(const std::string& file);

    // Faces in a greyscale image; one caller at a time.
    FoundFaces find(const QImage& grey);

private:
    explicit FaceModel(std::unique_ptr<FaceFinder> finder) : finder_(std::move(finder)) {}
    std::unique_ptr<FaceFinder> finder_;
    std::mutex busy_;
};

}  // namespace lumesca::photo
