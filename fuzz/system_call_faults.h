// SPDX-License-Identifier: MIT
// Faults of the system calls that the platform file makes on POSIX hosts,
// for the fuzz target of the real file IO. The target is linked with
// -Wl,--wrap= for each of them, so every call goes through a wrapper that
// passes it on, unless the fault set for the run picks it: the Nth call of
// one kind (and with persistent set every later one too) fails with an
// errno, or a transfer moves only part of what was asked. The descriptors
// opened for reading can also be made to look like block devices, so that
// the device paths (positioned by lseek(2), sized by ioctl(2)) run over
// regular files.
#pragma once

#include <cstdint>

enum class system_call : uint8_t {
    none,
    open,
    pread,
    pwrite,
    lseek,
    fstat,
    stat,
    close,
    fcntl,
    ioctl,
};

struct system_call_fault {
    system_call call = system_call::none;
    int nth = 0;             // counted from 1 among the calls of the kind
    int error = 0;           // the errno of the failure, 0 for a short transfer
    bool persistent = false; // every call from the Nth on fails
    bool devices = false;    // descriptors opened for reading look like block devices
};

// The fault that four input bytes describe: the kind, the call (16 bits
// little-endian) and the failure with its flags.
system_call_fault system_call_fault_from(const uint8_t bytes[4]);

// Sets the fault of a run and starts counting; off stops both.
void system_call_faults_on(const system_call_fault &fault);
void system_call_faults_off();
