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
void AddSignatureParameter(std::string& parameters, const pybind11::pos_only& marker);

// The docstring `text` behind the signature of `name` with these arguments; a method's takes the
// object first, as `$self, /`, which inspect leaves out of a bound method's signature.
template <typename... Arguments>
std::string SignedDoc(std::string_view name, bool method, std::string_view text,
                      const Arguments&... arguments) {
    std::string parameters = method ? "$self, /" : "";
    (AddSignatureParameter(parameters, arguments), ...);
    return std::string(name) + "(" + parameters + ")\n--\n\n" + std::string(text);
}

// module.def(name, function, doc, arguments...) with the signature in front of the doc.
template <typename Function, typename... Arguments>
void DefineFunction(pybind11::module_& module, const char* name, Function&& function,
                    std::string_view doc, const Arguments&... arguments) {
    module.def(name, std::forward<Function>(function),
               SignedDoc(name, false, doc, arguments...).c_str(), arguments...);
}

// The same for a method of a class, and for its constructor (a pybind11::init).
template <typename Class, typename Function, typename... Arguments>
void DefineMethod(Class& definition, const char* name, Function&& function, std::string_view doc,
                  const Arguments&... arguments) {
    definition.def(name, std::forward<Function>(function),
                   SignedDoc(name, true, doc, arguments...).c_str(), arguments...);
}

template <typename Class, typename Constructor, typename... Arguments>
void DefineConstructor(Class& definition, Constructor&& constructor, std::string_view doc,
                       const Arguments&... arguments) {
    definition.def(std::forward<Constructor>(constructor),
                   SignedDoc("__init__", true, doc, arguments...).c_str(), arguments...);
}
