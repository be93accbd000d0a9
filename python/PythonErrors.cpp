// The core's errors as the package's exceptions.
#include "PythonErrors.h"

#include "ErrorMessages.h"
#include "Errors.h"

namespace py = pybind11;

py::object ErrorClass(const char* name) { return py::module_::import("ravelind").attr(name); }

void Raise(const char* name, const py::object& instance) {
    PyErr_SetObject(ErrorClass(name).ptr(), instance.ptr());
    throw py::error_already_set();
}

void RaiseCoreError(const py::object& sourceName, const py::object& targetName) {
    try {
        throw;
    } catch (EPythonError& error) {
        error.Restore();
    } catch (const EInOutError& error) {
        const py::object& name = error.Role() == frTarget   ? targetName
                                 : error.Role() == frSource ? sourceName
                                                            : py::none();
        const py::object instance =
            py::module_::import("ravelind")
                .attr("_file_error")(error.ErrorNumber(), error.Code(), name);
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(instance.ptr())), instance.ptr());
        throw py::error_already_set();
    } catch (const ESequenceSectionError& error) {
        const char* name = error.Fault() == ESequenceSectionError::sfNoEndMarker
                               ? "NoEndMarker"
                               : "NoSequenceSection";
        Raise(name, ErrorClass(name)(ErrorMessage(error)));
    } catch (const EConvertError& error) {
        Raise("InvalidParameter", ErrorClass("InvalidParameter")(ErrorMessage(error)));
    } catch (const EDivByZero& error) {
        Raise("InvalidParameter", ErrorClass("InvalidParameter")(ErrorMessage(error)));
    } catch (const EDecompressionError& error) {
        Raise("CompressedSourceDamaged",
              ErrorClass("CompressedSourceDamaged")(ErrorMessage(error)));
    }
    // Anything else, such as running out of memory, goes on as it is, and pybind11 turns it into
    // its Python error.
}

void RaiseSignalled() {
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
}
