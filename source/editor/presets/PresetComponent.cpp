#include "PresetComponent.h"

#include "DialogBox.h"
#include "DoubleClickShield.h"
#include "PopupMenuItemComponent.h"
#include "SavePresetDialog.h"
#include "WendrosilAudioProcessorEditor.h"
#include "presets/PresetManager.h"
#include "support/SafeAsync.h"

#include <cmath>
#include <iostream>
#include <limits>

namespace
{
constexpr float c_previousEnd = 30.0f;
constexpr float c_nextEnd = 60.0f;
constexpr float c_saveWidth = 40.0f;
constexpr float c_searchAndSaveWidth = 70.0f;
constexpr int c_arrowCellWidth = 30;
constexpr int c_searchCellWidth = 30;
constexpr int c_saveCellWidth = 40;
constexpr int c_nameTextX = 70;
// How far from the list's lower edge a row must end to be fully in view: the
// framework's scroll arrow covers that strip.
constexpr int c_listEdgeMargin = 24;

const juce::Colour c_purple(0xFF53229A);
const juce::Colour c_separatorColour(0x1A000000);
const juce::String c_searchPlaceholder{"Enter search term"};
const juce::String c_noPresetsFound{"No presets found"};
const juce::String c_loadFailureTitle{"Problem whilst loading preset"};
const juce::String c_favouriteFailureTitle{"Problem whilst saving favourites"};

juce::Colour hoverTint()
{
    return c_purple.interpolatedWith(juce::Colours::white, 0.9f);
}

const char* const c_previousIconData =
    "M4.99994 10L6.37354 8.62633L2.74721 5L6.37354 1.37367L4.99994 0L-6.10352e-05 5L4.99994 10Z";
const char* const c_nextIconData =
    "M2.19 10L0.816406 8.62633L4.44273 5L0.816406 1.37367L2.19 0L7.19 5L2.19 10Z";

// A magnifying glass with its handle towards the bottom right; 14.1 x 13.9.
const char* const c_searchIconData =
    "M13.76 11.76L10.52 8.52C11.07 7.66 11.39 6.64 11.39 5.55C11.39 2.49 8.84 0 5.69 0C2.55 0 0 2.49 0 5.55"
    "C0 8.62 2.55 11.11 5.69 11.11C6.8 11.11 7.84 10.8 8.72 10.26L11.96 13.5C12.46 13.99 13.26 13.99 13.76 "
    "13.5"
    "C14.26 13.02 14.26 12.24 13.76 11.76Z"
    "M5.69 9.26C7.79 9.26 9.49 7.6 9.49 5.55C9.49 3.51 7.79 1.85 5.69 1.85C3.6 1.85 1.9 3.51 1.9 5.55"
    "C1.9 7.6 3.6 9.26 5.69 9.26Z";

// A floppy disk with a clipped top right corner: outline, shutter and label; 13.1 x 13.1.
const char* const c_saveOutlineData = "M0 0H10.5L13.1 2.6V13.1H0ZM1.3 1.3V11.8H11.8V3.14L9.96 1.3Z";
const char* const c_saveShutterData = "M5.25 0.4375H8.75V3.9375H5.25V0.4375Z";
const char* const c_saveLabelData = "M3.5 7.5H9.6V11.8H3.5Z";

void fillCentred(juce::Graphics& g, const juce::Path& icon, juce::Rectangle<int> cell, juce::Colour colour)
{
    const auto bounds = icon.getBounds();
    const auto centre = cell.toFloat().getCentre();
    g.setColour(colour);
    g.fillPath(icon, juce::AffineTransform::translation(centre.x - bounds.getCentreX(),
                                                        centre.y - bounds.getCentreY()));
}

void drawSeparator(juce::Graphics& g, int x, int height)
{
    g.setColour(c_separatorColour);
    g.drawLine(static_cast<float>(x), 0.0f, static_cast<float>(x), static_cast<float>(height), 1.0f);
}

void logFailure(const PresetException& failure)
{
    std::cout << failure.what() << std::endl;
}
} // namespace

