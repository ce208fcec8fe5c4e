// SPDX-License-Identifier: MIT
#include "helpers/memory_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

memory_source *source_of(void *io_handle) {
    return static_cast<memory_source *>(io_handle);
}

memory_fault fault_of(memory_source *source, memory_operation operation) {
    return source->hook ? source->hook(operation) : memory_fault::none;
}

int inject(tesk_error **error) {
    return tesk_error_raise(error, TESK_ERROR_DOMAIN_IO, TESK_IO_ERROR_GENERIC,
                            memory_source_injected_message);
}

int memory_open(void *io_handle, int, tesk_error **error) {
    memory_source *source = source_of(io_handle);
    if (fault_of(source, memory_operation::open) == memory_fault::fail) return inject(error);
    source->open = 1;
    return 1;
}

int memory_close(void *io_handle, tesk_error **) {
    source_of(io_handle)->open = 0;
    return 0;
}

ssize_t memory_read(void *io_handle, uint8_t *buffer, size_t size, tesk_error **error) {
    memory_source *source = source_of(io_handle);
    source->reads++;
    source->asked = size;
    const size_t position = std::min(source->position, source->data.size());
    size_t count = std::min(size, source->data.size() - position);
    switch (fault_of(source, memory_operation::read)) {
    case memory_fault::fail:
        return inject(error);
    case memory_fault::short_read:
        count /= 2;
        break;
    case memory_fault::none:
        break;
    }
    if (count > 0) std::memcpy(buffer, source->data.data() + position, count);
    source->position = position + count;
    return static_cast<ssize_t>(count);
}

int64_t memory_seek(void *io_handle, int64_t offset, int whence, tesk_error **error) {
    memory_source *source = source_of(io_handle);
    if (fault_of(source, memory_operation::seek) == memory_fault::fail) return inject(error);
    if (whence != SEEK_SET || offset < 0) {
        return tesk_error_raise(error, TESK_ERROR_DOMAIN_ARGUMENTS,
                                TESK_ARGUMENT_ERROR_UNSUPPORTED_VALUE,
                                "memory_source: unsupported seek.");
    }
    source->position = static_cast<size_t>(offset);
    return offset;
}

int memory_is_open(void *io_handle, tesk_error **) {
    return source_of(io_handle)->open;
}

int memory_get_size(void *io_handle, uint64_t *size, tesk_error **error) {
    memory_source *source = source_of(io_handle);
    if (fault_of(source, memory_operation::get_size) == memory_fault::fail) return inject(error);
    *size = source->data.size();
    return 1;
}

} // namespace

vorrel_handle *memory_handle(memory_source &source, tesk_error **error) {
    vorrel_handle *handle = nullptr;
    vorrel_handle_initialize(&handle, &source, nullptr, nullptr, memory_open, memory_close,
                             memory_read, nullptr, memory_seek, nullptr, memory_is_open,
                             memory_get_size, 0, error);
    return handle;
}
