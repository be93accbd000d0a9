// ravelind.Record: one record of a source, with its chain, as a value.
#pragma once

#include <Python.h>

// The fields of a record as Python objects, each a new reference that the record takes.
struct TRecordValues {
    PyObject* Id;
    PyObject* Accession;
    PyObject* Version;
    PyObject* Name;
    PyObject* Definition;
    PyObject* Layout;
    PyObject* Database;
    PyObject* Chain;
};

// The type, made once by the module's initialisation; nullptr with a Python error set when it
// cannot be made.
PyTypeObject* MakeRecordType();

// A new record of `type` that takes `values`; nullptr with a Python error set (the values are
// released then too).
PyObject* NewRecord(PyTypeObject* type, const TRecordValues& values);

// The fields of a record, borrowed; nullptr with a TypeError set for anything that is none.
const TRecordValues* ValuesOfRecord(PyObject* record);
