#include "platform/qt/photo/face_model.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace lumesca::photo {

struct FaceModel::Impl {
    dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    dlib::shape_predictor landmarks;
};

namespace {

std::mutex registryLock;
std::map<std::string, std::weak_ptr<FaceModel>>& registry() {
    static std::map<std::string, std::weak_ptr<FaceModel>> models;
    return models;
}

dlib::array2d<unsigned char> dlibImage(const QImage& grey) {
    dlib::array2d<unsigned char> image(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        std::copy(row, row + grey.width(), &image[y][0]);
    }
    return image;
}

QRect qRect(const dlib::rectangle& r) {
    return QRect(static_cast<int>(r.left()), static_cast<int>(r.top()), static_cast<int>(r.width()),
                 static_cast<int>(r.height()));
}

}  // namespace

FaceModel::FaceModel(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
FaceModel::~FaceModel() = default;

std::shared_ptr<FaceModel> FaceModel::acquire(const std::string& file) {
    std::lock_guard lock(registryLock);
    if (auto loaded = registry()[file].lock()) return loaded;
    auto impl = std::make_unique<Impl>();
    try {
        dlib::deserialize(file) >> impl->landmarks;
    } catch (const std::exception&) {
        throw std::runtime_error("cannot read the face model " + file);
    }
    if (impl->landmarks.num_parts() != 68) throw std::runtime_error("the face model does not give 68 points");
    std::shared_ptr<FaceModel> model(new FaceModel(std::move(impl)));
    registry()[file] = model;
    return model;
}

FoundFaces FaceModel::find(const QImage& grey) {
    std::lock_guard lock(busy_);
    dlib::array2d<unsigned char> image = dlibImage(grey);
    // The detector finds faces of 80 pixels and more; a small photo is looked at twice the size.
    double scale = 1;
    if (std::max(grey.width(), grey.height()) < 800) {
        dlib::pyramid_up(image);
        scale = 2;
    }
    std::vector<dlib::rectangle> found = d_->detector(image);
    std::sort(found.begin(), found.end(), [](const auto& p, const auto& q) { return p.area() > q.area(); });
    FoundFaces result;
    for (const auto& r : found) {
        const QRect rect = qRect(r);
        result.faces.emplace_back(rect.x() / scale, rect.y() / scale, rect.width() / scale, rect.height() / scale);
    }
    if (found.empty()) return result;
    const dlib::full_object_detection shape = d_->landmarks(image, found.front());
    for (unsigned long i = 0; i < shape.num_parts(); ++i)
        result.landmarks.push_back({shape.part(i).x() / scale, shape.part(i).y() / scale});
    return result;
}

}  // namespace lumesca::photo
