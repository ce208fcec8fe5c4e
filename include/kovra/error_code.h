// SPDX-License-Identifier: MIT
/* Beside the printers of <kovra/error.h>: what went wrong, as values a caller
 * can test. Every error object carries the domain and the code of its
 * innermost failure, the one that created it (the callers' messages on the
 * way up never change them), the domain and code that each message was set
 * with, and the system's error number (errno on POSIX hosts, GetLastError on
 * Windows) when a system call failed. A file that does not exist and one
 * that the system refuses to open are io/7 and io/6, without a system number.
 * The messages are for people and may change their wording; decide by these. */
#ifndef KOVRA_ERROR_CODE_H
#define KOVRA_ERROR_CODE_H

#include <stdint.h>

#include <kovra/extern.h>
#include <kovra/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Domains: the value is the domain's character. */
enum KOVRA_ERROR_DOMAINS {
    KOVRA_ERROR_DOMAIN_ARGUMENTS = 'a',  /* a caller's argument is refused */
    KOVRA_ERROR_DOMAIN_CONVERSION = 'c', /* text cannot be converted */
    KOVRA_ERROR_DOMAIN_INPUT = 'i',      /* data read is not what it must be */
    KOVRA_ERROR_DOMAIN_IO = 'I',         /* a file cannot be opened, read or sought */
    KOVRA_ERROR_DOMAIN_MEMORY = 'm',     /* memory runs out */
    KOVRA_ERROR_DOMAIN_RUNTIME = 'r'     /* a value is missing, wrong or out of range */
};

/* Codes of the arguments domain. */
enum KOVRA_ARGUMENT_ERRORS {
    KOVRA_ARGUMENT_ERROR_INVALID_VALUE = 1, /* a null pointer or an invalid value */
    KOVRA_ARGUMENT_ERROR_VALUE_LESS_THAN_ZERO = 2,
    KOVRA_ARGUMENT_ERROR_VALUE_ZERO_OR_LESS = 3,
    KOVRA_ARGUMENT_ERROR_VALUE_EXCEEDS_MAXIMUM = 4,
    KOVRA_ARGUMENT_ERROR_VALUE_TOO_SMALL = 5, /* a buffer too small for the value */
    KOVRA_ARGUMENT_ERROR_VALUE_OUT_OF_BOUNDS = 7,
    KOVRA_ARGUMENT_ERROR_UNSUPPORTED_VALUE = 8 /* as a write access or a type unknown */
};

/* Codes of the conversion domain. */
enum KOVRA_CONVERSION_ERRORS {
    KOVRA_CONVERSION_ERROR_GENERIC = 0,
    KOVRA_CONVERSION_ERROR_INPUT_FAILED = 1, /* the text is not in its codepage */
    KOVRA_CONVERSION_ERROR_OUTPUT_FAILED = 2 /* a character has no form in the target */
};

/* Codes of the input domain. */
enum KOVRA_INPUT_ERRORS {
    KOVRA_INPUT_ERROR_INVALID_DATA = 4 /* a stored sector fails its checks */
};

/* Codes of the io domain. */
enum KOVRA_IO_ERRORS {
    KOVRA_IO_ERROR_GENERIC = 0,
    KOVRA_IO_ERROR_OPEN_FAILED = 1,
    KOVRA_IO_ERROR_CLOSE_FAILED = 2,
    KOVRA_IO_ERROR_SEEK_FAILED = 3,
    KOVRA_IO_ERROR_READ_FAILED = 4, /* also a cue sheet that does not parse */
    KOVRA_IO_ERROR_WRITE_FAILED = 5,
    KOVRA_IO_ERROR_ACCESS_DENIED = 6, /* the system refused access to the file */
    KOVRA_IO_ERROR_NO_SUCH_FILE = 7,  /* the file does not exist */
    KOVRA_IO_ERROR_IOCTL_FAILED = 8
};

/* Codes of the memory domain. */
enum KOVRA_MEMORY_ERRORS {
    KOVRA_MEMORY_ERROR_INSUFFICIENT = 1,
    KOVRA_MEMORY_ERROR_COPY_FAILED = 2,
    KOVRA_MEMORY_ERROR_SET_FAILED = 3
};

/* Codes of the runtime domain. */
enum KOVRA_RUNTIME_ERRORS {
    KOVRA_RUNTIME_ERROR_VALUE_MISSING = 1, /* as a track type without a stored sector size */
    KOVRA_RUNTIME_ERROR_VALUE_ALREADY_SET = 2,
    KOVRA_RUNTIME_ERROR_INITIALIZE_FAILED = 3,
    KOVRA_RUNTIME_ERROR_RESIZE_FAILED = 4,
    KOVRA_RUNTIME_ERROR_FINALIZE_FAILED = 5,
    KOVRA_RUNTIME_ERROR_GET_FAILED = 6,
    KOVRA_RUNTIME_ERROR_SET_FAILED = 7,
    KOVRA_RUNTIME_ERROR_APPEND_FAILED = 8,
    KOVRA_RUNTIME_ERROR_COPY_FAILED = 9,
    KOVRA_RUNTIME_ERROR_REMOVE_FAILED = 10,
    KOVRA_RUNTIME_ERROR_VALUE_OUT_OF_BOUNDS = 12, /* as a data file too short for its tracks */
    KOVRA_RUNTIME_ERROR_VALUE_EXCEEDS_MAXIMUM = 13,
    KOVRA_RUNTIME_ERROR_UNSUPPORTED_VALUE = 14
};

/* The domain and the code of the innermost failure of error.
 * @param error the error object
 * @param domain receives KOVRA_ERROR_DOMAIN_*
 * @param code receives the code within the domain
 * @return 1, or -1 when error, domain or code is null. */
KOVRA_EXTERN int kovra_error_get_code(kovra_error_t *error, int32_t *domain, int32_t *code);

/* Whether the innermost failure of error has this domain and code.
 * @param error the error object
 * @param domain KOVRA_ERROR_DOMAIN_*
 * @param code a code of that domain
 * @return 1 when it has, 0 when it has not or error is null. */
KOVRA_EXTERN int kovra_error_matches(kovra_error_t *error, int32_t domain, int32_t code);

/* The number of messages of error: the innermost failure's, then one for each
 * caller that passed it on.
 * @param error the error object
 * @param number_of_messages receives the number
 * @return 1, or -1 when error or number_of_messages is null. */
KOVRA_EXTERN int kovra_error_get_number_of_messages(kovra_error_t *error,
                                                    int32_t *number_of_messages);

/* The domain and the code that one message was set with: message 0 is the
 * innermost failure's (the domain and code of kovra_error_get_code), each
 * later one a caller's, which names what that caller could not do.
 * @param error the error object
 * @param message_index the message, from 0 to the number of messages - 1
 * @param domain receives KOVRA_ERROR_DOMAIN_*
 * @param code receives the code within the domain
 * @return 1, or -1 when an argument is null or there is no such message. */
KOVRA_EXTERN int kovra_error_get_message_code(kovra_error_t *error, int32_t message_index,
                                              int32_t *domain, int32_t *code);

/* The system's error number of the innermost failure that a system call
 * reported (its text is the end of that failure's message).
 * @param error the error object
 * @param system_error_code receives the number
 * @return 1, 0 when no system call's failure is part of error, or -1 when
 *         error or system_error_code is null. */
KOVRA_EXTERN int kovra_error_get_system_error_code(kovra_error_t *error,
                                                   uint32_t *system_error_code);

#ifdef __cplusplus
}
#endif

#endif
