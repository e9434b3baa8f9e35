/*
 * Keeps one photo open at a time and paints make-up on it, at screen size to look at and at full
 * size to save. open() analyses the file on a pool thread and brings the result back to the thread
 * of context_, where it fills face_ and photo_, which painting, saving and colours() then read. A
 * counter shared with the job tells a result that is still wanted from one overtaken by a later
 * open() or close(). show() hangs a painter on the picture, and paintShown() keeps the scaled
 * photo for one size, so a new make-up or divider repaints only the products.
 */
#include "platform/qt/photo/qt_photos.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrent>

#include "platform/element.h"
#include "platform/qt/scene/element_impl.h"
#include "platform/qt/photo/face_colours.h"
#include "platform/qt/photo/makeup_painter.h"
#include "platform/qt/photo/photo_analysis.h"
#include "platform/qt/scene/picture_item.h"

namespace lumesca {

namespace {

constexpr const char* kPhotoFilter = "Photos (*.jpg *.jpeg *.png *.webp *.bmp *.gif *.tif *.tiff)";

// Returns at once, as open() does not block; the dialog deletes itself on closing. Cancelling
// emits no fileSelected, so `chosen` is then not called.
void askWithDialog(QtPhotos::Chosen chosen) {
    auto* dialog = new QFileDialog(nullptr, "Choose a photo",
                                   QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), kPhotoFilter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString& file) { chosen(file.toStdString()); });
    dialog->open();
}

// The photo fitted into `size`, centred.
QRect fitted(QSize photo, QSize size) {
    // A 6000 x 4000 photo in 900 x 900 becomes 900 x 600, placed at (0, 150).
    const QSize scaled = photo.scaled(size, Qt::KeepAspectRatio);
    return QRect(QPoint((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2), scaled);
}

}  // namespace

QtPhotos::QtPhotos(std::string modelFile, Picker picker)
    : modelFile_(std::move(modelFile)),
      picker_(picker ? std::move(picker) : Picker(askWithDialog)),
      generation_(std::make_shared<std::atomic<std::uint64_t>>(0)) {}

// Before the scene it shows in: the picture lets go of its painter.
QtPhotos::~QtPhotos() { close(); }

// An empty text means available. Only the presence and readability of the file are checked, not
// its content.
std::string QtPhotos::unavailable() const {
    const QFileInfo model(QString::fromStdString(modelFile_));
    if (model.isFile() && model.isReadable()) return {};
    return "The face model is not installed: install the package libdlib-data (sudo apt install libdlib-data), "
           "or set face_model to a 68-point model in dlib's format";
}

void QtPhotos::pick(std::function<void(const std::string&)> chosen) { picker_(std::move(chosen)); }

void QtPhotos::open(const std::string& file, std::function<void(const PhotoFace&)> done) {
    close();
    // fetch_add returns the value before the addition, hence the + 1: on a new object close()
    // makes the counter 1, and this open is generation 2.
    const std::uint64_t generation = generation_->fetch_add(1) + 1;
    face_.state = PhotoState::Working;
    // Counts every analysis started, overtaken ones included, so busy() holds until the last of
    // them has come back.
    ++jobs_;
    // The job gets its own share of the counter and copies of the rest, so it reads nothing
    // through `this` on the pool thread.
    auto current = generation_;
    QtConcurrent::run(QThreadPool::globalInstance(),
                      [file = QString::fromStdString(file), modelFile = modelFile_, model = model_, current, generation] {
                          return photo::analysePhoto(file, modelFile, model, *current, generation);
                      })
        .then(&context_, [this, generation, done = std::move(done)](photo::Analysis result) {
            // Before the generation check, as an overtaken job has ended too.
            --jobs_;
            // Kept even from an overtaken result: the next open() hands it to its analysis.
            if (result.model) model_ = std::move(result.model);
            if (generation != generation_->load()) return;
            face_ = std::move(result.face);
            photo_ = std::move(result.photo);
            // A copy: the callee may close the photo, and face_ with it.
            const PhotoFace delivered = face_;
            done(delivered);
        });
}

// Calling this again for the same picture only repaints it; another picture takes over the
// painter, and the one before loses its own. The painter holds `this`, so it has to be taken off
// before this object goes.
void QtPhotos::show(Element& picture, const Makeup& makeup, double divider) {
    PictureItem* item = picture.impl().picture;
    if (item == nullptr) return;
    makeup_ = makeup;
    divider_ = std::clamp(divider, 0.0, 1.0);
    if (item != picture_) {
        if (picture_ != nullptr) picture_->setPainter({});
        picture_ = item;
        picture_->setPainter([this](QSize size) { return paintShown(size); });
        return;
    }
    picture_->repaint();
}

