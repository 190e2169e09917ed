#include "editor/QuorvellKnob.h"

#include <cmath>

QuorvellKnob::QuorvellKnob()
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setScrollWheelEnabled (true);
}

QuorvellKnob::~QuorvellKnob()
{
    // A menu left open would outlive the knob it acts on (JUCE's menu does not close when its
    // target component goes); it closes as if dismissed. Menus are modal, so while this knob's is
    // open it is the only one.
    if (menuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
}

void QuorvellKnob::mouseDown (const juce::MouseEvent& e)
{
    // Only the right-button flag opens the menu: a control-click, which JUCE would also take as
    // a pop-up request, stays an ordinary press. The slider never sees a right press, so it
    // starts no drag and the attachment no change gesture.
    if (e.mods.isRightButtonDown())
    {
        juce::PopupMenu menu;
        menu.addItem (enterValueItem, "Enter value...");
        menu.addItem (resetToDefaultItem, "Reset to default");

        // The choice arrives later; the knob may be gone by then.
        menuShowing = true;
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                            [knob = juce::Component::SafePointer<QuorvellKnob> (this)] (int chosenItemId)
                            {
                                if (knob == nullptr)
                                    return;
                                knob->menuShowing = false;
                                knob->handleMenuResult (chosenItemId);
                            });
        return;
    }

    juce::Slider::mouseDown (e);
    setFineDragAnchor (e);
}

void QuorvellKnob::mouseDrag (const juce::MouseEvent& e)
{
    // A drag with the right button held began with the press that opened the menu. Once the menu
    // has gone (closed with Escape while the button is still held) such a drag reaches the knob
    // again; with shift held, the fine drag would move the value from an anchor left over from an
    // earlier press, outside any change gesture. The slider itself ignores it: its drag ended.
    if (e.mods.isRightButtonDown())
        return;

    if (e.mods.isShiftDown())
    {
        // Fine drag: the whole range over ten times the normal drag length, linear in the
        // parameter's units. Each event is measured from the anchor, so a drag past an end of
        // the range has to come back past that point before the value leaves the end.
        const int pixelsUp = dragStartY - e.y;
        const double fullRangePixels = (double) juce::jmax (1, getMouseDragSensitivity()) * 10.0;
        const double value = (getMaximum() - getMinimum()) * pixelsUp / fullRangePixels + dragStartValue;
        setValue (juce::jlimit (getMinimum(), getMaximum(), value), juce::sendNotificationSync);
        return;
    }

    juce::Slider::mouseDrag (e);
    setFineDragAnchor (e);
}

void QuorvellKnob::setFineDragAnchor (const juce::MouseEvent& e)
{
    // Taken after the slider has handled the event, so that shift pressed mid-drag continues
    // finely from this point and the value the slider has just given it. Taken before, the value
    // would lag one event behind the point and jump back by that event's movement.
    dragStartY = e.y;
    dragStartValue = getValue();
}

void QuorvellKnob::handleMenuResult (int chosenItemId)
{
    switch (chosenItemId)
    {
        case enterValueItem:
            showValueInput();
            break;

        case resetToDefaultItem:
            // The attachment installs the parameter's default as the double-click value.
            if (isDoubleClickReturnEnabled())
                setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
            break;

        default: // dismissed, or the knob was deleted while the menu was open
            break;
    }
}

void QuorvellKnob::valueChanged()
{
    // A parameter that refuses a NaN still tells its attachment the number it was sent, and the
    // attachment hands it on. A slider holding a NaN never settles: its value and the value's
    // source tell each other of a change for ever, as a NaN never equals itself. Such a value is
    // turned back at once, without telling anyone, so the knob stays where it was.
    if (std::isfinite (getValue()))
        lastFiniteValue = getValue();
    else
        setValue (lastFiniteValue, juce::dontSendNotification);
}

void QuorvellKnob::showValueInput()
{
    auto* prompt = new juce::AlertWindow ("Enter value", "Type a value for " + getName() + ":",
                                          juce::MessageBoxIconType::NoIcon, nullptr);
    prompt->addTextEditor ("v", juce::String (getValue(), 4), {}, false);
    prompt->addButton ("Set", 1, juce::KeyPress (juce::KeyPress::returnKey));
    prompt->addButton ("Cancel", 0);

    // The modal manager owns and deletes the prompt after the handler has run; the knob may be
    // deleted (the editor closed) while the prompt is still open.
    prompt->enterModalState (
        true,
        juce::ModalCallbackFunction::create (
            [window = juce::Component::SafePointer<juce::AlertWindow> (prompt),
             knob = juce::Component::SafePointer<QuorvellKnob> (this)] (int result)
            {
                if (result != 1 || window == nullptr || knob == nullptr)
                    return;

                knob->applyTypedValue (window->getTextEditorContents ("v"));
            }),
        true);

    // JUCE's alert window hands the keyboard to its first button, so typing would go nowhere and
    // Return would set the old text. The field takes it instead, its text selected so that what
    // is typed replaces the value; the field passes Return on to the window, which presses "Set".
    if (auto* field = prompt->getTextEditor ("v"))
    {
        field->grabKeyboardFocus();
        field->selectAll();
    }
}

void QuorvellKnob::applyTypedValue (const juce::String& text)
{
    // JUCE reads the leading number and ignores what follows ("12k" is 12); a text that does not
    // start with a number reads 0, which the clamp brings into the range, as it does infinities.
    const double typed = text.getDoubleValue();

    // "nan" would pass the clamp and reach the parameter; it is ignored instead.
    if (std::isnan (typed))
        return;

    setValue (juce::jlimit (getMinimum(), getMaximum(), typed), juce::sendNotificationSync);
}
