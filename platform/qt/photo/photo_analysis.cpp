#include "platform/qt/photo/photo_analysis.h"

#include <stdexcept>

namespace lumesca::photo {

namespace {

PhotoFace failed(std::string message) {
    PhotoFace face;
    face.state = PhotoState::Error;
    face.message = std::move(message);
    return face;
}

std::string severalFaces(std::size_t count) {
    return "We found " + std::to_string(count) + " faces and used the largest";
}

}  // namespace

Analysis analysePhoto(const QString& file, const std::string& modelFile, std::shared_ptr<FaceModel> model,
                      const std::atomic<std::uint64_t>& current, std::uint64_t generation) {
    Analysis result;
    const auto stale = [&] { return current.load() != generation; };
    auto photo = readPhoto(file);
    if (!photo) {
        result.face = failed(message::notAPhoto);
        return result;
    }
    if (stale()) return result;
    try {
        result.model = model ? model : FaceModel::acquire(modelFile);
    } catch (const std::runtime_error& e) {
        result.face = failed(std::string("The face model could not be read: ") + e.what());
        return result;
    }
    if (stale()) return result;

    const QImage detection = scaledWithin(photo->full, kDetectionSide);
    const double toPhoto = static_cast<double>(photo->full.width()) / detection.width();
    const FoundFaces found = result.model->find(detection.convertToFormat(QImage::Format_Grayscale8));
    result.face.width = photo->full.width();
    result.face.height = photo->full.height();
    result.face.faces = static_cast<int>(found.faces.size());
    result.photo = std::move(*photo);
    if (found.faces.empty()) {
        result.face.state = PhotoState::Error;
        result.face.message = message::noFace;
        return result;
    }
    if (found.faces.front().width() * toPhoto < kSmallestFace) {
        result.face.state = PhotoState::Error;
        result.face.message = message::faceTooSmall;
        return result;
    }
    for (const PhotoPoint& p : found.landmarks) result.face.landmarks.push_back({p.x * toPhoto, p.y * toPhoto});
    result.face.state = PhotoState::Ready;
    if (found.faces.size() > 1) result.face.message = severalFaces(found.faces.size());
    return result;
}

}  // namespace lumesca::photo
