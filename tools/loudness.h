#pragma once

// The library's loudness lives with the rest of its form in the core; the data tool names it
// as its own.
#include "core/voice/loudness.h"

namespace yd::data {

using voice::kSilentLufs;
using voice::kTargetLufs;
using voice::kTruePeakCeilingDbtp;
using voice::Loudness;
using voice::measureLoudness;
using voice::normalizeLoudness;

} // namespace yd::data
