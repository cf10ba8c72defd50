#include "product/CompiledAssets.h"

#if TZ5_HAS_ASSETS
    #include "TZ5Assets.h"
#endif

const char* findAssetData(const char* fileName, int& size)
{
    size = 0;
#if TZ5_HAS_ASSETS
    // The binary-data generator names each resource after its file, with '.' as '_'.
    const auto resourceName = juce::String(fileName).replaceCharacter('.', '_');
    if (const char* data = TZ5Assets::getNamedResource(resourceName.toRawUTF8(), size))
        return data;
#else
    juce::ignoreUnused(fileName);
#endif
    size = 0;
    return nullptr;
}

juce::Image loadAsset(const char* fileName)
{
    int size = 0;
    if (const char* data = findAssetData(fileName, size))
        return juce::ImageCache::getFromMemory(data, size);
    return {};
}
