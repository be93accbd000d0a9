// ravelind.Record in the interpreter's own terms: a records() loop makes one a record, so it is
// made and read without any layer between.
#include "Record.h"

#include <array>
#include <cstddef>

#include <structmember.h>

namespace {

struct TRecordObject {
    PyObject_HEAD TRecordValues Values;
};

PyTypeObject* RecordType = nullptr;

// The fields in the order of the constructor's parameters, and of a pickled record.
constexpr std::array<const char*, 8> kFieldNames = {
    "id", "accession", "version", "name", "definition", "layout", "chain", "database"};

std::array<PyObject**, 8> Fields(TRecordValues& values) {
    return {&values.Id,         &values.Accession, &values.Version, &values.Name,
            &values.Definition, &values.Layout,    &values.Chain,   &values.Database};
}

void ReleaseValues(TRecordValues& values) {
    for (PyObject** field : Fields(values)) Py_CLEAR(*field);
}

TRecordObject* AsRecord(PyObject* object) { return reinterpret_cast<TRecordObject*>(object); }

PyObject* FieldsTuple(PyObject* self) {
    TRecordValues& values = AsRecord(self)->Values;
    PyObject* tuple = PyTuple_New(kFieldNames.size());
    if (tuple == nullptr) return nullptr;
    Py_ssize_t index = 0;
    for (PyObject** field : Fields(values)) {
        Py_INCREF(*field);
        PyTuple_SET_ITEM(tuple, index++, *field);
    }
    return tuple;
}

PyObject* RecordNew(PyTypeObject* type, PyObject* arguments, PyObject* keywords) {
    static const char* names[] = {"id",     "accession", "version",  "name", "definition",
                                  "layout", "chain",     "database", nullptr};
    PyObject* id = nullptr;
    PyObject* accession = nullptr;
    PyObject* version = nullptr;
    PyObject* name = nullptr;
    PyObject* definition = nullptr;
    PyObject* layout = nullptr;
    PyObject* chain = nullptr;
    PyObject* database = nullptr;
    if (PyArg_ParseTupleAndKeywords(arguments, keywords, "|UUUUUUSU:Record",
                                    const_cast<char**>(names), &id, &accession, &version, &name,
                                    &definition, &layout, &chain, &database) == 0) {
        return nullptr;
    }
    if (layout != nullptr && PyUnicode_CompareWithASCIIString(layout, "genbank") != 0 &&
        PyUnicode_CompareWithASCIIString(layout, "embl") != 0 &&
        PyUnicode_CompareWithASCIIString(layout, "uniprot") != 0) {
        PyErr_Format(PyExc_ValueError, "layout must be 'genbank', 'embl' or 'uniprot', not %R",
                     layout);
        return nullptr;
    }
    PyObject* empty = PyUnicode_FromStringAndSize("", 0);
    if (empty == nullptr) return nullptr;
    const auto given = [empty](PyObject* value) {
        PyObject* field = value != nullptr ? value : empty;
        Py_INCREF(field);
        return field;
    };
    PyObject* layoutValue =
        layout != nullptr ? (Py_INCREF(layout), layout) : PyUnicode_InternFromString("genbank");
    PyObject* chainValue =
        chain != nullptr ? (Py_INCREF(chain), chain) : PyBytes_FromStringAndSize("", 0);
    const TRecordValues values{given(id),         given(accession), given(version),  given(name),
                               given(definition), layoutValue,      given(database), chainValue};
    Py_DECREF(empty);
    if (layoutValue == nullptr || chainValue == nullptr) {
        TRecordValues held = values;
        ReleaseValues(held);
        return nullptr;
    }
    return NewRecord(type, values);
}

void RecordDealloc(PyObject* self) {
    ReleaseValues(AsRecord(self)->Values);
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* RecordRepr(PyObject* self) {
    const TRecordValues& values = AsRecord(self)->Values;
    return PyUnicode_FromFormat("<ravelind.Record %U, %zd letters>", values.Id,
                                PyBytes_GET_SIZE(values.Chain));
}

Py_ssize_t RecordLength(PyObject* self) { return PyBytes_GET_SIZE(AsRecord(self)->Values.Chain); }

PyObject* RecordCompare(PyObject* self, PyObject* other, int operation) {
    if ((operation != Py_EQ && operation != Py_NE) || !PyObject_TypeCheck(other, RecordType)) {
        Py_RETURN_NOTIMPLEMENTED;
    }
    PyObject* mine = FieldsTuple(self);
    PyObject* theirs = mine != nullptr ? FieldsTuple(other) : nullptr;
    PyObject* result = theirs != nullptr ? PyObject_RichCompare(mine, theirs, operation) : nullptr;
    Py_XDECREF(mine);
    Py_XDECREF(theirs);
    return result;
}

Py_hash_t RecordHash(PyObject* self) {
    PyObject* fields = FieldsTuple(self);
    if (fields == nullptr) return -1;
    const Py_hash_t hash = PyObject_Hash(fields);
    Py_DECREF(fields);
    return hash;
}

// Pickled and copied by its fields, as its constructor takes them.
PyObject* RecordReduce(PyObject* self, PyObject* /*unused*/) {
    PyObject* fields = FieldsTuple(self);
    if (fields == nullptr) return nullptr;
    return Py_BuildValue("(ON)", reinterpret_cast<PyObject*>(Py_TYPE(self)), fields);
}

PyMethodDef RecordMethods[] = {
    {"__reduce__", RecordReduce, METH_NOARGS, "A record is pickled and copied by its fields."},
    {nullptr, nullptr, 0, nullptr}};

PyMemberDef RecordMembers[] = {
    {"id", T_OBJECT_EX, offsetof(TRecordObject, Values.Id), READONLY,
     "The record's identifier: ACCESSION.VERSION (UniProtKB: the accession), else the "
     "accession, else the entry name; empty when none."},
    {"accession", T_OBJECT_EX, offsetof(TRecordObject, Values.Accession), READONLY,
     "The record's first accession; empty when it gives none."},
    {"version", T_OBJECT_EX, offsetof(TRecordObject, Values.Version), READONLY,
     "The sequence version, or empty when the record gives none."},
    {"name", T_OBJECT_EX, offsetof(TRecordObject, Values.Name), READONLY,
     "The entry's name: GenBank's LOCUS name, the first word of an EMBL or UniProtKB ID line."},
    {"definition", T_OBJECT_EX, offsetof(TRecordObject, Values.Definition), READONLY,
     "What the record's database writes after the identifier in FASTA: GenBank's definition "
     "without its final full stop, ENA's description, UniProtKB's protein name and OS, OX, GN, "
     "PE and SV fields."},
    {"layout", T_OBJECT_EX, offsetof(TRecordObject, Values.Layout), READONLY,
     "The record's flat-file layout: 'genbank', 'embl' or 'uniprot'."},
    {"database", T_OBJECT_EX, offsetof(TRecordObject, Values.Database), READONLY,
     "UniProtKB's section: 'sp' for a reviewed entry, 'tr' for an unreviewed one; empty for "
     "other layouts."},
    {"chain", T_OBJECT_EX, offsetof(TRecordObject, Values.Chain), READONLY,
     "The residue letters of the sequence section."},
    {nullptr, 0, 0, 0, nullptr}};

PyType_Slot RecordSlots[] = {
    {Py_tp_doc,
     const_cast<char*>("Record(id='', accession='', version='', name='', definition='', "
                       "layout='genbank', chain=b'', database='')\n--\n\n"
                       "One record of a source, with its chain. Records compare, hash and pickle "
                       "by their fields; len() is the chain's length. records() makes them; the "
                       "constructor is for tests and for records made elsewhere that "
                       "write_fasta() is to write.")},
    {Py_tp_new, reinterpret_cast<void*>(RecordNew)},
    {Py_tp_dealloc, reinterpret_cast<void*>(RecordDealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(RecordRepr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(RecordCompare)},
    {Py_tp_hash, reinterpret_cast<void*>(RecordHash)},
    {Py_sq_length, reinterpret_cast<void*>(RecordLength)},
    {Py_mp_length, reinterpret_cast<void*>(RecordLength)},
    {Py_tp_methods, RecordMethods},
    {Py_tp_members, RecordMembers},
    {0, nullptr}};

PyType_Spec RecordSpec = {"ravelind.Record", sizeof(TRecordObject), 0, Py_TPFLAGS_DEFAULT,
                          RecordSlots};

}  // namespace

PyTypeObject* MakeRecordType() {
    RecordType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&RecordSpec));
    return RecordType;
}

PyObject* NewRecord(PyTypeObject* type, const TRecordValues& values) {
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) {
        TRecordValues held = values;
        ReleaseValues(held);
        return nullptr;
    }
    AsRecord(self)->Values = values;
    return self;
}

const TRecordValues* ValuesOfRecord(PyObject* record) {
    if (!PyObject_TypeCheck(record, RecordType)) {
        PyErr_Format(PyExc_TypeError, "expected a ravelind.Record, not %.200s",
                     Py_TYPE(record)->tp_name);
        return nullptr;
    }
    return &AsRecord(record)->Values;
}
