// The knob's menu and prompt as a user meets them: real windows on a display, mouse and keys
// delivered through the window's peer as the windowing system would deliver them.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ArtefactPng.h"
#include "KnobTestRig.h"
#include "XTestKeyboard.h"
#include "editor/MachinedPhosphorLNF.h"

namespace
{
void pump (int milliseconds = 150) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// A desktop window holding a cutoff knob and the rate dial, drawn by the panel's look-and-feel.
struct KnobWindow
{
    KnobWindow()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.addAndMakeVisible (cutoff->knob);
        window.addAndMakeVisible (rate.knob);
        cutoff->knob.setBounds (20, 20, 74, 74);
        rate.knob.setBounds (120, 20, 108, 108);
        window.setBounds (40, 40, 260, 160);
        window.addToDesktop (0);
        window.setVisible (true);
        pump();
        // As a click on it would: the window gets the keyboard focus, which makes this the active
        // application; JUCE dismisses a menu at once while no window of the process is active.
        window.toFront (true);
        pump();
        EXPECT_TRUE (juce::Process::isForegroundProcess());
    }

    ~KnobWindow()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump (50);
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
    }

    // A mouse event at the centre of a knob, moved up by the given pixels, with the buttons and
    // keys held in mods, through the window's peer.
    void mouse (QuorvellKnob& knob, juce::ModifierKeys mods, int pixelsUp = 0)
    {
        juce::ModifierKeys::currentModifiers = mods;
        const auto at = knob.getBounds().getCentre().toFloat().translated (0.0f, (float) -pixelsUp);
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
        pump (30);
    }

    // As when the editor closes while the knob's menu is open.
    void deleteCutoffKnob() { cutoff.reset(); }

    MachinedPhosphorLNF lookAndFeel;
    juce::Component window;
    std::unique_ptr<AttachedKnob> cutoff = std::make_unique<AttachedKnob> ("cutoff");
    AttachedKnob rate { "rate" };
};

const juce::ModifierKeys noButtons;
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys shiftRight (juce::ModifierKeys::rightButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys controlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

// The items of the menu now on screen, by the titles they give to accessibility clients.
std::vector<juce::AccessibilityHandler*> openMenuItems()
{
    std::vector<juce::AccessibilityHandler*> items;
    auto* menu = juce::Component::getCurrentlyModalComponent();
    if (menu == nullptr || dynamic_cast<juce::AlertWindow*> (menu) != nullptr)
        return items;
    for (auto* child : menu->getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem)
                items.push_back (handler);
    return items;
}

juce::StringArray titles (const std::vector<juce::AccessibilityHandler*>& items)
{
    juce::StringArray result;
    for (auto* item : items)
        result.add (item->getTitle());
    return result;
}

juce::AlertWindow* openPrompt() { return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); }

void type (juce::AlertWindow& prompt, const juce::String& text)
{
    for (auto c : text)
        prompt.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
}

TEST (QuorvellKnobOnScreen, RightPressShowsTheMenuAndEnterValueOpensThePrompt)
{
    KnobWindow w;
    w.mouse (w.cutoff->knob, rightButton);
    w.mouse (w.cutoff->knob, noButtons);

    const auto items = openMenuItems();
    ASSERT_EQ (titles (items), juce::StringArray ({ "Enter value...", "Reset to default" }));
    // The menu is placed at the knob.
    auto* menu = juce::Component::getCurrentlyModalComponent();
    EXPECT_TRUE (menu->getScreenBounds().expanded (4).intersects (w.cutoff->knob.getScreenBounds()))
        << menu->getScreenBounds().toString() << " vs " << w.cutoff->knob.getScreenBounds().toString();

    EXPECT_TRUE (writeArtefactPng (menu->createComponentSnapshot (menu->getLocalBounds()), "knob-menu.png"));

    items[0]->getActions().invoke (juce::AccessibilityActionType::press);
    pump();

    auto* prompt = openPrompt();
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (prompt->getName(), "Enter value");
    EXPECT_TRUE (prompt->getDescription().endsWith ("Type a value for Cutoff:")) << prompt->getDescription();
    auto* field = prompt->getTextEditor ("v");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "12000.0000");

    // The field has the keyboard with its text selected, so typing replaces the value; Return
    // in the field presses "Set".
    ASSERT_TRUE (field->hasKeyboardFocus (false));
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()));
    type (*prompt, "1e4");
    EXPECT_EQ (field->getText(), "1e4");
    EXPECT_TRUE (writeArtefactPng (prompt->createComponentSnapshot (prompt->getLocalBounds()), "knob-prompt.png"));
    prompt->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    pump();

    EXPECT_EQ (openPrompt(), nullptr);
    EXPECT_FLOAT_EQ (w.cutoff->rawValue(), 10000.0f);
    EXPECT_EQ (w.cutoff->events.valueChanges, 1);
    EXPECT_EQ (w.cutoff->events.gestureBegins, 0);
}