PresetComponent::PresetComponent(PresetManager& presetManagerToUse)
    : presetManager(presetManagerToUse), searchField({}, 0)
{
    lookAndFeel.setColour(juce::PopupMenu::backgroundColourId, juce::Colours::transparentWhite);
    lookAndFeel.setColour(juce::PopupMenu::textColourId, juce::Colour(0xFF7A7A7A));
    setLookAndFeel(&lookAndFeel);
    popupMenu.setLookAndFeel(&lookAndFeel);

    previousIcon = juce::Drawable::parseSVGPath(c_previousIconData);
    nextIcon = juce::Drawable::parseSVGPath(c_nextIconData);
    searchIcon = juce::Drawable::parseSVGPath(c_searchIconData);
    searchIcon.setUsingNonZeroWinding(false); // the lens is a ring
    saveIcon = juce::Drawable::parseSVGPath(c_saveOutlineData);
    saveIcon.addPath(juce::Drawable::parseSVGPath(c_saveShutterData));
    saveIcon.addPath(juce::Drawable::parseSVGPath(c_saveLabelData));

    searchField.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x99FFFFFF));
    searchField.setColour(juce::TextEditor::textColourId, c_purple);
    searchField.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xFF4E4CB8));
    searchField.setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    searchField.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    searchField.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    searchField.setColour(juce::TextEditor::shadowColourId, juce::Colours::transparentBlack);
    searchField.setFont(lookAndFeel.getPopupMenuFont());
    searchField.setMultiLine(false, true);
    searchField.setJustification(juce::Justification::centredLeft);
    searchField.setBorder(juce::BorderSize<int>(0));
    searchField.setIndents(0, 0);
    searchField.onTextChange = [this] { populateList(); };
    searchField.onEscapeKey = [this] { inputAttemptWhenModal(); };
    addChildComponent(searchField);

    // The rows are built when the list opens: a closed list needs none.
    presetManager.addListener(this);
}

PresetComponent::~PresetComponent()
{
    presetManager.removeListener(this);

    // The list's window lives in the editor and draws with this bar's look and
    // feel: close it now. Its result, which arrives later, finds no bar.
    if (openList != nullptr)
        juce::PopupMenu::dismissAllActiveMenus();

    popupMenu.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

juce::Component* PresetComponent::findEditor() const
{
    return findParentComponentOfClass<WendrosilAudioProcessorEditor>();
}

PresetComponent::Region PresetComponent::regionAt(juce::Point<float> position) const
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const auto x = position.x;
    const auto y = position.y;

    if (!(x >= 0.0f && x < w && y >= 0.0f && y < h))
        return None;
    if (x <= c_previousEnd)
        return Previous;
    if (x <= c_nextEnd)
        return Next;
    if (x >= w - c_saveWidth)
        return Save;
    if (x >= w - c_searchAndSaveWidth)
        return Search;
    return Name;
}

void PresetComponent::setHoveredRegion(juce::Point<float> position)
{
    hoveredRegion = regionAt(position);
    repaint();
}

void PresetComponent::mouseMove(const juce::MouseEvent& e)
{
    setHoveredRegion(e.position);
}

void PresetComponent::mouseEnter(const juce::MouseEvent& e)
{
    setHoveredRegion(e.position);
}

void PresetComponent::mouseExit(const juce::MouseEvent&)
{
    hoveredRegion = None;
    repaint();
}

void PresetComponent::mouseDown(const juce::MouseEvent& e)
{
    // With the search open, a click on the bar outside the field closes it.
    if (isCurrentlyModal(true))
    {
        inputAttemptWhenModal();
        return;
    }

    if (!e.mods.isLeftButtonDown())
        return;

    switch (regionAt(e.position))
    {
    case Previous:
        stepPreset(-1);
        break;
    case Next:
        stepPreset(1);
        break;
    case Save:
        openSaveDialog();
        break;
    case Name:
        populateList();
        showPopupMenu();
        bringCurrentRowIntoView();
        break;
    case Search:
        openSearch();
        break;
    case None:
    default:
        break;
    }
}

void PresetComponent::stepPreset(int offset)
{
    try
    {
        presetManager.setCurrentPresetRelative(offset);
    }
    catch (const PresetException& failure)
    {
        // Only when no other preset loads: the current preset and the
        // parameters stay as they were.
        showFailure(c_loadFailureTitle, failure);
    }
}

