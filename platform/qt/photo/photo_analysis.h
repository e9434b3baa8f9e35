#pragma once
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/photo.h"
#include "platform/qt/photo/face_model.h"
#include "platform/qt/photo/photo_reader.h"

namespace lumesca::photo {

// What one photo gave, with the model that looked at it.
struct Analysis {
    PhotoFace face;
    ReadPhoto photo;
    std::shared_ptr<FaceModel> model;
};

// Faces narrower than this (photo pixels) give landmarks too coarse to paint on.
constexpr int kSmallestFace = 64;

namespace message {
constexpr const char* notAPhoto = "This file is not a photo we can read";
constexpr const char* noFace = "We could not find a face: try a photo facing the camera in good light";
constexpr const char* faceTooSmall = "The face is too small in this photo: try one taken closer up";
constexpr const char* cannotLook = "We could not look at this photo: try a smaller one";
}  // namespace message

// Reads `file` and finds the face in it, on the calling thread, loading the model from
// `modelFile` unless `model` is given. Gives up early (state None) once `current` has
// moved on from `generation`: a newer photo was chosen.
Analysis analysePhoto(const QString& file, const std::string& modelFile, std::shared_ptr<FaceModel> model,
                      const std::atomic<std::uint64_t>& current, std::uint64_t generation);

}  // namespace lumesca::photo
