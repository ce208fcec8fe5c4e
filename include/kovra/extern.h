// SPDX-License-Identifier: MIT
/* Export and calling conventions of the kovra interface. */
#ifndef KOVRA_EXTERN_H
#define KOVRA_EXTERN_H

/* KOVRA_EXTERN marks the exported functions; everything else stays hidden. */
#if defined(_WIN32)
#if defined(KOVRA_BUILDING_LIBRARY)
#define KOVRA_EXTERN __declspec(dllexport)
#else
#define KOVRA_EXTERN __declspec(dllimport)
#endif
#elif defined(KOVRA_BUILDING_LIBRARY)
#define KOVRA_EXTERN __attribute__((visibility("default")))
#else
#define KOVRA_EXTERN
#endif

#endif
