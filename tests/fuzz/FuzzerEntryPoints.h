#pragma once

#include <cstddef>
#include <cstdint>

// The functions libFuzzer's driver calls in every fuzz target.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
