// The palette on a real photo, through the controller, the real reader, face model and
// painter: a public-domain portrait as it is, turned by its EXIF orientation, mirrored, at
// 12 megapixels and in a photo too large to paint whole; photos without a usable face;
// damaged files; the model missing.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/colour_science.h"
#include "platform/qt/render/scene_access.h"
#include "tests/looks_flow.h"
#include "tests/support/doubles_qt.h"
#include "tests/support/face_model_once.h"
#include "tests/support/pixels.h"

namespace lumesca {
namespace {

using test::kBack;
using test::P;

constexpr const char* kPortrait = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr const char* kNoFacePhoto = "/usr/lib/python3/dist-packages/skimage/data/coffee.png";
constexpr const char* kTryOnButton = "app/faceChartMC/tryOnButton";
constexpr const char* kNewPhoto = "app/tryOnMC/newPhotoButton";
// The midline of the 68 points: chin, nose bridge and tip, middle of the lips. A mirror
// maps each of them to itself.
constexpr int kMidline[] = {8, 27, 28, 29, 30, 33, 51, 57, 62, 66};

QImage portrait() { return QImage(kPortrait).convertToFormat(QImage::Format_RGB32); }

// `file` upright, decoded at most `side` on its long side when that is given.
QImage readUpright(const std::string& file, int side = 0) {
    QImageReader reader(QString::fromStdString(file));
    reader.setAutoTransform(true);
    if (side > 0) reader.setScaledSize(reader.size().scaled(side, side, Qt::KeepAspectRatio));
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

void write(const QImage& image, const std::string& file, const char* format, int quality = -1) {
    QImageWriter writer(QString::fromStdString(file), format);
    writer.setQuality(quality);
    ASSERT_TRUE(writer.write(image)) << file << ": " << writer.errorString().toStdString();
}

// A JPEG of `image` that says it is to be turned a quarter clockwise to stand upright
// (EXIF orientation 6): Qt writes no orientation, so the EXIF segment is put in here.
void writeTurnedJpeg(const QImage& upright, const std::string& file) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(upright.transformed(QTransform().rotate(-90)).save(&buffer, "JPEG", 95));
    // "Exif", a little-endian TIFF header, one IFD entry: tag 0x0112, SHORT, 1, value 6.
    const QByteArray exif = QByteArray("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    QByteArray segment("\xff\xe1", 2);
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xff)).append(exif);
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(jpeg.left(2) + segment + jpeg.mid(2));
}

void bytesTo(const std::string& file, const QByteArray& content) {
    QFile out(QString::fromStdString(file));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
}

// Where a point of the portrait lies on a photo made from it.
using FromPortrait = std::function<QPointF(QPointF, QSize photo)>;

struct PhotoCase {
    const char* name;
    // Writes the photo made from the portrait to `file`.
    std::function<void(const std::string& file)> make;
    FromPortrait map;
    bool allPoints;  // false: only the midline keeps its point numbers (a mirror swaps sides)
    // The long side a photo too large to paint whole is painted at (0: at its own size).
    int paintedSide = 0;
};

// 12000 x 9000, past what the image reader allocates whole: the portrait fills its height.
void writeVeryLargeJpeg(const std::string& file) {
    QImage photo(12000, 9000, QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(1500, 0, 9000, 9000), portrait());
    painter.end();
    write(photo, file, "jpeg", 90);
}

const PhotoCase kPhotos[] = {
    {"portrait", [](const std::string& f) { write(portrait(), f, "png"); }, [](QPointF p, QSize) { return p; }, true},
    // Stored turned a quarter, with the EXIF orientation that turns it upright.
    {"exif-orientation",
     [](const std::string& f) {
         writeTurnedJpeg(portrait(), f);
         QImageReader check(QString::fromStdString(f));
         EXPECT_EQ(check.transformation(), QImageIOHandler::TransformationRotate90) << "no orientation written";
     },
     [](QPointF p, QSize) { return p; }, true},
    {"mirrored", [](const std::string& f) { write(portrait().mirrored(true, false), f, "png"); },
     [](QPointF p, QSize photo) { return QPointF(photo.width() - p.x(), p.y()); }, false},
    {"12-megapixel",
     [](const std::string& f) { write(portrait().scaled(3464, 3464, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), f, "jpeg", 92); },
     [](QPointF p, QSize photo) { return p * (photo.width() / 512.0); }, true},
    {"108-megapixel", writeVeryLargeJpeg,
     [](QPointF p, QSize photo) {
         return p * (photo.height() / 512.0) + QPointF((photo.width() - photo.height()) / 2.0, 0);
     },
     true, 6000},
};

QPolygonF polygon(const std::vector<PhotoPoint>& points, int first, int last) {
    QPolygonF poly;
    for (int i = first; i <= last; ++i) poly << QPointF(points[i].x, points[i].y);
    return poly;
}

// The pixels well inside the lips: the lips' outline drawn in towards its centre, less the
// mouth's opening.
std::vector<QPoint> lipPixels(const std::vector<PhotoPoint>& points) {
    const QPolygonF outer = polygon(points, 48, 59);
    const QPointF centre = outer.boundingRect().center();
    QPolygonF inner;
    for (const QPointF& p : outer) inner << centre + (p - centre) * 0.8;
    QPainterPath lips;
    lips.addPolygon(inner);
    QPainterPath opening;
    opening.addPolygon(polygon(points, 60, 67));
    lips = lips.subtracted(opening);
    std::vector<QPoint> pixels;
    const QRect box = lips.boundingRect().toAlignedRect();
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (lips.contains(QPointF(x + 0.5, y + 0.5))) pixels.emplace_back(x, y);
    return pixels;
}

double meanDifference(const QImage& image, const std::vector<QPoint>& pixels, std::uint32_t rgb) {
    const Lab target = labFromRgb(rgb);
    double sum = 0;
    for (const QPoint& p : pixels) {
        const QRgb c = image.pixel(p);
        sum += ciede2000(labFromRgb(qRed(c), qGreen(c), qBlue(c)), target);
    }
    return sum / static_cast<double>(pixels.size());
}

// A corner of the photo, far from any face.
int cornerChange(const QImage& before, const QImage& after, int cornerX, int cornerY) {
    const int side = std::max(8, before.width() / 32);
    const QRect corner(cornerX == 0 ? 0 : before.width() - side, cornerY == 0 ? 0 : before.height() - side, side, side);
    return test::largestChannelDifference(before.copy(corner), after.copy(corner));
}

const auto* const kModel = ::testing::AddGlobalTestEnvironment(new test::FaceModelOnce);

class TryOnTest : public test::LooksTest {
protected:
    void openTryOn() {
        launchAs(12);
        test::openLook(f, 2);
        f.tap("app/makeupPalete/previewBttn");
        f.advance(1);
        f.tap(kTryOnButton);
        f.advance(1);
    }
    // The portrait's 68 points, as found on the portrait itself.
    std::vector<PhotoPoint> portraitPoints() {
        EXPECT_TRUE(f.choosePhoto(kPortrait));
        return app().tryOn.landmarks;
    }
    QImage saved() {
        const std::string file = dir.file("saved.png");
        const auto problem = app().tryOnSaveTo(file);
        EXPECT_FALSE(problem) << *problem;
        return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
    }
    std::uint32_t lipstick() { return parseColorValue(app().pLipstickColorID).value(); }

