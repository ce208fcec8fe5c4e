// SPDX-License-Identifier: MIT
// Ownership of a disc layout record on the paths that create it: the record is
// released through its own free function unless it is handed on.
#pragma once

#include <memory>

#include "tesk/tesk_error.h"

template <typename T, int (*Free)(T **, tesk_error **)>
struct kovra_record_free {
    void operator()(T *record) const { Free(&record, nullptr); }
};

template <typename T, int (*Free)(T **, tesk_error **)>
using kovra_record_owner = std::unique_ptr<T, kovra_record_free<T, Free>>;
