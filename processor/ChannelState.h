#pragma once

#include "processor/SecondOrderLowpass.h"

// The engine state of one audio channel. Each filter keeps the coefficient object it was built
// with for its whole life; new designs are copied into it by value, so no two filters share one.
struct ChannelState
{
    SecondOrderLowpass antiAliasFilter;
    SecondOrderLowpass reconstructionFilter;
    double samplePhase = 0.0;
    float heldSample = 0.0f;
    float ladderState[4] = {};
};
