# Run after JUCE's resource generator: makes BinaryData::getNamedResourceOriginalFilename answer a
# null name with a null pointer instead of handing it to strcmp.
#   cmake -DFILE=<build>/juce_binarydata_QuorvellResources/JuceLibraryCode/BinaryData1.cpp -P guard_resource_lookup.cmake
file(READ "${FILE}" source)

set(unguarded "if (strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
set(guarded "if (resourceNameUTF8 != nullptr && strcmp (namedResourceList[i], resourceNameUTF8) == 0)")

string(FIND "${source}" "${guarded}" already)
if(already GREATER -1)
    return()
endif()

string(FIND "${source}" "${unguarded}" found)
if(found EQUAL -1)
    # A generator that writes the lookup differently needs this script looked at again.
    message(FATAL_ERROR "guard_resource_lookup: the file-name lookup in ${FILE} has an unexpected form")
endif()

string(REPLACE "${unguarded}" "${guarded}" source "${source}")
file(WRITE "${FILE}" "${source}")