    test::TempDir dir;
};

TEST_F(TryOnTest, ThePortraitInEveryFormGivesItsFaceAndLipstickOnTheLipsAlone) {
    openTryOn();
    const std::vector<PhotoPoint> reference = portraitPoints();
    ASSERT_EQ(reference.size(), 68u);
    const double faceWidth = std::hypot(reference[16].x - reference[0].x, reference[16].y - reference[0].y);
    for (const PhotoCase& c : kPhotos) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".photo");
        c.make(file);
        f.tap(kNewPhoto);
        ASSERT_TRUE(f.choosePhoto(file)) << "the new photo button did not ask for a photo";
        const PhotoFace& face = app().tryOn;
        ASSERT_EQ(face.state, PhotoState::Ready) << face.message;
        const QImage before = readUpright(file, c.paintedSide);
        EXPECT_EQ(QSize(face.width, face.height), before.size());
        ASSERT_EQ(face.landmarks.size(), 68u);
        const double scale = before.height() / 512.0;
        for (int i = 0; i < 68; ++i) {
            if (!c.allPoints && std::find(std::begin(kMidline), std::end(kMidline), i) == std::end(kMidline)) continue;
            const QPointF expected = c.map(QPointF(reference[i].x, reference[i].y), before.size());
            EXPECT_NEAR(face.landmarks[i].x, expected.x(), 0.05 * faceWidth * scale) << "point " << i;
            EXPECT_NEAR(face.landmarks[i].y, expected.y(), 0.05 * faceWidth * scale) << "point " << i;
        }

