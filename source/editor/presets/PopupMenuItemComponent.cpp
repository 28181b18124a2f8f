/*
 * Draws and handles one row of the preset list, split left to right into a delete cell, a star
 * cell and the name. A press is routed by its x position: the delete cell needs two presses (the
 * first arms it), the star flips the favourite state through the preset manager and then rereads
 * the preset, and the name calls onChoose before triggering the menu item. Painting clips the row
 * to the list's rounded inner area. It also cuts out the scroll-arrow strips, which are found from
 * where the window's rows lie. The icon paths are parsed once and shared by every row through
 * static members.
 */
#include "PopupMenuItemComponent.h"

#include "presets/PresetManager.h"

#include <iostream>
#include <limits>
#include <utility>

namespace
{
// The cell edges: a press at x ≤ 30 hits delete, one at 30 < x ≤ 60 hits the star, and any other
// hits the name. These match two cells of c_cellWidth in paint.
constexpr float c_deleteCellEnd = 30.0f;
constexpr float c_starCellEnd = 60.0f;
constexpr int c_cellWidth = 30;
constexpr int c_nameIndent = 20;
constexpr float c_rowCornerRadius = 3.0f;
constexpr float c_listCornerRadius = 15.0f;
// The height of the strip along the list's top and bottom edges where the
// framework draws a scroll arrow and scrolls while the pointer rests on it.
constexpr int c_scrollArrowHeight = 24;

const juce::Colour c_purple(0xFF53229A);
const juce::Colour c_iconColour(0xFFA1A1A1);
const juce::Colour c_textColour(0xFF7A7A7A);
const juce::Colour c_starColour(0xFFFCAD38);

// Purple mixed 90% of the way toward white, so it comes out as a pale tint.
juce::Colour hoverTint()
{
    return c_purple.interpolatedWith(juce::Colours::white, 0.9f);
}

// A waste bin: lid, handle, body and three strokes; 11.5 x 14.
const char* const c_trashIconData = "M0 2.2H11.5V3.4H0Z"
                                    "M3.9 0H7.6V1.6H6.6V1.0H4.9V1.6H3.9Z"
                                    "M1.1 4.2H10.4L9.7 14H1.8ZM2.3 5.3L2.85 12.9H8.65L9.2 5.3Z"
                                    "M3.7 6.4H4.5V11.7H3.7ZM5.35 6.4H6.15V11.7H5.35ZM7.0 6.4H7.8V11.7H7.0Z";

// The outline of a five-pointed star; 14.1 x 13.0.
const char* const c_starOutlineIconData =
    "M4.9 4.2L0 4.8L3.3 8.1L2.6 13L7.05 10.7L11.5 13L10.8 8.1L14.1 4.8L9.2 4.2L7.05 0Z"
    "M5.7 5.3L2.4 5.7L4.6 7.8L4.1 11.2L7.05 9.6L10 11.2L9.5 7.8L11.7 5.7L8.4 5.3L7.05 2.4Z";

const char* const c_starFillIconData =
    "M5 4.5L0.5 5L3.5 8L3 12.5L7 10.5L11 12.5L10 8L13.5 5L9 4.5L7 0L5 4.5Z";

// With holes, the path uses even-odd filling, so an inner subpath cuts through the outer one. That
// is how the star outline and the bin's body become rings. The solid star keeps non-zero filling.
juce::Path parseIcon(const char* data, bool withHoles)
{
    auto path = juce::Drawable::parseSVGPath(data);
    path.setUsingNonZeroWinding(!withHoles);
    return path;
}

// Moves the icon so its bounds' centre lands on the cell's centre. For example, the 14.1-wide star
// in the 30-wide cell at x 30 shifts by 45 − 7.05 = 37.95.
void fillCentred(juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> cell, juce::Colour colour)
{
    const auto bounds = icon.getBounds();
    g.setColour(colour);
    g.fillPath(icon, juce::AffineTransform::translation(cell.getCentreX() - bounds.getCentreX(),
                                                        cell.getCentreY() - bounds.getCentreY()));
}
} // namespace

juce::Path PopupMenuItemComponent::s_trashIcon;
juce::Path PopupMenuItemComponent::s_starOutlineIcon;
juce::Path PopupMenuItemComponent::s_starFillIcon;

