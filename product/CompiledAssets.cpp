/*
 * Looks up compiled-in assets by file name and decodes picture assets through JUCE's image cache.
 */
#include "product/CompiledAssets.h"

#include "TZ5Assets.h"

const char* findAssetData(const char* fileName, int& size)
{
    size = 0;
    // The binary-data generator names each resource after its file, with '.' as '_'.
    const auto resourceName = juce::String(fileName).replaceCharacter('.', '_');
    if (const char* data = TZ5Assets::getNamedResource(resourceName.toRawUTF8(), size))
        return data;
    size = 0;
    return nullptr;
}

juce::Image loadAsset(const char* fileName)
{
    int size = 0;
    // A missing asset returns an empty image without using the cache.
    if (const char* data = findAssetData(fileName, size))
        return juce::ImageCache::getFromMemory(data, size);
    return {};
}
