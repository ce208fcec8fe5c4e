// SPDX-License-Identifier: MIT
// The allocation layer: every allocation of the library goes through these
// functions, so that tests can make the N-th allocation fail and check that
// each failure path frees what it made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Allocates size bytes; returns null on failure (or on an injected failure).
void *tesk_memory_allocate(size_t size);

// Resizes a block made by tesk_memory_allocate; null on failure, the old block
// then stays valid. A null pointer allocates.
void *tesk_memory_reallocate(void *pointer, size_t size);

// Frees a block; null is accepted.
void tesk_memory_free(void *pointer);

// Test hooks. After tesk_memory_fail_at(n) with n > 0, the n-th allocation or
// reallocation from now fails, once; 0 turns the injection off.
void tesk_memory_fail_at(int64_t n);

// True when the injected failure has happened since the last tesk_memory_fail_at.
bool tesk_memory_failure_injected();

// Allocates and value-initializes one T (zero for plain records).
template <typename T, typename... Args>
T *tesk_memory_new(Args &&...args) {
    static_assert(std::is_nothrow_constructible_v<T, Args...>);
    void *memory = tesk_memory_allocate(sizeof(T));
    if (memory == nullptr) return nullptr;
    return new (memory) T(std::forward<Args>(args)...);
}

// Destroys and frees a T made by tesk_memory_new; null is accepted.
template <typename T>
void tesk_memory_delete(T *object) {
    if (object == nullptr) return;
    object->~T();
    tesk_memory_free(object);
}

// Allocates count value-initialized elements of a trivial type.
template <typename T>
T *tesk_memory_allocate_array(size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    void *memory = tesk_memory_allocate(count * sizeof(T));
    if (memory == nullptr) return nullptr;
    return new (memory) T[count]();
}

// Resizes an array of a trivial type; new elements are left uninitialized.
template <typename T>
T *tesk_memory_reallocate_array(T *array, size_t count) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (count > SIZE_MAX / sizeof(T)) return nullptr;
    return static_cast<T *>(tesk_memory_reallocate(array, count * sizeof(T)));
}

// Owners for blocks of the allocation layer.
struct tesk_memory_free_deleter {
    void operator()(void *pointer) const { tesk_memory_free(pointer); }
};
struct tesk_memory_delete_deleter {
    template <typename T>
    void operator()(T *object) const {
        tesk_memory_delete(object);
    }
};
template <typename T>
using tesk_buffer = std::unique_ptr<T, tesk_memory_free_deleter>;
template <typename T>
using tesk_owner = std::unique_ptr<T, tesk_memory_delete_deleter>;
