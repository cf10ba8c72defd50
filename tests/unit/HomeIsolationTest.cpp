#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Guards the test launcher: a test that writes presets or settings must never reach a real
// user's folder.
TEST(TestEnvironment, UserDataFolderIsATemporaryFolder)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    EXPECT_TRUE(home.getFileName().startsWith("tz5-home.")) << home.getFullPathName();
    const auto appData = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
    EXPECT_TRUE(appData.isAChildOf(home)) << appData.getFullPathName();
}
