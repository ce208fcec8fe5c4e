// SPDX-License-Identifier: MIT
// Runs a fuzz target's entry point once over each input given, without
// libFuzzer: the committed corpora and the crash inputs kept among them
// become ordinary tests of every build, so that a fixed fault stays fixed.
//   kovra_*_replay FILE|DIRECTORY...
// A directory gives its regular files in name order. Exits 0 when every
// input ran (a fault ends the process, as under the fuzzer), 1 when one
// cannot be read or nothing was given.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// A target's set-up, when it has one; libFuzzer calls it before any input.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

std::vector<std::filesystem::path> inputs_of(const std::filesystem::path &argument) {
    std::error_code error;
    if (!std::filesystem::is_directory(argument, error)) return {argument};
    std::vector<std::filesystem::path> inputs;
    for (const auto &entry : std::filesystem::directory_iterator(argument, error)) {
        if (entry.is_regular_file(error)) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    size_t replayed = 0;
    for (int index = 1; index < argc; index++) {
        for (const auto &input : inputs_of(argv[index])) {
            std::ifstream stream(input, std::ios::binary);
            const std::vector<uint8_t> data{std::istreambuf_iterator<char>(stream),
                                            std::istreambuf_iterator<char>()};
            if (!stream.good() && !stream.eof()) {
                std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
                return 1;
            }
            LLVMFuzzerTestOneInput(data.data(), data.size());
            replayed++;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    return replayed > 0 ? 0 : 1;
}
