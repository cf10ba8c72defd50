/*
 * Command-line tool that draws every editor image into a name-to-image map and writes each one as
 * name.png into the output folder. It then adds a desktop icon made from the main knob strip and,
 * when asked, composes a preview of the whole panel. drawAll must run first, because the icon and
 * the preview both read from its map. Knob strips stack their frames vertically while the meter
 * strip lays them side by side, which is why knobFrame and meterFrame cut different rectangles.
 * Exit code 2 means a usage error; 1 means a folder or file could not be written.
 */
#include "tools/make-assets/AppIcon.h"
#include "tools/make-assets/Artwork.h"
#include "tools/make-assets/Raster.h"

#include "product/TZ5LookNFeel.h"

#include <iostream>
#include <map>

// tz5-make-assets OUTPUT_FOLDER [--preview PICTURE.png]
//
// Draws every image of the editor and writes them as PNGs into OUTPUT_FOLDER (normally the
// repository's assets/ folder, whose PNGs are compiled into the plug-in). The drawing is
// deterministic: running it again gives identical files. The Standalone program's desktop icon
// goes into OUTPUT_FOLDER/desktop/ (not compiled in; installed under share/icons). --preview also writes a picture of the
// whole face, with knobs, meters and buttons placed where the panel puts them.
namespace
{
using Images = std::map<juce::String, juce::Image>;

Images drawAll()
{
    // Keys are the output file names without .png. Four fixed images plus ten buttons for each of
    // three faces give 34 entries.
    Images images;
    images["background"] = art::drawBackground();
    images["knob_main"] = art::drawKnobStrip(art::palette::green);
    images["knob_early"] = art::drawKnobStrip(art::palette::cyan);
    images["meter"] = art::drawMeterStrip();

    const std::pair<art::ButtonFace, const char*> faces[] = {
        { art::ButtonFace::on, "on" }, { art::ButtonFace::off, "off" }, { art::ButtonFace::over, "over" }
    };
    // Each face adds its suffix to every button key: for example, on gives prev_on, next_on and so
    // on.
    for (const auto& [face, suffix] : faces)
    {
        const juce::String s(suffix);
        images["prev_" + s] = art::drawArrowButton(false, face);
        images["next_" + s] = art::drawArrowButton(true, face);
        images["save_" + s] = art::drawWordButton("Save", face, art::palette::green);
        images["init_" + s] = art::drawWordButton("Init", face, art::palette::green);
        images["bypass_" + s] = art::drawWordButton("Bypass", face, art::palette::amber);
        images["lock_" + s] = art::drawLockButton(face);
        images["compare_a_" + s] = art::drawCompareButton(false, face);
        images["compare_b_" + s] = art::drawCompareButton(true, face);
        images["copy_a_" + s] = art::drawCopyButton(false, face);
        images["copy_b_" + s] = art::drawCopyButton(true, face);
    }
    return images;
}

juce::Image knobFrame(const juce::Image& strip, int frame)
{
    // Knob frames are stacked vertically, so frame 70 starts 70 × knobHeight pixels down.
    return strip.getClippedImage({ 0, frame * art::layout::knobHeight, art::layout::knobWidth, art::layout::knobHeight });
}

juce::Image meterFrame(const juce::Image& strip, int frame)
{
    // Meter frames sit side by side, so frame n starts n × meterWidth pixels across.
    return strip.getClippedImage({ frame * art::layout::meterWidth, 0, art::layout::meterWidth, art::layout::meterHeight });
}

// The face as the editor shows it, with the controls at assorted values and states.
juce::Image composePreview(Images& images)
{
    namespace layout = art::layout;
    // The preview is RGB with the background drawn first, and every later image is composited over
    // it.
    juce::Image preview(juce::Image::RGB, layout::panelWidth, layout::panelHeight, true);
    juce::Graphics g(preview);
    // images is taken non-const because map operator[] is used, which would insert an empty image
    // for an unknown key.
    g.drawImageAt(images["background"], 0, 0);

    // Each entry holds the control's panel rectangle, a strip key and the frame to show; every
    // frame must be below layout::stripFrames.
    const std::tuple<juce::Rectangle<int>, const char*, int> knobs[] = {
        { layout::earlySizeKnob, "knob_early", 70 }, { layout::earlyLevelKnob, "knob_early", 0 },
        { layout::sizeKnob, "knob_main", 70 },       { layout::widthKnob, "knob_main", 127 },
        { layout::mixKnob, "knob_main", 38 },        { layout::preDelayKnob, "knob_main", 23 },
        { layout::bandwidthKnob, "knob_main", 100 }, { layout::dampingKnob, "knob_main", 52 },
        { layout::modulationKnob, "knob_main", 1 },
    };
    for (const auto& [area, strip, frame] : knobs)
        g.drawImageAt(knobFrame(images[strip], frame), area.getX(), area.getY());
    g.drawImageAt(meterFrame(images["meter"], 96), layout::inputMeter.x, layout::inputMeter.y);
    g.drawImageAt(meterFrame(images["meter"], 121), layout::outputMeter.x, layout::outputMeter.y);

    g.drawImageAt(images["prev_off"], layout::previousButton.x, layout::previousButton.y);
    g.drawImageAt(images["next_over"], layout::nextButton.x, layout::nextButton.y);
    g.drawImageAt(images["save_off"], layout::saveButton.x, layout::saveButton.y);
    g.drawImageAt(images["init_over"], layout::initButton.x, layout::initButton.y);
    g.drawImageAt(images["bypass_on"], layout::bypassButton.x, layout::bypassButton.y);
    g.drawImageAt(images["lock_on"], layout::mixLockButton.x, layout::mixLockButton.y);
    g.drawImageAt(images["compare_a_off"], layout::compareButton.x, layout::compareButton.y);
    g.drawImageAt(images["copy_a_over"], layout::copyButton.x, layout::copyButton.y);

    // The preset name as the look and feel draws it: accent text in the panel's typeface, 30
    // pixels high, centred.
    g.setColour(juce::Colour(TZ5LookNFeel::productAccent));
    g.setFont(art::sans(30.0f));
    g.drawText("Large Hall", layout::presetNameButton, juce::Justification::centred, false);
    return preview;
}
} // namespace

