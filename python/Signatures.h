// Docstrings that begin with the call's signature in the form CPython reads for inspect.signature()
// and help() ("records(source, method='auto', *, keep_case=True)\n--\n\n"), made from the same
// argument descriptions that the function is defined with, so that the two cannot differ.
// pybind11's own first line names C++ types and return values, which no tool can read as a
// signature, so the module turns it off (pybind11::options::disable_function_signatures) while it
// defines its functions.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include <pybind11/pybind11.h>

// Each adds one parameter to a signature's list, after a comma where the list has one.
void AddSignatureParameter(std::string& parameters, const pybind11::arg_v& argument);
void AddSignatureParameter(std::string& parameters, const pybind11::arg& argument);
void AddSignatureParameter(std::string& parameters, const pybind11::kw_only& marker);

// The docstring `text` behind the signature of `name` with these arguments.
template <typename... Arguments>
std::string SignedDoc(std::string_view name, std::string_view text, const Arguments&... arguments) {
    std::string parameters;
    (AddSignatureParameter(parameters, arguments), ...);
    return std::string(name) + "(" + parameters + ")\n--\n\n" + std::string(text);
}

// module.def(name, function, doc, arguments...) with the signature in front of the doc.
template <typename Function, typename... Arguments>
void DefineFunction(pybind11::module_& module, const char* name, Function&& function,
                    std::string_view doc, const Arguments&... arguments) {
    module.def(name, std::forward<Function>(function), SignedDoc(name, doc, arguments...).c_str(),
               arguments...);
}
