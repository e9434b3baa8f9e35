#include "platform/qt/photo/face_model.h"

#include <QCoreApplication>
#include <QLibrary>
#include <map>
#include <stdexcept>

namespace lumesca::photo {

namespace {

std::mutex registryLock;
std::map<std::string, std::weak_ptr<FaceModel>>& registry() {
    static std::map<std::string, std::weak_ptr<FaceModel>> models;
    return models;
}

// Beside the program in a build tree (or one folder up, for the tests and benches there),
// under the library directory once installed. It stays loaded for the life of the process.
CreateFaceFinder moduleEntry() {
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& dir : {here, here + QStringLiteral("/" LUMESCA_MODULE_DIR), here + QStringLiteral("/..")}) {
        QLibrary module(dir + QStringLiteral("/liblumesca-faces.so"));
        module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (auto create = reinterpret_cast<CreateFaceFinder>(module.resolve(kCreateFaceFinder))) return create;
    }
    return nullptr;
}

}  // namespace

std::shared_ptr<FaceModel> FaceModel::acquire(const std::string& file) {
    std::lock_guard lock(registryLock);
    if (auto loaded = registry()[file].lock()) return loaded;
    static CreateFaceFinder create = nullptr;
    if (create == nullptr) create = moduleEntry();
    if (create == nullptr) throw std::runtime_error("the faces module liblumesca-faces.so is missing");
    std::string error;
    std::unique_ptr<FaceFinder> finder(create(file, error));
    if (!finder) throw std::runtime_error(error);
    std::shared_ptr<FaceModel> model(new FaceModel(std::move(finder)));
    registry()[file] = model;
    return model;
}

FoundFaces FaceModel::find(const QImage& grey) {
    std::lock_guard lock(busy_);
    return finder_->find(grey);
}

}  // namespace lumesca::photo
