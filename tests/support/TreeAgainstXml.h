#pragma once

// Compares a tree that the saved state's reader made of a text with the element JUCE's parser made
// of the same text.

#include <juce_data_structures/juce_data_structures.h>

namespace quorvell::test
{
// The same tags, the first attribute of each name with the same value (the tree keeps the first of
// a repeat), the same elements in order (text and CDATA elements make nothing in a tree). Returns
// what differs, or an empty string.
inline juce::String difference (const juce::ValueTree& tree, const juce::XmlElement& xml)
{
    if (tree.getType().toString() != xml.getTagName())
        return "tag " + tree.getType().toString() + " against " + xml.getTagName();

    juce::StringArray firstNames;
    for (int i = 0; i < xml.getNumAttributes(); ++i)
        firstNames.addIfNotAlreadyThere (xml.getAttributeName (i));

    if (firstNames.size() != tree.getNumProperties())
        return "attributes of " + xml.getTagName();

    for (int i = 0; i < firstNames.size(); ++i)
        if (tree.getPropertyName (i).toString() != firstNames[i]
            || tree.getProperty (tree.getPropertyName (i)).toString() != xml.getStringAttribute (firstNames[i]))
            return "attribute " + firstNames[i] + " of " + xml.getTagName();

    int child = 0;
    for (auto* element : xml.getChildIterator())
    {
        if (element->isTextElement())
            continue;
        if (child >= tree.getNumChildren())
            return "children of " + xml.getTagName();
        if (const auto inner = difference (tree.getChild (child++), *element); inner.isNotEmpty())
            return inner;
    }

    return child == tree.getNumChildren() ? juce::String() : "children of " + xml.getTagName();
}
} // namespace quorvell::test
