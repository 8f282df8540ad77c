#pragma once

#include "signatures/ISignaturePad.h"

#include <functional>
#include <memory>

// Where the capture dialog gets its pad. A vendor backend (the signotec control on Windows) or a test
// installs its factory; without one the dialog uses its on-screen pad.
using TSignaturePadFactory = std::function<std::unique_ptr<ISignaturePad>()>;

// An empty factory restores the platform's own.
void SetSignaturePadFactory(TSignaturePadFactory AFactory);
// The installed factory's pad, else the platform's vendor pad; nullptr when there is neither.
std::unique_ptr<ISignaturePad> CreateSignaturePad();
