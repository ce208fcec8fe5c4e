// SPDX-License-Identifier: MIT
// The free and merge operations that the containers call on what they store.
//
// The containers hold untyped pointers (void *). A free operation takes the
// address of a slot, releases what the slot points to, sets the slot to null
// and returns 1 (-1 on error). A merge operation folds a source value into a
// destination value and returns 1 (-1 on error); the source is released
// separately afterwards.
//
// Both wrap a plain C-style function. They convert implicitly from nullptr
// ("none") and from a function of the matching form over any record type, so a
// record's own free function, int (*)(T **, tesk_error **), is passed as it
// stands: mossel_array_free(&array, kovra_sector_range_free, error).
#pragma once

#include <cstddef>

#include "tesk/tesk_error.h"

class mossel_free_function {
  public:
    constexpr mossel_free_function() noexcept = default;
    constexpr mossel_free_function(std::nullptr_t) noexcept {}

    template <typename T>
    mossel_free_function(int (*function)(T **, tesk_error **)) noexcept
        : function_(reinterpret_cast<void (*)()>(function)),
          call_(function == nullptr ? nullptr : &call<T>) {}

    // True when a function is set.
    explicit operator bool() const noexcept { return call_ != nullptr; }

    // Frees what *slot points to; the slot keeps what the function left in it.
    // Only to be called when a function is set.
    int operator()(void **slot, tesk_error **error) const { return call_(function_, slot, error); }

  private:
    // Calls the function through its own type: a function pointer converted to
    // void (*)() and back is the original pointer.
    template <typename T>
    static int call(void (*function)(), void **slot, tesk_error **error) {
        T *entry = static_cast<T *>(*slot);
        const int result = reinterpret_cast<int (*)(T **, tesk_error **)>(function)(&entry, error);
        *slot = entry;
        return result;
    }

    void (*function_)() = nullptr;
    int (*call_)(void (*)(), void **, tesk_error **) = nullptr;
};

class mossel_merge_function {
  public:
    constexpr mossel_merge_function() noexcept = default;
    constexpr mossel_merge_function(std::nullptr_t) noexcept {}

    template <typename T>
    mossel_merge_function(int (*function)(T *, T *, tesk_error **)) noexcept
        : function_(reinterpret_cast<void (*)()>(function)),
          call_(function == nullptr ? nullptr : &call<T>) {}

    // True when a function is set.
    explicit operator bool() const noexcept { return call_ != nullptr; }

    // Folds source into destination. Only to be called when a function is set.
    int operator()(void *destination, void *source, tesk_error **error) const {
        return call_(function_, destination, source, error);
    }

  private:
    template <typename T>
    static int call(void (*function)(), void *destination, void *source, tesk_error **error) {
        return reinterpret_cast<int (*)(T *, T *, tesk_error **)>(function)(
            static_cast<T *>(destination), static_cast<T *>(source), error);
    }

    void (*function_)() = nullptr;
    int (*call_)(void (*)(), void *, void *, tesk_error **) = nullptr;
};