void PresetComponent::showFailure(const juce::String& title, const PresetException& failure)
{
    logFailure(failure);

    // The box takes the place of the list and the search: a list reopened
    // over it would keep the box from its clicks.
    reshowPending = false;
    rebuildPending = false;
    reshowRestoresSearch = false;
    // A list closed to be refiltered has already let the bar's modal state go.
    if (isCurrentlyModal(true) || searchField.isVisible())
        inputAttemptWhenModal();
    if (isMenuShowing)
        juce::PopupMenu::dismissAllActiveMenus();

    if (auto* editor = findEditor())
        DialogBox::showModal(*editor, title, failure.message, {"OK"}, nullptr, DialogBox::ShownBy::mouse);
}

void PresetComponent::openSaveDialog()
{
    auto* editor = findEditor();
    if (editor == nullptr)
        return;

    saveDialog.reset();
    saveDialog = std::make_unique<SavePresetDialog>(*editor, *this, presetManager.currentPreset.name);
    saveDialog->setVisible(true);
    saveDialog->enterModalState(true);
}

void PresetComponent::openSearch()
{
    populateList();
    searchField.setVisible(true);
    showPopupMenu();
    bringCurrentRowIntoView();
    enterModalState(true);
    searchField.grabKeyboardFocus();
    repaint();
}

void PresetComponent::inputAttemptWhenModal()
{
    closeSearch();
    postSafely(this, [](PresetComponent&) { juce::PopupMenu::dismissAllActiveMenus(); });
}

void PresetComponent::closeSearch()
{
    exitModalState(0);
    searchField.setText({}, juce::dontSendNotification);
    searchField.setVisible(false);
    repaint();
}

bool PresetComponent::canModalEventBeSentToComponent(const juce::Component* target)
{
    // While the search keeps the bar modal, its own list and the shield over
    // a chosen row are part of it, not outside.
    if (target == nullptr)
        return false;

    if (auto* list = openList.getComponent())
        if (target == list || list->isParentOf(target))
            return true;

    return dynamic_cast<const DoubleClickShield*>(target) != nullptr;
}

void PresetComponent::resized()
{
    searchField.setBounds(c_nameTextX, 0, juce::jmax(0, getWidth() - 150), getHeight());
}

void PresetComponent::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto isModal = isCurrentlyModal(true);

    {
        // With the list open the bottom corners are square: the list continues the bar.
        juce::Path outline;
        outline.addRoundedRectangle(0.0f, 0.0f, static_cast<float>(w),
                                    static_cast<float>(isMenuShowing ? 2 * h : h),
                                    static_cast<float>(h) / 2.0f);
        g.reduceClipRegion(outline);
    }
    g.fillAll(juce::Colours::white);

    auto cells = getLocalBounds();
    const auto previousCell = cells.removeFromLeft(juce::jmin(cells.getWidth(), c_arrowCellWidth));
    const auto nextCell = cells.removeFromLeft(juce::jmin(cells.getWidth(), c_arrowCellWidth));
    const auto saveCell = cells.removeFromRight(juce::jmin(cells.getWidth(), c_saveCellWidth));
    const auto searchCell = cells.removeFromRight(juce::jmin(cells.getWidth(), c_searchCellWidth));
    const auto nameCell = cells;

    const auto drawIconCell = [&](juce::Rectangle<int> cell, Region region, const juce::Path& icon)
    {
        if (!isModal && hoveredRegion == region)
        {
            g.setColour(hoverTint());
            g.fillRect(cell);
        }
        fillCentred(g, icon, cell, c_purple);
    };

    drawIconCell(previousCell, Previous, previousIcon);
    drawIconCell(nextCell, Next, nextIcon);
    drawSeparator(g, nextCell.getRight(), h);

    drawIconCell(saveCell, Save, saveIcon);
    drawSeparator(g, saveCell.getX(), h);

    if (!isModal && hoveredRegion == Search)
    {
        g.setColour(hoverTint());
        g.fillRect(searchCell);
        fillCentred(g, searchIcon, searchCell, c_purple);
    }
    else if (searchField.isVisible())
    {
        g.setColour(c_purple);
        g.fillRect(searchCell);
        fillCentred(g, searchIcon, searchCell, juce::Colours::white);
    }
    else
    {
        fillCentred(g, searchIcon, searchCell, c_purple);
    }
    drawSeparator(g, searchCell.getX(), h);

    if (!isModal && hoveredRegion == Name)
    {
        g.setColour(hoverTint());
        g.fillRect(nameCell);
    }

    const juce::Rectangle<int> textArea(c_nameTextX, 0, juce::jmax(0, nameCell.getWidth() - 20), h);
    g.setColour(c_purple);
    g.setFont(lookAndFeel.getPopupMenuFont());
    if (searchField.isVisible())
    {
        if (searchField.getTotalNumChars() == 0)
            g.drawText(c_searchPlaceholder, textArea, juce::Justification::centredLeft, true);
    }
    else
    {
        drawPresetName(g, textArea);
    }
}