TEST (QuorvellKnobOnScreen, OnlyTheRightButtonOpensTheMenuAndItNeverTurnsTheKnob)
{
    struct Row
    {
        const char* what;
        bool onRateDial;
        juce::ModifierKeys buttons;
        bool opensMenu;
    };
    const Row rows[] = {
        { "right press", false, rightButton, true },
        { "right press on the rate dial", true, rightButton, true },
        { "right press with shift held", false, shiftRight, true },
        { "control-click", false, controlLeft, false },
        { "left press", false, leftButton, false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        KnobWindow w;
        auto& k = row.onRateDial ? w.rate : *w.cutoff;

        // An earlier ordinary drag leaves the slider's own drag state behind.
        w.mouse (k.knob, leftButton);
        w.mouse (k.knob, leftButton, -40);
        w.mouse (k.knob, noButtons, -40);
        k.startAt (k.knob.getValue());
        const auto before = k.rawValue();

        w.mouse (k.knob, row.buttons);
        EXPECT_EQ (titles (openMenuItems()).size(), row.opensMenu ? 2 : 0);

        // The menu goes (as with Escape) while the button is still held, and the mouse moves on.
        juce::PopupMenu::dismissAllActiveMenus();
        pump (50);
        w.mouse (k.knob, row.buttons, 60);
        w.mouse (k.knob, noButtons, 60);

        if (row.opensMenu)
        {
            EXPECT_EQ (k.rawValue(), before);
            EXPECT_EQ (k.events.valueChanges, 0);
            EXPECT_EQ (k.events.gestureBegins, 0);
            EXPECT_EQ (k.events.gestureEnds, 0);
        }
        else
        {
            EXPECT_GT (k.rawValue(), before);
            EXPECT_EQ (k.events.gestureBegins, 1);
            EXPECT_EQ (k.events.gestureEnds, 1);
        }
    }
}

TEST (QuorvellKnobOnScreen, DeletingTheKnobClosesItsMenu)
{
    KnobWindow w;
    w.mouse (w.cutoff->knob, rightButton);
    w.mouse (w.cutoff->knob, noButtons);
    ASSERT_EQ (titles (openMenuItems()).size(), 2);

    w.deleteCutoffKnob();
    pump();

    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
}

TEST (QuorvellKnobOnScreen, HowThePromptClosesDecidesWhetherTheValueIsSet)
{
    enum class Close
    {
        setButton,
        cancelButton,
        escapeKey,
        closeRequest,
        setAfterKnobDeleted
    };
    struct Row
    {
        const char* what;
        Close close;
        double expected;
    };
    const Row rows[] = {
        { "Set", Close::setButton, 7.0 },
        { "Cancel", Close::cancelButton, 2.0 },
        { "Escape", Close::escapeKey, 2.0 },
        { "window closed", Close::closeRequest, 2.0 },
        { "Set after the knob has gone", Close::setAfterKnobDeleted, 2.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto drive = std::make_unique<AttachedKnob> ("drive");
        auto& processor = drive->processor;
        drive->knob.handleMenuResult (QuorvellKnob::enterValueItem);
        pump();
        auto* prompt = openPrompt();
        ASSERT_NE (prompt, nullptr);
        EXPECT_EQ (prompt->getTextEditorContents ("v"), "2.0000");
        prompt->getTextEditor ("v")->setText ("7");

        auto button = [prompt] (const juce::String& name)
        {
            for (auto* child : prompt->getChildren())
                if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getButtonText() == name)
                    return b;
            return static_cast<juce::TextButton*> (nullptr);
        };

        switch (row.close)
        {
            case Close::setButton: button ("Set")->triggerClick(); break;
            case Close::cancelButton: button ("Cancel")->triggerClick(); break;
            case Close::escapeKey: prompt->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Close::closeRequest: prompt->getPeer()->handleUserClosingWindow(); break;
            case Close::setAfterKnobDeleted:
                drive.reset();
                button ("Set")->triggerClick();
                break;
        }
        pump();

        EXPECT_EQ (openPrompt(), nullptr);
        if (drive != nullptr)
            EXPECT_NEAR (*processor.parameters.getRawParameterValue ("drive"), row.expected, 1.0e-6);
    }
}

// Keys pressed on the X server's keyboard, not handed to a component: they reach the prompt only
// if the prompt itself put the keyboard focus into its field when it opened.
TEST (QuorvellKnobOnScreen, KeysTypedIntoThePromptSetTheValueOrCancel)
{
    struct Row
    {
        const char* what;
        std::initializer_list<const char*> keys;
        double expectedDrive;
    };
    const Row rows[] = {
        { "7.5 then Return", { "7", "period", "5", "Return" }, 7.5 },
        { "7.5 then Escape", { "7", "period", "5", "Escape" }, 2.0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        MachinedPhosphorLNF lookAndFeel;
        AttachedKnob drive ("drive");
        juce::Component window;
        window.setLookAndFeel (&lookAndFeel);
        window.addAndMakeVisible (drive.knob);
        drive.knob.setBounds (20, 20, 74, 74);
        window.setBounds (40, 40, 140, 120);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
        pump();

        drive.knob.handleMenuResult (QuorvellKnob::enterValueItem);

        // Every wait is bounded, so a prompt that never takes the keys fails instead of hanging.
        const auto waitFor = [] (auto condition)
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;
            while (! condition() && juce::Time::getMillisecondCounter() < deadline)
                pump (20);
            return condition();
        };

        ASSERT_TRUE (waitFor ([] { return openPrompt() != nullptr; }));
        auto* prompt = openPrompt();
        auto* field = prompt->getTextEditor ("v");
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (waitFor ([&] { return field->hasKeyboardFocus (false) && prompt->getPeer()->isFocused(); }))
            << "the field never had the keyboard";
        EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getTotalNumChars()));

        ASSERT_TRUE (tapKeysOnXKeyboard (row.keys)) << "no XTest on this display";
        EXPECT_TRUE (waitFor ([] { return openPrompt() == nullptr; })) << "the prompt is still open";

        EXPECT_NEAR (drive.rawValue(), row.expectedDrive, 1.0e-6);
        EXPECT_EQ (drive.events.valueChanges, row.expectedDrive == 2.0 ? 0 : 1);

        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pump (50);
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
    }
}
} // namespace
