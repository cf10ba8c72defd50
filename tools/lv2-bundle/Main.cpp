// tz5-lv2-bundle BUNDLE_FOLDER BINARY_FILE_NAME
// Writes the LV2 bundle's Turtle files (manifest, plug-in with its ports, editor, factory
// presets) from the parameter table and the compiled-in presets. Run by the build after the
// plug-in's library is linked into the bundle.

#include "product/ReverbParameters.h"
#include "product/TZ5Lv2Bundle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tz5-lv2-bundle BUNDLE_FOLDER BINARY_FILE_NAME\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto parameters = TZ5Parameters::createAll();
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1]));
    const auto result = vantrel::lv2::writeBundleTurtle(bundle,
                                                        TZ5Lv2Bundle::describe(argv[2], parameters),
                                                        TZ5Lv2Bundle::factoryPresets(parameters));
    if (result.failed())
    {
        std::cerr << "tz5-lv2-bundle: " << result.getErrorMessage() << "\n";
        return 1;
    }
    return 0;
}
