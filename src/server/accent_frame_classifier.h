#pragma once

#include "server/frame_classifier.h"

namespace tavimo::server {

// The frame classifier whose chances decide a competitor table's frame odds (see CompetitorOffsets):
// trained by `tavimo voice-train --accent-frame-classifier` on speakers' recordings together with
// eSpeak NG voices' readings of the accent catalogue's words and their alternates, and shipped as the
// resource "server/accent_frame_classifier". Read on first success; null (and logged) while it is
// missing or does not read, and then no frame odds are heard. Any thread may call.
const FrameClassifier* ShippedAccentFrameClassifier();

} // namespace tavimo::server
