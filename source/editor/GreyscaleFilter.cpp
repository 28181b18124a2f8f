#include "GreyscaleFilter.h"

namespace
{
// Colours of a partly transparent ARGB pixel are premultiplied: take the grey
// of the unpremultiplied average and premultiply it again, rounded.
juce::uint8 premultipliedGrey(int sum, int alpha)
{
    return static_cast<juce::uint8>((((sum * 255) / (3 * alpha)) * alpha + 127) / 256);
}
} // namespace

void GreyscaleFilter::makeGrey(juce::Image& image)
{
    const auto format = image.getFormat();
    if (format != juce::Image::RGB && format != juce::Image::ARGB)
        return;

    const juce::Image::BitmapData data(image, juce::Image::BitmapData::readWrite);
    const auto isArgb = format == juce::Image::ARGB;

    // Walk with the image's own strides: JUCE keeps RGB images at three bytes
    // per pixel on Linux, and rows may be padded.
    for (int y = 0; y < data.height; ++y)
    {
        auto* pixel = data.getLinePointer(y);

        for (int x = 0; x < data.width; ++x, pixel += data.pixelStride)
        {
            if (isArgb)
            {
                auto* argb = reinterpret_cast<juce::PixelARGB*>(pixel);
                const int alpha = argb->getAlpha();
                const int sum = argb->getRed() + argb->getGreen() + argb->getBlue();
                const auto grey = (alpha == 0 || alpha == 255) ? static_cast<juce::uint8>(sum / 3)
                                                               : premultipliedGrey(sum, alpha);
                argb->setARGB(static_cast<juce::uint8>(alpha), grey, grey, grey);
            }
            else
            {
                auto* rgb = reinterpret_cast<juce::PixelRGB*>(pixel);
                const auto grey =
                    static_cast<juce::uint8>((rgb->getRed() + rgb->getGreen() + rgb->getBlue()) / 3);
                rgb->setARGB(255, grey, grey, grey);
            }
        }
    }
}

void GreyscaleFilter::applyEffect(juce::Image& image, juce::Graphics& g, float, float alpha)
{
    if (image.isNull())
        return;

    makeGrey(image);

    g.setOpacity(alpha);
    g.drawImageAt(image, 0, 0);
}
