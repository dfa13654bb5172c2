#pragma once

// The supplier's logo on the demo's sample invoice, drawn here so the
// sample carries no image file: the bytes of a PNG.

#include <string>

namespace wifv::samples {

// A 96 x 34 pixel logo with a transparent background, for the invoice's
// navy title band: an orange sun and a white chevron.
std::string demoLogoPng();

} // namespace wifv::samples
