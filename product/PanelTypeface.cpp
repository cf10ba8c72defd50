/*
 * Loads the panel's regular and bold typefaces from the compiled-in asset data and hands out fonts
 * in them. When an asset is absent, font() falls back to JUCE's default sans in that style.
 * getFaces() joins the process-wide Faces on first use, so both font() and isCompiledIn() trigger
 * the build.
 */
#include "product/PanelTypeface.h"

#include "product/CompiledAssets.h"

namespace
{
juce::Typeface::Ptr compiledTypeface(const char* fileName)
{
    // A null pointer from findAssetData gives an empty Ptr, which font() treats as the fallback
    // case.
    int size = 0;
    if (const char* data = findAssetData(fileName, size))
        return juce::Typeface::createSystemTypefaceFor(data, (size_t) size);
    return {};
}
} // namespace

/** Built by the first holder that needs them, freed with the last share (SharedResourcePointer). */
struct PanelTypeface::Faces
{
    Faces() : regular(compiledTypeface("panel_sans.ttf")), bold(compiledTypeface("panel_sans_bold.ttf")) {}

    juce::Typeface::Ptr regular, bold;
};

PanelTypeface::PanelTypeface() = default;
PanelTypeface::~PanelTypeface() = default;

const PanelTypeface::Faces& PanelTypeface::getFaces() const
{
    // The share is created lazily; the member is mutable so that the const font() can create it.
    if (faces == nullptr)
        faces = std::make_unique<juce::SharedResourcePointer<Faces>>();
    return faces->get();
}

juce::Font PanelTypeface::font(float height, bool wantBold) const
{
    const auto& shared = getFaces();
    const auto& typeface = wantBold ? shared.bold : shared.regular;
    if (typeface == nullptr)
        return juce::Font(height, wantBold ? juce::Font::bold : juce::Font::plain);
    return juce::Font(typeface).withHeight(height);
}

bool PanelTypeface::isCompiledIn() const
{
    return getFaces().regular != nullptr;
}
