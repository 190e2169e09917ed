#pragma once

// JUCE 7 keeps a few members private that this plug-in has to reach: the value a parameter
// stores, which an override of its (private) setValue must store itself, and the value-tree
// state's lock, which a restore that writes into the tree after JUCE has read it must hold. An
// explicit instantiation may name a private member (access is not checked there): instantiating
// PrivateMember<Tag, &Owner::member> once, in one source file, defines memberOf (Tag), which
// returns the member pointer. A tag is a type of its own with `using Type = <member pointer type>`
// and a declaration of memberOf (Tag) beside it. A JUCE whose member is named or typed otherwise
// fails to build rather than misbehave.
template <typename Tag, typename Tag::Type member>
struct PrivateMember
{
    friend typename Tag::Type memberOf (Tag) { return member; }
};