void PresetComponent::drawPresetName(juce::Graphics& g, juce::Rectangle<int> area) const
{
    const auto& name = presetManager.currentPreset.name;
    if (!presetManager.isModified)
    {
        g.drawText(name, area, juce::Justification::centredLeft, true);
        return;
    }

    // The marker always shows: a name too long for the cell gives way to it,
    // ending in an ellipsis before it.
    const auto marker = juce::String(" *");
    const auto font = g.getCurrentFont();
    const auto markerWidth = juce::roundToInt(std::ceil(font.getStringWidthFloat(marker)));
    const auto nameWidth = juce::roundToInt(std::ceil(font.getStringWidthFloat(name)));
    auto nameArea = area.withTrimmedRight(markerWidth);
    nameArea.setWidth(juce::jmin(nameArea.getWidth(), nameWidth));
    g.drawText(name, nameArea, juce::Justification::centredLeft, true);
    g.drawText(marker, area.withLeft(nameArea.getRight()).withWidth(markerWidth),
               juce::Justification::centredLeft, false);
}

void PresetComponent::populateList()
{
    popupMenu.clear();
    const auto filter = searchField.getText();
    const auto currentId = presetManager.currentPreset.id;
    bool anyListed = false;

    for (const auto* presets : {&presetManager.factoryPresets, &presetManager.userPresets})
    {
        for (const auto& preset : *presets)
        {
            if (!preset.name.containsIgnoreCase(filter))
                continue;

            auto row =
                std::make_unique<PopupMenuItemComponent>(presetManager, preset, preset.id == currentId);
            row->onChoose = [bar = SafePointer<PresetComponent>(this)]
            {
                if (bar != nullptr)
                    if (auto* editor = bar->findEditor())
                        DoubleClickShield::coverLatestPress(*editor);
            };
            row->onFailure = [bar = SafePointer<PresetComponent>(this)](const PresetException& failure)
            {
                if (bar != nullptr)
                    bar->showFailure(c_favouriteFailureTitle, failure);
            };
            popupMenu.addCustomItem(preset.id, std::move(row), nullptr, preset.name);
            anyListed = true;
        }
    }

    if (!anyListed)
        popupMenu.addSectionHeader(c_noPresetsFound);

    if (!isMenuShowing && !reshowPending)
        return;

    // Close the open list now and reopen it with the new content once the
    // framework has let it go; everything asking for a reopening before then
    // shares the one already pending. The same rows stay in view, unless the
    // search has changed what is listed.
    if (auto* list = openList.getComponent())
        reshowScroll = filter == shownFilter ? scrollOffsetOf(*list) : 0;
    if (isCurrentlyModal(true))
    {
        exitModalState(0);
        reshowRestoresSearch = true;
    }
    juce::PopupMenu::dismissAllActiveMenus();

    if (std::exchange(reshowPending, true))
        return;

    postSafely(this, [](PresetComponent& bar) { bar.showPendingList(); });
}

void PresetComponent::showPendingList()
{
    // A failure shown since the reopening was asked for cancels it.
    if (!std::exchange(reshowPending, false))
        return;
    const auto restoreSearch = std::exchange(reshowRestoresSearch, false);

    showPopupMenu();
    scrollListBy(std::exchange(reshowScroll, 0));

    // The search may have been closed while the reopening was on its way.
    if (restoreSearch && searchField.isVisible())
    {
        enterModalState(true);
        searchField.grabKeyboardFocus();
    }
}

