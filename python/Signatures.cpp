// The parameters of a signature line, from pybind11's argument descriptions.
#include "Signatures.h"

namespace py = pybind11;

namespace {

void Add(std::string& parameters, std::string_view parameter) {
    if (!parameters.empty()) parameters += ", ";
    parameters += parameter;
}

}  // namespace

// A default as Python writes it, which inspect reads back from the text.
void AddSignatureParameter(std::string& parameters, const py::arg_v& argument) {
    Add(parameters,
        std::string(argument.name) + "=" + py::repr(argument.value).cast<std::string>());
}

void AddSignatureParameter(std::string& parameters, const py::arg& argument) {
    Add(parameters, argument.name);
}

void AddSignatureParameter(std::string& parameters, const py::kw_only& /*marker*/) {
    Add(parameters, "*");
}
