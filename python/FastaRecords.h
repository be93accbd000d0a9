// Records made or chosen in Python, written as FASTA entries as the command line writes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <pybind11/pybind11.h>

// Writes `first` and every further Record that the iterator `rest` yields into the FASTA file
// `target` (by its path; a name ending in ".gz" is compressed), each entry as its database writes
// it, in lines of `width` (none: the database's width), in upper case unless `keepCase`. An entry
// whose chain holds '>', ';' or a NUL byte is taken back and the others written; then
// ravelind.Error names it.
void WriteRecordsAsFasta(const pybind11::handle& first, const pybind11::handle& rest,
                         const std::string& target, const pybind11::object& targetName,
                         std::optional<std::size_t> width, bool keepCase);