        const QImage after = saved();
        ASSERT_EQ(after.size(), before.size()) << "saved at another resolution";
        const std::vector<QPoint> lips = lipPixels(face.landmarks);
        ASSERT_GT(lips.size(), 50u);
        EXPECT_LT(meanDifference(after, lips, lipstick()), meanDifference(before, lips, lipstick()) - 5);
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(cornerChange(before, after, corner % 2, corner / 2), 0) << "corner " << corner;
    }
}

// Photos the app cannot paint on: each says why, on the screen, and nothing is saved.
TEST_F(TryOnTest, PhotosWithoutAUsableFaceSayWhy) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* message;
    };
    const auto bytes = [](QByteArray content) { return [content](const std::string& file) { bytesTo(file, content); }; };
    QFile png(kPortrait);
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray whole = png.readAll();
    const Case cases[] = {
        {"no face", [](const std::string& file) { QFile::copy(kNoFacePhoto, QString::fromStdString(file)); },
         "We could not find a face"},
        {"damaged", bytes(whole.left(whole.size() / 3)), "This file is not a photo we can read"},
        {"not an image", bytes("just some text, not a picture\n"), "This file is not a photo we can read"},
        {"empty", bytes(QByteArray()), "This file is not a photo we can read"},
        {"face too small", [](const std::string& file) { write(portrait().scaled(300, 300), file, "png"); },
         "The face is too small"},
    };
    openTryOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(std::string(c.name) + ".jpg");
        c.make(file);
        f.tap(kNewPhoto);
        ASSERT_TRUE(f.choosePhoto(file));
        EXPECT_EQ(app().tryOn.state, PhotoState::Error);
        EXPECT_TRUE(app().tryOn.landmarks.empty());
        const std::string shown = f.element("app/tryOnMC/message").text();
        EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
        EXPECT_TRUE(app().tryOnSaveTo(dir.file("nothing.png")));
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("nothing.png"))));
    }
}

TEST_F(TryOnTest, OfSeveralFacesTheLargestIsUsedAndTheScreenSaysSo) {
    QImage group(1024, 512, QImage::Format_RGB32);
    group.fill(Qt::white);
    {
        QPainter painter(&group);
        painter.drawImage(QRect(0, 0, 512, 512), portrait());
        painter.drawImage(QRect(600, 100, 340, 340), portrait());
    }
    const std::string file = dir.file("group.png");
    write(group, file, "png");
    openTryOn();
    ASSERT_TRUE(f.choosePhoto(file));
    EXPECT_EQ(app().tryOn.state, PhotoState::Ready);
    EXPECT_EQ(app().tryOn.faces, 2);
    EXPECT_LT(app().tryOn.landmarks[30].x, 512) << "the smaller face was used";
    EXPECT_EQ(f.element("app/tryOnMC/noteBar/note").text(), "We found 2 faces and used the largest");
}

TEST_F(TryOnTest, AProductTurnedOffIsNotPainted) {
    openTryOn();
    portraitPoints();
    const std::vector<QPoint> lips = lipPixels(app().tryOn.landmarks);
    const double on = meanDifference(saved(), lips, lipstick());
    f.tap("app/tryOnMC/lipstickChip");
    EXPECT_FALSE(app().tryOnShown[8]);
    EXPECT_LT(f.element("app/tryOnMC/lipstickChip").alpha(), 1);
    EXPECT_GT(meanDifference(saved(), lips, lipstick()), on + 5);
    f.tap("app/tryOnMC/lipstickChip");
    EXPECT_NEAR(meanDifference(saved(), lips, lipstick()), on, 1e-9);
}

