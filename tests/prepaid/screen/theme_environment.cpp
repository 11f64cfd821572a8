#include "app/core/app_theme.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

// The screens of this program are tested on the application's theme, as the program shows them.
class ThemeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { pelvora::AppTheme::applyLightTheme(*qApp); }
};

const auto* const themeEnvironment = ::testing::AddGlobalTestEnvironment(new ThemeEnvironment);

} // namespace