int main(int argc, char** argv)
{
    // Only two forms are accepted: exactly one argument, or three arguments when the second is
    // --preview.
    if (argc != 2 && !(argc == 4 && juce::String(argv[2]) == "--preview"))
    {
        std::cerr << "usage: tz5-make-assets OUTPUT_FOLDER [--preview PICTURE.png]\n";
        return 2;
    }
    // JUCE's GUI subsystem is set up here, before any fonts or images are used.
    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A relative output folder is resolved against the working directory.
    const auto folder = cwd.getChildFile(argv[1]);
    if (!folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    auto images = drawAll();
    // The map iterates in key order, so files are written and listed alphabetically, and the first
    // failed write stops the run.
    for (const auto& [name, image] : images)
    {
        const auto file = folder.getChildFile(name + ".png");
        if (!art::writePng(image, file))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        std::cout << file.getFileName() << "  " << image.getWidth() << " x " << image.getHeight()
                  << (image.hasAlphaChannel() ? "  alpha" : "  opaque") << "\n";
    }

    // The icon is drawn from the knob_main strip, so it needs drawAll's results; its desktop
    // subfolder is created before writing.
    const auto icon = folder.getChildFile("desktop/tz5-reverb.png");
    if (!icon.getParentDirectory().createDirectory() || !art::writePng(art::drawAppIcon(images["knob_main"]), icon))
    {
        std::cerr << "cannot write " << icon.getFullPathName() << "\n";
        return 1;
    }

    // The preview is written only when --preview was given, to a path resolved against the working
    // directory.
    if (argc == 4 && !art::writePng(composePreview(images), cwd.getChildFile(argv[3])))
    {
        std::cerr << "cannot write the preview\n";
        return 1;
    }
    return 0;
}