// Another look on the try-on screen paints its colours on the same photo, and the face
// chart and palette below show that look when the user goes back to them.
TEST_F(TryOnTest, AnotherLookRepaintsTheSamePhotoAndTheScreensBelowFollow) {
    openTryOn();
    portraitPoints();
    const std::vector<QPoint> lips = lipPixels(app().tryOn.landmarks);
    const std::pair<const char*, const char*> looks[] = {
        {"daytime", "DAYTIME"}, {"wine", "CLASSIC BERRY"}, {"glamour", "GLAMOUR"}};
    std::uint32_t before = lipstick();
    for (const auto& [look, event] : looks) {
        SCOPED_TRACE(look);
        const std::string tab = std::string(look) == "wine" ? "berryTab" : std::string(look) + "Tab";
        f.tap("app/tryOnMC/" + tab);
        EXPECT_EQ(app().lookType, look);
        ASSERT_NE(lipstick(), before) << "two looks share a lipstick: the check below would be vacuous";
        before = lipstick();
        EXPECT_EQ(app().tryOn.state, PhotoState::Ready) << "the photo was not kept";
        EXPECT_TRUE(f.element("app/tryOnMC/" + tab + "/on").visible());
        EXPECT_FALSE(f.element("app/tryOnMC/" + tab + "/off").visible());
        EXPECT_EQ(f.element("app/tryOnMC/lipstickChip/swatch").colorTransform(), ColorTransform::tint(lipstick()));
        // A nude lipstick lies near the lips as they are: they move less far towards it.
        EXPECT_LT(meanDifference(saved(), lips, lipstick()), meanDifference(portrait(), lips, lipstick()) - 2);
        EXPECT_EQ(f.pageViews().back(), std::string("Lumesca  //ACTION - ") + event + " PALETTE - Pressed");
    }
    f.tap("app/tryOnMC/daytimeTab");
    const std::uint32_t daytime = lipstick();

    f.tap(kBack);
    f.advance(1);
    EXPECT_EQ(f.element("app/faceChartMC/c_lips1").colorTransform(), ColorTransform::tint(daytime));
    f.tap(kBack);
    f.advance(1);
    EXPECT_EQ(f.element("app/makeupPalete/lipstick_color").colorTransform(), ColorTransform::tint(daytime));
    EXPECT_EQ(app().titleTxt->text(), "Daytime");
}

// Frames drawn as a window draws them, its layers kept from one to the next: a product
// turned off shows at once on the photo left still on the screen.
TEST_F(TryOnTest, ATurnedOffProductLeavesTheScreenAtOnce) {
    openTryOn();
    portraitPoints();
    const Rect photo = f.element("app/tryOnMC/photo").sceneBounds();
    f.scene().press(photo.x, photo.y + 10);  // the divider to the left: all of the face after
    f.scene().release(photo.x, photo.y + 10);
    QImage frame(480, 800, QImage::Format_ARGB32_Premultiplied);
    const auto draw = [&] {
        for (int still = 0; still < 5; ++still) {  // long enough for still parts to make a layer
            QPainter painter(&frame);
            drawScene(f.scene(), painter, QRectF(frame.rect()));
        }
        return frame.copy();
    };
    // The lips on the screen: the photo fitted into its box.
    const double scale = std::min(photo.width, photo.height) / 512.0;
    const double left = photo.x + (photo.width - 512 * scale) / 2;
    std::vector<QPoint> lips;
    for (const QPoint& p : lipPixels(app().tryOn.landmarks))
        lips.emplace_back(int(left + p.x() * scale), int(photo.y + p.y() * scale));
    const QImage on = draw();
    f.tap("app/tryOnMC/lipstickChip");
    const QImage off = draw();
    EXPECT_GT(meanDifference(off, lips, lipstick()), meanDifference(on, lips, lipstick()) + 5);
    // Painted again with nothing else on the screen changing.
    f.photos().show(*app().tryOnPicture, app().tryOnMakeup(), 1);
    EXPECT_NE(draw(), off) << "the photo painted again did not reach the frame";
}

// The divider follows the pointer over the photo; the saved picture is always whole.
TEST_F(TryOnTest, TheDividerFollowsThePointer) {
    openTryOn();
    portraitPoints();
    const Rect photo = f.element("app/tryOnMC/photo").sceneBounds();
    const double middle = photo.x + photo.width / 2;
    f.scene().press(photo.x + photo.width / 4, photo.y + 10);
    EXPECT_LT(app().tryOnDivider, 0.5);
    f.scene().move(middle, photo.y + 10);
    f.scene().release(middle, photo.y + 10);
    EXPECT_NEAR(app().tryOnDivider, 0.5, 1e-9);
    const Rect divider = f.element("app/tryOnMC/divider").sceneBounds();
    EXPECT_NEAR(divider.x + divider.width / 2, middle, 1);
    f.scene().press(middle, photo.y + 10);
    f.scene().move(photo.x + photo.width + 40, photo.y + 10);
    EXPECT_EQ(app().tryOnDivider, 1) << "past the photo's edge";
}

// A slow photo chosen first and a quick one after: the screen ends on the later one.
TEST_F(TryOnTest, ANewPhotoCancelsAnOlderOne) {
    const std::string big = dir.file("big.jpg");
    write(portrait().scaled(3000, 3000), big, "jpeg", 90);
    openTryOn();
    ASSERT_TRUE(f.choosePhoto(kPortrait));
    f.tap(kNewPhoto);
    ASSERT_TRUE(f.choosePhoto(big, false));
    f.tap(kNewPhoto);
    ASSERT_TRUE(f.choosePhoto(kNoFacePhoto));
    f.settlePhotos();
    EXPECT_EQ(app().tryOn.state, PhotoState::Error);
    EXPECT_EQ(app().tryOn.width, QImage(kNoFacePhoto).width());
}