QImage QtPhotos::paintShown(QSize size) {
    if (photo_.preview.isNull()) return {};
    // Size is the only key: another photo cannot meet old pixels here because close() drops them.
    if (!shown_ || shown_->size != size) {
        Shown s{size, QImage(size, QImage::Format_ARGB32_Premultiplied), fitted(photo_.full.size(), size), {}};
        s.base.fill(Qt::transparent);
        QPainter(&s.base).drawImage(s.photoRect, photo_.preview.scaled(s.photoRect.size(), Qt::IgnoreAspectRatio,
                                                                         Qt::SmoothTransformation));
        if (!face_.landmarks.empty()) {
            // Landmarks are in the pixels of photo_.full, not of the preview. A point is scaled
            // first and then moved: with 6000 x 4000 shown at (0, 150) in 900 x 600, the scale is
            // 0.15 and (2000, 1000) lands on (300, 300).
            const double scale = static_cast<double>(s.photoRect.width()) / photo_.full.width();
            QTransform toShown = QTransform::fromTranslate(s.photoRect.x(), s.photoRect.y()).scale(scale, scale);
            s.regions.emplace(face_.landmarks, toShown, s.photoRect);
        }
        shown_ = std::move(s);
    }
    // Make-up goes on a copy, so the base stays bare for the next repaint.
    QImage pixels = shown_->base.copy();
    if (shown_->regions) {
        // Divider 0 gives the photo's left edge and 1 the column just past its right edge; 0.5 on
        // a photo 900 wide at x = 0 gives 450.
        const int fromX = shown_->photoRect.left() + static_cast<int>(std::lround(divider_ * shown_->photoRect.width()));
        photo::paintMakeup(pixels, *shown_->regions, makeup_, fromX);
    }
    return pixels;
}

QImage QtPhotos::madeUp(const Makeup& makeup) const {
    if (face_.landmarks.empty() || photo_.full.isNull()) return {};
    // Copied through a bare view of its pixels: the photo's own texts (its comments and
    // descriptions) stay behind.
    const QImage& full = photo_.full;
    QImage pixels = QImage(full.constBits(), full.width(), full.height(), full.bytesPerLine(), full.format()).copy();
    // No transform, since landmarks and pixels share the full photo's coordinates.
    photo::paintMakeup(pixels, photo::FaceRegions(face_.landmarks, QTransform(), pixels.rect()), makeup);
    return pixels;
}

// Returns nothing on success and the message to show on failure. The format is PNG whatever the
// file's name says.
std::optional<std::string> QtPhotos::save(const std::string& file, const Makeup& makeup) {
    const QImage pixels = madeUp(makeup);
    if (pixels.isNull()) return "There is no made-up photo to save";
    // Writes to a temporary file that replaces the target only at commit(), so a failed save
    // leaves an earlier picture as it was.
    QSaveFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly) || !pixels.save(&out, "PNG") || !out.commit())
        return "The picture could not be saved to " + file;
    return std::nullopt;
}

std::string QtPhotos::newPictureFile() const {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    QDir().mkpath(folder);
    const QString stem = folder + "/lumesca-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString file = stem + ".png";
    // A second picture within the same second gets "-2", the next "-3".
    for (int n = 2; QFileInfo::exists(file); ++n) file = stem + "-" + QString::number(n) + ".png";
    return file.toStdString();
}

std::optional<FaceColours> QtPhotos::colours() const {
    if (face_.landmarks.empty()) return std::nullopt;
    return photo::sampleFaceColours(photo_.full, face_.landmarks);
}

void QtPhotos::forgetShown() {
    shown_.reset();
    if (picture_ != nullptr) picture_->setPainter({});
    picture_ = nullptr;
}

void QtPhotos::close() {
    // Makes the result of a running analysis stale. jobs_ stays, as that job still has to report
    // back, and so does model_.
    generation_->fetch_add(1);
    face_ = {};
    photo_ = {};
    forgetShown();
}

// Drops only this object's share: a running analysis holds its own until it ends.
void QtPhotos::releaseModel() { model_.reset(); }

}  // namespace lumesca
