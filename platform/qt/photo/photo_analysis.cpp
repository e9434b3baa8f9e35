/*
 * Turns a photo file into its full image, its face landmarks and a state with a message for the
 * user. A pool thread reads the whole photo while the calling thread searches a smaller reading;
 * the two are joined before the landmarks are scaled to photo pixels. The failures caught here
 * come back as an Error state in the result.
 */
#include "platform/qt/photo/photo_analysis.h"

#include <QtConcurrent/QtConcurrent>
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
    // The whole photo is read on another thread while the face is looked for on a smaller
    // reading of it: together they take little longer than the reading alone.
    QFuture<std::optional<ReadPhoto>> whole = QtConcurrent::run(QThreadPool::globalInstance(), readPhoto, file);
    const QImage detection = readForDetection(file, kDetectionSide);
    FoundFaces found;
    if (!detection.isNull() && !stale()) {
        try {
            // Handing the model back in the result lets the caller keep it loaded, since acquire's
            // registry holds just a weak reference.
            result.model = model ? model : FaceModel::acquire(modelFile);
        } catch (const std::runtime_error& e) {
            // Waits so that the reader is not left running after the return.
            whole.waitForFinished();
            result.face = failed(std::string("The face model could not be read: ") + e.what());
            return result;
        }
        // Out of memory in the detector, say: the photo is refused, the app goes on.
        try {
            found = result.model->find(detection);
        } catch (const std::exception&) {
            whole.waitForFinished();
            result.face = failed(message::cannotLook);
            return result;
        }
    }
    // Blocks until the reader is done; a newer photo may be chosen meanwhile, hence the second
    // stale check below.
    auto photo = whole.result();
    if (!photo || detection.isNull()) {
        result.face = failed(message::notAPhoto);
        return result;
    }
    if (stale()) return result;
    // A photo 4000 wide searched at 1000 gives 4, so a face found 15 wide counts as 60 and is
    // refused as under 64.
    const double toPhoto = static_cast<double>(photo->full.width()) / detection.width();
    result.face.width = photo->full.width();
    result.face.height = photo->full.height();
    result.face.faces = static_cast<int>(found.faces.size());
    // The photo's width and height must be read before this move.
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
    // Here the message is a note beside a Ready state, not an error.
    if (found.faces.size() > 1) result.face.message = severalFaces(found.faces.size());
    return result;
}

}  // namespace lumesca::photo
