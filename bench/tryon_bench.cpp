// The palette on a photo. tryon_12mp_vs_decode: from choosing a 12-megapixel JPEG to the
// frame that shows it made up, against decoding that JPEG alone (the model loaded, as for
// a second photo). tryon_repaint_vs_floor: the frame after a product is turned on or off,
// or another look is chosen, on a shown photo, against copying a frame at scale 1 (the
// slower of the two). tryon_peak_rss_mb: this process's peak memory, having shown and
// saved the 12-megapixel photo with the model loaded. Medians of repeated runs.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>

#include "app/makeup_app_proto.h"
#include "app/tour.h"
#include "bench/frame_floor.h"
#include "bench/timing.h"
#include "platform/qt/services/network/qt_analytics.h"
#include "platform/qt/services/network/qt_http.h"
#include "platform/qt/photo/qt_photos.h"
#include "platform/qt/services/qt_store.h"
#include "platform/qt/render/scene_access.h"
#include "platform/scripted_services.h"

namespace {

constexpr int kPhotoRuns = 5;
constexpr int kRepaints = 40;

// The controller on the try-on screen of a returning user, drawing frames at scale 1.
struct TryOnScreen {
    QTemporaryDir data;
    lumesca::Settings settings;
    std::unique_ptr<lumesca::Scene> scene = lumesca::Scene::load(":/scene/scene.json");
    lumesca::QtStoreProvider stores{data.path().toStdString()};
    lumesca::QtHttpClient http;
    lumesca::RecordingAnalytics analytics;
    lumesca::RecordingBrowser browser;
    lumesca::ScriptedLifecycle lifecycle;
    lumesca::ScriptedInput input;
    lumesca::ScriptedPicker picker;
    lumesca::QtPhotos photos{settings.faceModel, [this](lumesca::QtPhotos::Chosen c) { picker.ask(std::move(c)); }};
    lumesca::ManualClock clock;
    lumesca::RecordingClipboard clipboard;
    lumesca::Platform platform{*scene, stores, http, browser, lifecycle, input, analytics, settings, clipboard, photos, clock};
    lumesca::makeupApp_proto app{platform};
    QImage frame{480, 800, QImage::Format_ARGB32_Premultiplied};

    TryOnScreen() {
        auto profile = stores.open("myMakeupProfile");
        profile->setBoolean("profileComplete", true);
        for (const auto& [key, value] : {std::pair{"profileType", 12}, {"fid", 1}, {"eid", 3}, {"hid", 4}})
            profile->setNumber(key, value);
        profile->flush();
        app.initApp(scene->root());
        advance(5);
        app.lookMenuButtonPressed();
        advance(1);
        app.lookButton2Pressed();
        advance(1.5);
        app.loadFaceChart();
        advance(1);
        app.tryOnPressed();
        advance(1);
    }
    void advance(double seconds) {
        for (double t = 0; t < seconds; t += 1.0 / 60) scene->tweens().advance(1.0 / 60);
    }
    void draw() {
        QPainter painter(&frame);
        lumesca::drawScene(*scene, painter, QRectF(frame.rect()));
    }
    // Chooses the photo and waits for the frame that shows it.
    void show(const std::string& file) {
        app.tryOnNewPhoto();
        picker.choose(file);
        while (photos.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        draw();
    }
};

}  // namespace

int main(int argc, char** argv) {
    using lumesca::bench::median;
    using lumesca::bench::report;
    QApplication qapp(argc, argv);
    QTemporaryDir scratch;
    const std::string photo = scratch.filePath("12mp.jpg").toStdString();
    QImage(lumesca::kTourPortrait).scaled(4000, 3000).save(QString::fromStdString(photo), "JPEG", 92);

    TryOnScreen screen;
    screen.show(photo);  // loads the model
    if (screen.app.tryOn.state != lumesca::PhotoState::Ready) {
        std::fprintf(stderr, "tryon_bench: the portrait gave no face: %s\n", screen.app.tryOn.message.c_str());
        return 1;
    }
    std::vector<double> shown, decoded;
    for (int i = 0; i < kPhotoRuns; ++i) {
        shown.push_back(lumesca::bench::sample(1, [&] { screen.show(photo); })[0]);
        decoded.push_back(lumesca::bench::sample(1, [&] { QImageReader(QString::fromStdString(photo)).read(); })[0]);
    }
    report("tryon_12mp_vs_decode", median(shown) / median(decoded));
    report("tryon_12mp_ms", median(shown) * 1000);
    report("decode_12mp_ms", median(decoded) * 1000);
    screen.app.tryOnSaveTo(scratch.filePath("saved.png").toStdString());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    report("tryon_peak_rss_mb", static_cast<double>(usage.ru_maxrss) / 1024);

    lumesca::bench::InterleavedFloor floor(1);
    std::vector<double> toggles, looks;
    for (int i = 0; i < kRepaints; ++i) {
        toggles.push_back(lumesca::bench::sample(1, [&] {
            screen.app.tryOnToggle(lumesca::kMakeupSlots - 1);  // the lipstick
            screen.draw();
        })[0]);
        floor.sample();
        looks.push_back(lumesca::bench::sample(1, [&] {
            screen.app.tryOnLookPressed(i % 2);  // daytime and glamour in turn
            screen.draw();
        })[0]);
        floor.sample();
    }
    report("tryon_repaint_vs_floor", std::max(median(toggles), median(looks)) / floor.median());
    report("tryon_toggle_us", median(toggles) * 1e6);
    report("tryon_switch_look_us", median(looks) * 1e6);
    return 0;
}