PopupMenuItemComponent::PopupMenuItemComponent(PresetManager& presetManagerToUse,
                                               const PresetInfo& presetToShow, bool isCurrent)
    : juce::PopupMenu::CustomComponent(false), presetManager(presetManagerToUse), preset(presetToShow),
      isCurrentPreset(isCurrent)
{
    // An empty path means it has not been parsed yet, so the first row built parses all three.
    if (s_trashIcon.isEmpty())
        s_trashIcon = parseIcon(c_trashIconData, true);
    if (s_starOutlineIcon.isEmpty())
        s_starOutlineIcon = parseIcon(c_starOutlineIconData, true);
    if (s_starFillIcon.isEmpty())
        s_starFillIcon = parseIcon(c_starFillIconData, false);
}

PopupMenuItemComponent::~PopupMenuItemComponent() = default;

void PopupMenuItemComponent::getIdealSize(int& idealWidth, int& idealHeight)
{
    idealWidth = 250;
    idealHeight = 26;
}

// Repaints so the delete cell turns red or goes back to plain.
void PopupMenuItemComponent::setDeleteArmed(bool shouldBeArmed)
{
    deleteArmed = shouldBeArmed;
    repaint();
}

void PopupMenuItemComponent::mouseMove(const juce::MouseEvent& e)
{
    updateArrowHover(e.position);
    // Moving past the delete cell disarms it, so the deleting press must follow without leaving
    // the cell. Entering and leaving the row disarm it too.
    if (e.position.x > c_deleteCellEnd)
        setDeleteArmed(false);
}

void PopupMenuItemComponent::mouseEnter(const juce::MouseEvent& e)
{
    pointerUnderArrow = isUnderScrollArrow(e.position);
    setDeleteArmed(false);
}

void PopupMenuItemComponent::mouseExit(const juce::MouseEvent&)
{
    pointerUnderArrow = false;
    setDeleteArmed(false);
}

juce::RectangleList<int> PopupMenuItemComponent::scrollArrowAreas() const
{
    // The grandparent is taken as the list's window, and its children as the list's rows.
    auto* itemComponent = getParentComponent();
    auto* window = itemComponent != nullptr ? itemComponent->getParentComponent() : nullptr;
    if (window == nullptr)
        return {};

    // An arrow shows while rows lie beyond that edge of the list.
    auto top = std::numeric_limits<int>::max(), bottom = std::numeric_limits<int>::min();
    for (const auto* listItem : window->getChildren())
    {
        top = juce::jmin(top, listItem->getY());
        bottom = juce::jmax(bottom, listItem->getBottom());
    }

    const auto border = getLookAndFeel().getPopupMenuBorderSize();
    const auto strip = window->getLocalBounds().withHeight(c_scrollArrowHeight);
    juce::RectangleList<int> areas;
    // A row reaching above the border means rows are scrolled off the top. For example, with a
    // border of 4 and a first row at y −20, the top strip is added.
    if (top < border)
        areas.add(getLocalArea(window, strip));
    if (bottom > window->getHeight() - border)
        areas.add(getLocalArea(window, strip.withY(window->getHeight() - c_scrollArrowHeight)));
    return areas;
}

bool PopupMenuItemComponent::isUnderScrollArrow(juce::Point<float> position) const
{
    const auto areas = scrollArrowAreas();
    for (const auto& area : areas)
        if (area.toFloat().contains(position))
            return true;
    return false;
}

void PopupMenuItemComponent::updateArrowHover(juce::Point<float> position)
{
    // The framework highlights the row under the pointer also where an arrow
    // covers it; there the row is not to be chosen, so it must not look so.
    const auto underArrow = isUnderScrollArrow(position);
    // std::exchange returns the old value, so the row repaints only when the state changes.
    if (std::exchange(pointerUnderArrow, underArrow) != underArrow)
        repaint();
}

