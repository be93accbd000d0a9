// The package's iterator types over a reading, and what their readings share.
#include "BatchReading.h"

#include <atomic>
#include <new>

#include <pthread.h>

namespace py = pybind11;

namespace {

std::atomic<unsigned> Forks{0};

void CountFork() noexcept { Forks.fetch_add(1, std::memory_order_relaxed); }

struct TIteratorObject {
    PyObject_HEAD TPythonIteration* Iteration;
};

TPythonIteration& IterationOf(PyObject* self) {
    return *reinterpret_cast<TIteratorObject*>(self)->Iteration;
}

// Runs `call`, turning a C++ exception into the Python error it stands for.
template <typename TCall>
PyObject* Guarded(TCall&& call) {
    try {
        return call();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

PyObject* IteratorNext(PyObject* self) {
    return Guarded([self] { return IterationOf(self).Next(); });
}

PyObject* IteratorClose(PyObject* self, PyObject* /*unused*/) {
    return Guarded([self] {
        IterationOf(self).Close();
        Py_RETURN_NONE;
    });
}

PyObject* IteratorEnter(PyObject* self, PyObject* /*unused*/) {
    Py_INCREF(self);
    return self;
}

PyObject* IteratorExit(PyObject* self, PyObject* /*arguments*/) {
    return IteratorClose(self, nullptr);
}

void IteratorDealloc(PyObject* self) {
    delete reinterpret_cast<TIteratorObject*>(self)->Iteration;
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyMethodDef IteratorMethods[] = {
    {"close", IteratorClose, METH_NOARGS,
     "close($self, /)\n--\n\nStops the reading; the iterator yields nothing more. A file object "
     "given as the source stays open."},
    {"__enter__", IteratorEnter, METH_NOARGS, "Returns the iterator itself."},
    {"__exit__", IteratorExit, METH_VARARGS, "Closes the iterator."},
    {nullptr, nullptr, 0, nullptr}};

// Made by the package's functions alone: Python 3.10 and later say so by a flag, earlier ones by
// no tp_new.
#ifdef Py_TPFLAGS_DISALLOW_INSTANTIATION
constexpr unsigned long kMadeByTheFunctionAlone = Py_TPFLAGS_DISALLOW_INSTANTIATION;
#else
constexpr unsigned long kMadeByTheFunctionAlone = 0;
#endif

}  // namespace

unsigned ForkCount() noexcept { return Forks.load(std::memory_order_relaxed); }

void RaiseWarning(const std::string& message) {
    if (PyErr_WarnEx(PyExc_RuntimeWarning, message.c_str(), 1) != 0) {
        throw py::error_already_set();
    }
}

std::unique_lock<std::timed_mutex> TakeBusy(std::timed_mutex& busy) {
    std::unique_lock taken(busy, std::try_to_lock);
    while (!taken.owns_lock()) {
        {
            const TUnlocked unlocked;
            static_cast<void>(taken.try_lock_for(kPatience));
        }
        if (!taken.owns_lock()) RaiseSignalled();
    }
    return taken;
}

PyTypeObject* MakeIteratorType(const char* name, const char* doc) {
    static const int counting = ::pthread_atfork(nullptr, nullptr, CountFork);
    static_cast<void>(counting);
    PyType_Slot slots[] = {{Py_tp_doc, const_cast<char*>(doc)},
                           {Py_tp_iter, reinterpret_cast<void*>(PyObject_SelfIter)},
                           {Py_tp_iternext, reinterpret_cast<void*>(IteratorNext)},
                           {Py_tp_dealloc, reinterpret_cast<void*>(IteratorDealloc)},
                           {Py_tp_methods, IteratorMethods},
                           {0, nullptr}};
    // The name is kept by the type; the slots are read as it is made.
    PyType_Spec spec = {name, sizeof(TIteratorObject), 0,
                        Py_TPFLAGS_DEFAULT | kMadeByTheFunctionAlone, slots};
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&spec));
    if (kMadeByTheFunctionAlone == 0 && type != nullptr) type->tp_new = nullptr;
    return type;
}

py::object NewIterator(PyTypeObject* type, std::unique_ptr<TPythonIteration> iteration) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) throw py::error_already_set();
    reinterpret_cast<TIteratorObject*>(self)->Iteration = iteration.release();
    return py::reinterpret_steal<py::object>(self);
}
