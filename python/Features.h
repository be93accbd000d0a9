// ravelind.features() and its Feature objects, in the module beside records().
#pragma once

#include <pybind11/pybind11.h>

// Adds Feature and features() to the module.
void DefineFeatures(pybind11::module_& module);
