// ravelind.RecordIterator: what records() returns, the records of one source in order.
#pragma once

#include <string>

#include <pybind11/pybind11.h>

#include "run/ExtractionRun.h"

#include <Python.h>

// How records() decodes a record's header texts, as open() takes `encoding` and `errors`.
struct TTextDecoding {
    std::string Encoding = "utf-8";
    std::string Errors = "strict";
};

// The type, made once by the module's initialisation, for records of `recordType`; nullptr with
// a Python error set when it cannot be made.
PyTypeObject* MakeRecordIteratorType(PyTypeObject* recordType);

// A new iterator over the records of `source`, opened at once (see OpenPythonSource). Throws
// pybind11::error_already_set.
pybind11::object NewRecordIterator(const pybind11::handle& source, TRunSettings settings,
                                   bool keepCase, TTextDecoding decoding);
