#pragma once

#include "QuorvellEditorTestAccess.h"
#include "processor/QuorvellProcessor.h"
#include "support/RepaintRecorder.h"

namespace editortest
{
// An open editor whose timer stays still, so that the caller decides when it ticks, and whose
// repaints are recorded instead of drawn.
struct OpenEditor
{
    OpenEditor()
    {
        QuorvellEditorTestAccess::stopTimer (editor);
        editor.setVisible (true);
        editor.setCachedComponentImage (recorder); // the editor owns it from here
        recorder->areas.clear();
    }

    // The mode as the host sets it, from outside the editor.
    void setMode (float normalised) { processor.parameters.getParameter ("mode")->setValueNotifyingHost (normalised); }

    QuorvellProcessor processor;
    QuorvellEditor editor { processor };
    RepaintRecorder* recorder = new RepaintRecorder ({ 0, 0, 1140, 384 });
};
} // namespace editortest
