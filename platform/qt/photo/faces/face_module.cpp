// The faces module's entry point: dlib's frontal face detector and shape predictor.
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>

#include <algorithm>

#include "platform/qt/photo/face_finder.h"

namespace lumesca::photo {
namespace {

// Copies row by row because QImage pads its scan lines; the image must hold one byte a pixel.
dlib::array2d<unsigned char> dlibImage(const QImage& grey) {
    dlib::array2d<unsigned char> image(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        std::copy(row, row + grey.width(), &image[y][0]);
    }
    return image;
}

// Keeps one detector and one landmark model between photos. A search finds the faces first, then
// fits landmarks to the largest alone, and divides both by the scale to return to the given
// image's pixels.
class DlibFaceFinder : public FaceFinder {
public:
    // Throws what dlib throws for a file it cannot read as a model.
    explicit DlibFaceFinder(const std::string& file) { dlib::deserialize(file) >> landmarks_; }
    bool givesAllPoints() const { return landmarks_.num_parts() == 68; }

    FoundFaces find(const QImage& grey) override {
        dlib::array2d<unsigned char> image = dlibImage(grey);
        // The detector finds faces of 80 pixels and more; a small photo is looked at twice the size.
        double scale = 1;
        if (std::max(grey.width(), grey.height()) < 800) {
            // Detector and landmark model both work on the enlarged image: a face whose left edge
            // is found at 300 is returned at 150.
            dlib::pyramid_up(image);
            scale = 2;
        }
        std::vector<dlib::rectangle> found = detector_(image);
        // Largest first is the order FoundFaces promises, and the landmarks below are fitted to
        // the front one.
        std::sort(found.begin(), found.end(), [](const auto& p, const auto& q) { return p.area() > q.area(); });
        FoundFaces result;
        for (const auto& r : found) {
            result.faces.emplace_back(r.left() / scale, r.top() / scale, r.width() / scale, r.height() / scale);
        }
        if (found.empty()) return result;
        const dlib::full_object_detection shape = landmarks_(image, found.front());
        for (unsigned long i = 0; i < shape.num_parts(); ++i)
            result.landmarks.push_back({shape.part(i).x() / scale, shape.part(i).y() / scale});
        return result;
    }

private:
    dlib::frontal_face_detector detector_ = dlib::get_frontal_face_detector();
    dlib::shape_predictor landmarks_;
};

}  // namespace
}  // namespace lumesca::photo

// The caller owns the finder it gets. Standard exceptions become null and an error text here, so
// they do not pass through the C entry point.
extern "C" __attribute__((visibility("default"))) lumesca::photo::FaceFinder* lumesca_create_face_finder(
    const std::string& file, std::string& error) {
    try {
        auto finder = std::make_unique<lumesca::photo::DlibFaceFinder>(file);
        // Ownership leaves the unique_ptr only when the model gives 68 points; otherwise the
        // finder is deleted at the end of the block.
        if (finder->givesAllPoints()) return finder.release();
        error = "the face model does not give 68 points";
    } catch (const std::exception&) {
        error = "cannot read the face model " + file;
    }
    return nullptr;
}
