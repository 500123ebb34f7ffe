/*
 * Declares the two functions through which libFuzzer drives each fuzz target.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