void PopupMenuItemComponent::mouseDown(const juce::MouseEvent& e)
{
    // A press on a scroll arrow scrolls the list; the row it covers is hidden.
    if (!e.mods.isLeftButtonDown() || isUnderScrollArrow(e.position))
        return;

    const auto x = e.position.x;

    if (x <= c_deleteCellEnd)
    {
        if (!preset.isUserPreset)
            return;

        // Only the second press on an armed cell reaches deletePreset.
        if (!deleteArmed)
        {
            setDeleteArmed(true);
            return;
        }

        // The list rebuilds and reopens without this row.
        presetManager.deletePreset(preset.id);
        return;
    }

    if (x <= c_starCellEnd)
    {
        // The manager's notice rebuilds the list, which may close this row's window.
        const SafePointer<PopupMenuItemComponent> self(this);
        const auto id = preset.id;
        try
        {
            presetManager.setPresetFavouriteState(id, !preset.isFavourite);
        }
        catch (const PresetException& failure)
        {
            // The failure is printed even when the row is gone. onFailure is called only if the
            // row still exists.
            std::cout << failure.what() << std::endl;
            if (self != nullptr && onFailure)
                onFailure(failure);
            return;
        }

        if (self == nullptr)
            return;

        // Rereads the preset so the star shows the state the manager now holds.
        preset = presetManager.findPreset(id);
        repaint();
        return;
    }

    // onChoose runs first because triggerMenuItem closes the list.
    if (onChoose)
        onChoose();
    triggerMenuItem();
}

void PopupMenuItemComponent::clipToList(juce::Graphics& g)
{
    auto* itemComponent = getParentComponent();
    auto* window = itemComponent != nullptr ? itemComponent->getParentComponent() : nullptr;
    if (window == nullptr)
        return;

    // Only the list's last row meets its rounded bottom corners; the clip's top
    // lies well above the row.
    const auto r = getLocalArea(window, window->getLocalBounds());
    const int b = getLookAndFeel().getPopupMenuBorderSize();
    // The clip's height makes its bottom meet the window's inner bottom. For example, with r.y
    // −100, r.height 300 and b 4, the height is −100 + 4 + 292 + 30 = 226. The clip then runs from
    // −30 to 196, which is 300 − 100 − 4.
    const auto height = juce::jmax(0, r.getY() + b + juce::jmax(0, r.getHeight() - 2 * b) + 30);

    juce::Path clip;
    // The corner radius shrinks by the border, so the curve follows the panel's inner edge.
    clip.addRoundedRectangle(static_cast<float>(r.getX() + b), -30.0f,
                             static_cast<float>(juce::jmax(0, r.getWidth() - 2 * b)),
                             static_cast<float>(height), c_listCornerRadius - static_cast<float>(b));
    g.reduceClipRegion(clip);

    // What an arrow covers is the arrow's: the row does not show there.
    for (const auto& area : scrollArrowAreas())
        g.excludeClipRegion(area);
}

void PopupMenuItemComponent::paint(juce::Graphics& g)
{
    clipToList(g);

    const auto bounds = getLocalBounds();
    auto iconColour = c_iconColour;
    auto textColour = c_textColour;

    // The current preset is always filled purple with white icons and text. Other rows show the
    // hover tint only when the pointer is not on an arrow strip.
    if (isCurrentPreset)
    {
        g.setColour(c_purple);
        g.fillRoundedRectangle(bounds.toFloat(), c_rowCornerRadius);
        iconColour = juce::Colours::white;
        textColour = juce::Colours::white;
    }
    else if (isItemHighlighted() && !isUnderScrollArrow(getMouseXYRelative().toFloat()))
    {
        g.setColour(hoverTint());
        g.fillRoundedRectangle(bounds.toFloat(), c_rowCornerRadius);
    }

    auto rest = bounds;
    // jmin keeps the cells inside rows narrower than 60.
    const auto deleteCell = rest.removeFromLeft(juce::jmin(rest.getWidth(), c_cellWidth)).toFloat();
    const auto starCell = rest.removeFromLeft(juce::jmin(rest.getWidth(), c_cellWidth)).toFloat();

    if (preset.isUserPreset)
    {
        if (deleteArmed)
        {
            g.setColour(juce::Colours::red);
            g.fillRoundedRectangle(deleteCell, c_rowCornerRadius);
        }
        fillCentred(g, s_trashIcon, deleteCell, deleteArmed ? juce::Colours::white : iconColour);
    }

    // The solid star is drawn before the outline, so the outline stays on top.
    if (preset.isFavourite)
        fillCentred(g, s_starFillIcon, starCell, c_starColour);
    fillCentred(g, s_starOutlineIcon, starCell, iconColour);

    rest.removeFromLeft(juce::jmin(rest.getWidth(), c_nameIndent));
    g.setColour(textColour);
    g.setFont(getLookAndFeel().getPopupMenuFont());
    // Passing true to drawText shortens a long name with an ellipsis instead of spilling past the
    // row.
    g.drawText(preset.name, rest, juce::Justification::centredLeft, true);
}