// Whatever order the answers come in, only the newest photo's is delivered.
TEST_F(TryOnTest, OnlyTheNewestPhotosAnswerIsDelivered) {
    const std::string big = dir.file("big.jpg");
    write(portrait().scaled(3000, 3000), big, "jpeg", 90);
    QtPhotos photos(Settings().faceModel);
    std::vector<std::string> answered;
    for (const std::string& file : {big, std::string(kPortrait), std::string(kNoFacePhoto)})
        photos.open(file, [&answered, file](const PhotoFace&) { answered.push_back(file); });
    QElapsedTimer waited;
    waited.start();
    while (photos.busy() && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(answered, std::vector<std::string>{kNoFacePhoto});
}

// Back while the photo is being read: its answer is dropped and nothing shows it later.
TEST_F(TryOnTest, BackWhileWorkingDropsThePhoto) {
    openTryOn();
    ASSERT_TRUE(f.choosePhoto(kPortrait, false));
    EXPECT_EQ(app().tryOn.state, PhotoState::Working);
    EXPECT_TRUE(f.element("app/tryOnMC/working").visible());
    f.tap(kBack);
    f.settlePhotos();
    f.advance(1);
    EXPECT_EQ(app().tryOn.state, PhotoState::None);
    EXPECT_FALSE(f.photos().colours());
    EXPECT_FALSE(f.element("app/tryOnMC").visible());
}

TEST_F(TryOnTest, ThePhotoGoesWithItsScreenAndTheModelAMinuteLater) {
    openTryOn();
    EXPECT_FALSE(f.photos().modelLoaded()) << "loaded before a photo was chosen";
    portraitPoints();
    EXPECT_TRUE(f.photos().modelLoaded());
    f.tap(kBack);
    f.advance(1);
    EXPECT_EQ(app().looksMode, "Face Chart");
    EXPECT_EQ(app().tryOn.state, PhotoState::None);
    EXPECT_FALSE(f.photos().colours()) << "the photo was kept";
    f.advance(58);
    EXPECT_TRUE(f.photos().modelLoaded());
    f.advance(2);
    EXPECT_FALSE(f.photos().modelLoaded());
}

TEST_F(TryOnTest, ComingBackWithinTheMinuteKeepsTheModel) {
    openTryOn();
    portraitPoints();
    f.tap(kBack);
    f.advance(30);
    f.tap(kTryOnButton);
    f.advance(40);
    EXPECT_TRUE(f.photos().modelLoaded());
}

// Without the model the buttons say so, nothing asks for a photo, and the rest works.
TEST_F(TryOnTest, WithoutTheModelTheButtonsSaySoAndTheAppGoesOn) {
    f.settings().faceModel = dir.file("no-such-model.dat");
    f.restart();
    openTryOn();
    EXPECT_EQ(f.element("app/faceChartMC/tryOnButton/label").text(), "Face model not installed");
    EXPECT_NE(f.element("app/tryOnMC/message").text().find("libdlib-data"), std::string::npos);
    EXPECT_FALSE(f.choosePhoto(kPortrait)) << "a photo was asked for";
    f.tap(kBack);
    f.advance(1);
    f.tap(kBack);
    f.advance(1);
    EXPECT_EQ(app().looksMode, "palette");
}

// A model file that is there but is no model: the photo says so, and nothing else breaks.
TEST_F(TryOnTest, AModelFileThatIsNoModelIsReportedOnThePhoto) {
    const std::string notAModel = dir.file("broken-model.dat");
    bytesTo(notAModel, "not a shape predictor");
    f.settings().faceModel = notAModel;
    f.restart();
    openTryOn();
    EXPECT_EQ(f.element("app/faceChartMC/tryOnButton/label").text(), "Try it on me");
    ASSERT_TRUE(f.choosePhoto(kPortrait));
    EXPECT_EQ(app().tryOn.state, PhotoState::Error);
    EXPECT_EQ(app().tryOn.message.rfind("The face model could not be read", 0), 0u) << app().tryOn.message;
    EXPECT_FALSE(f.photos().modelLoaded());
}

}  // namespace
}  // namespace lumesca
