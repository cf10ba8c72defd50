#pragma once

#include <juce_graphics/juce_graphics.h>

/** A file of assets/ compiled into the program, by its file name ("knob_main.png",
    "panel_sans.ttf"); null (size 0) when the build has no such asset. The data lives as long as
    the program. */
const char* findAssetData(const char* fileName, int& size);

/** A compiled-in picture; a null image when it is missing, which draws nothing. Decoded images
    are shared through JUCE's image cache between editors. */
juce::Image loadAsset(const char* fileName);
