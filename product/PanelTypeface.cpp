#include "product/PanelTypeface.h"

#include "product/CompiledAssets.h"

namespace
{
juce::Typeface::Ptr compiledTypeface(const char* fileName)
{
    int size = 0;
    if (const char* data = findAssetData(fileName, size))
        return juce::Typeface::createSystemTypefaceFor(data, (size_t) size);
    return {};
}
} // namespace

PanelTypeface::PanelTypeface()
    : regular(compiledTypeface("panel_sans.ttf")), bold(compiledTypeface("panel_sans_bold.ttf"))
{
}

juce::Font PanelTypeface::font(float height, bool wantBold) const
{
    const auto& typeface = wantBold ? bold : regular;
    if (typeface == nullptr)
        return juce::Font(height, wantBold ? juce::Font::bold : juce::Font::plain);
    return juce::Font(typeface).withHeight(height);
}
