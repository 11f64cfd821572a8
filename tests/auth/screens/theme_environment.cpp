#include "app/core/app_theme.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// Every screen of this program is shown on the application's theme.
class ThemeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { pelvora::AppTheme::applyLightTheme(*qApp); }
};

const auto* const themeEnvironment = ::testing::AddGlobalTestEnvironment(new ThemeEnvironment);

} // namespace