void PresetComponent::showPopupMenu()
{
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(this)
                             .withMinimumWidth(getWidth())
                             .withMaximumNumColumns(1)
                             .withParentComponent(findEditor());

    shownFilter = searchField.getText();
    const auto generation = ++listGeneration;
    popupMenu.showMenuAsync(options,
                            [bar = SafePointer<PresetComponent>(this), generation](int result)
                            {
                                if (bar != nullptr)
                                    bar->onListResult(result, generation);
                            });

    // The list's window has just entered its modal state, above everything else.
    openList = juce::Component::getCurrentlyModalComponent();
    isMenuShowing = true;
    repaint();
}

int PresetComponent::scrollOffsetOf(const juce::Component& list) const
{
    // The rows lie in the list's window, the first one a border's width below
    // its top edge before any scrolling.
    auto top = std::numeric_limits<int>::max();
    for (const auto* item : list.getChildren())
        top = juce::jmin(top, item->getY());
    return list.getNumChildComponents() > 0 ? list.getLookAndFeel().getPopupMenuBorderSize() - top : 0;
}

void PresetComponent::bringCurrentRowIntoView()
{
    auto* list = openList.getComponent();
    if (list == nullptr)
        return;

    // The rows lie in item components, the list window's children; the rows
    // near its edges may lie under the scroll arrows, so the current one is
    // brought to the middle when it is not well inside.
    for (const auto* item : list->getChildren())
    {
        for (const auto* child : item->getChildren())
        {
            const auto* row = dynamic_cast<const PopupMenuItemComponent*>(child);
            if (row == nullptr || !row->isCurrentPreset)
                continue;

            if (item->getBottom() > list->getHeight() - c_listEdgeMargin)
                scrollListBy(item->getBounds().getCentreY() - list->getHeight() / 2);
            return;
        }
    }
}

void PresetComponent::scrollListBy(int pixels)
{
    auto* list = openList.getComponent();
    if (list == nullptr || pixels <= 0)
        return;

    // The framework's list scrolls by the wheel (240 pixels a unit) or by the
    // pointer resting on an arrow; it takes the wheel here.
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent event(
        juce::Desktop::getInstance().getMainMouseSource(), {}, {}, juce::MouseInputSource::defaultPressure,
        juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
        juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, list, list, now, {}, now,
        0, false);
    juce::MouseWheelDetails wheel{};
    wheel.deltaY = -static_cast<float>(pixels) / 240.0f;
    list->mouseWheelMove(event, wheel);
}

void PresetComponent::onListResult(int result, int generation)
{
    if (result != 0)
    {
        try
        {
            presetManager.setCurrentPreset(result);
        }
        catch (const PresetException& failure)
        {
            showFailure(c_loadFailureTitle, failure);
        }

        // The search has found what it was for: the bar shows the preset's name.
        if (searchField.isVisible())
            closeSearch();
    }

    // A list closed to be reopened reports after the new one is already up.
    if (generation != listGeneration)
        return;

    isMenuShowing = false;
    openList = nullptr;
    repaint();
}

void PresetComponent::onPresetChanged(PresetInfo) {}

void PresetComponent::onPresetModifiedStateChanged(bool)
{
    repaint();
}

void PresetComponent::onPresetListChanged()
{
    rebuildOpenList();
}

void PresetComponent::onPresetFavouriteStateChanged(PresetInfo)
{
    rebuildOpenList();
}

void PresetComponent::rebuildOpenList()
{
    // A closed list is rebuilt when it opens. An open one is rebuilt once for
    // all the changes told together (a rescan may tell thousands), each
    // rebuild making a row for every preset.
    if (!isMenuShowing && !reshowPending)
        return;
    if (std::exchange(rebuildPending, true))
        return;

    postSafely(this,
               [](PresetComponent& bar)
               {
                   if (std::exchange(bar.rebuildPending, false))
                       bar.populateList();
               });
}
