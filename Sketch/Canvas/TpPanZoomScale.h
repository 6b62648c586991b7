#pragma once
// The scale rule of every view zoom (fit, zoom by factor, the pan and zoom tool, pinch gestures):
// four decimals, 0.05 to 30, and a scale within a thousandth of 1 shown as exactly 1.

namespace TpPanZoomScale {
// In place: truncated to four decimals, clamped to [0.05, 30], then 1 when strictly between
// 0.999 and 1.001.
void clampScale(float& scale);
// The zoom steps a wheel notch moves between (5 % to 3000 %, the rule above applied), ascending.
const float* zoomSteps(int& count);
// The scale notches whole zoom steps from scale: up for a positive count, down for a negative
// one; from a scale between two steps the first notch reaches the nearer step in that direction.
// Held at the first and last step; the scale rule applied to the answer.
float steppedScale(float scale, int notches);
} // namespace TpPanZoomScale
