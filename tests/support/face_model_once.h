#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/qt/photo/face_model.h"
#include "platform/settings.h"
#include "tests/support/doubles_qt.h"

namespace lumesca::test {

// Keeps the default face model loaded for the whole test program (about half a second a
// load): a test environment, registered once by each program that reads faces.
class FaceModelOnce : public ::testing::Environment {
public:
    void SetUp() override {
        ensureQtApp();  // the model's module is found from the program's folder
        model_ = photo::FaceModel::acquire(Settings().faceModel);
    }
    void TearDown() override { model_.reset(); }

private:
    std::shared_ptr<photo::FaceModel> model_;
};

}  // namespace lumesca::test
