#pragma once
#include <QImage>
#include <QObject>
#include <QRect>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/photo.h"
#include "platform/qt/photo/face_regions.h"
#include "platform/qt/photo/photo_reader.h"

namespace lumesca {

class PictureItem;
namespace photo {
class FaceModel;
}

// Photos read and looked at on Qt's global thread pool with the face model from
// `modelFile`; the results and every call are on the app thread.
class QtPhotos final : public Photos {
public:
    using Chosen = std::function<void(const std::string&)>;
    // Asks the user for a file; the default is a file dialog.
    using Picker = std::function<void(Chosen)>;

    explicit QtPhotos(std::string modelFile, Picker picker = {});
    ~QtPhotos() override;

    std::string unavailable() const override;
    void pick(std::function<void(const std::string&)> chosen) override;
    void open(const std::string& file, std::function<void(const PhotoFace&)> done) override;
    bool busy() const override { return jobs_ > 0; }
    void show(Element& picture, const Makeup& makeup, double divider) override;
    std::optional<std::string> save(const std::string& file, const Makeup& makeup) override;
    std::string newPictureFile() const override;
    std::optional<FaceColours> colours() const override;
    void close() override;
    void releaseModel() override;
    bool modelLoaded() const override { return model_ != nullptr; }

    // The open photo made up at its own resolution (null without a face).
    QImage madeUp(const Makeup& makeup) const;

private:
    // The screen's copy of the photo at one size, and where the face's products go on it.
    struct Shown {
        QSize size;
        QImage base;
        QRect photoRect;
        std::optional<photo::FaceRegions> regions;
    };
    QImage paintShown(QSize size);
    void forgetShown();

    std::string modelFile_;
    Picker picker_;
    QObject context_;  // results are delivered in its thread
    std::shared_ptr<photo::FaceModel> model_;
    std::shared_ptr<std::atomic<std::uint64_t>> generation_;
    int jobs_ = 0;

    PhotoFace face_;
    photo::ReadPhoto photo_;
    PictureItem* picture_ = nullptr;
    Makeup makeup_{};
    double divider_ = 0;
    std::optional<Shown> shown_;
};

}  // namespace lumesca
