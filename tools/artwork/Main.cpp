// Paints the plug-in's artwork and writes it as PNG files:
//   wendrosil_artwork <repository folder>
// reads the fonts from resources/fonts and writes resources/images/*.png and
// docs/artwork.png (an overview sheet of all images).

#include "ArtworkRenderer.h"

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
// Reads the whole font file into memory and builds a typeface from those bytes. Returns nullptr
// when the file cannot be read, so every result is checked before the renderer gets it.
juce::Typeface::Ptr loadTypeface(const juce::File& fontFolder, const juce::String& fileName)
{
    juce::MemoryBlock data;
    if (!fontFolder.getChildFile(fileName).loadFileAsData(data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

bool writePng(const juce::Image& image, const juce::File& file)
{
    // A JUCE FileOutputStream opened on an existing file writes after its old bytes, so the old
    // PNG is removed first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    if (!stream.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, stream))
    {
        std::cerr << "Cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    std::cout << "Wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight()
              << (image.hasAlphaChannel() ? ", RGBA" : ", RGB") << ")\n";
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the repository folder, is taken. Status 2 marks wrong usage; 1 marks a
    // failure after that.
    if (argc != 2)
    {
        std::cerr << "Usage: wendrosil_artwork <repository folder>\n";
        return 2;
    }

    // Stays alive until main returns, so the typefaces and images are made while JUCE's GUI
    // support is set up.
    juce::ScopedJuceInitialiser_GUI juce;
    // An absolute argument is used as it stands; a relative one is resolved against the working
    // directory.
    const juce::File root = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const auto fonts = root.getChildFile("resources/fonts");

    ArtworkRenderer::Typefaces typefaces{
        loadTypeface(fonts, "Poppins-Bold.ttf"), loadTypeface(fonts, "Poppins-Regular.ttf"),
        loadTypeface(fonts, "Roboto-Bold.ttf"), loadTypeface(fonts, "Roboto-Medium.ttf")};
    // All four fonts are required, and the check comes before any folder is made or any image is
    // written.
    if (typefaces.poppinsBold == nullptr || typefaces.poppinsRegular == nullptr ||
        typefaces.robotoBold == nullptr || typefaces.robotoMedium == nullptr)
    {
        std::cerr << "Cannot read the fonts in " << fonts.getFullPathName() << "\n";
        return 1;
    }

    const ArtworkRenderer renderer(typefaces);
    const auto images = root.getChildFile("resources/images");
    const auto docs = root.getChildFile("docs");
    // Creates the output folders so the PNG streams can open; folders that already exist are left
    // as they are.
    images.createDirectory();
    docs.createDirectory();

    // && stops at the first failed write, so the images after it are neither rendered nor written.
    // The contact sheet is written last, into docs rather than images.
    const bool ok = writePng(renderer.renderAboutScreen(), images.getChildFile("about-screen.png")) &&
                    writePng(renderer.renderDivider(), images.getChildFile("divider.png")) &&
                    writePng(renderer.renderDuck(), images.getChildFile("duck.png")) &&
                    writePng(renderer.renderHeader(), images.getChildFile("header.png")) &&
                    writePng(renderer.renderKnobElevation(), images.getChildFile("knob-elevation.png")) &&
                    writePng(renderer.renderLogo(), images.getChildFile("logo.png")) &&
                    writePng(renderer.renderContactSheet(), docs.getChildFile("artwork.png"));
    return ok ? 0 : 1;
}
